#ifndef KEYBOARDSUPPORT_H
#define KEYBOARDSUPPORT_H

#include <QObject>

// Small helpers for the keyboard's QML.
class KeyboardSupport : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardSupport(QObject *parent = nullptr);

    // True when `input` is a single character that is a number in any script.
    Q_INVOKABLE bool isNumber(const QString &input) const;
};

#endif
