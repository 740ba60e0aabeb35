#ifndef WINDOWPROPERTIES_H
#define WINDOWPROPERTIES_H

#include <QString>
#include <QVariant>

class QWindow;

// Hands window properties (such as "CATEGORY") to the compositor through the platform's native
// interface. Windows without a platform window yet are skipped: callers publish again once the
// platform surface exists. Tests replace the platform side through windowpropertiestesting.h,
// since the offscreen platform drops window properties.
class WindowProperties
{
public:
    static void set(QWindow *window, const QString &name, const QVariant &value);
};

#endif
