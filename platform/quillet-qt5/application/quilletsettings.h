#ifndef QUILLETSETTINGS_H
#define QUILLETSETTINGS_H

#include <QObject>

// Shell state shared by the home process: whether the lock screen is shown. The shell's QML
// sets it; native code reads it and follows its change signal.
class QuilletSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool lockscreenVisible READ lockscreenVisible WRITE setLockscreenVisible NOTIFY lockscreenVisibleChanged)

public:
    static QuilletSettings *instance();

    bool lockscreenVisible() const;
    void setLockscreenVisible(bool visible);

signals:
    void lockscreenVisibleChanged();

private:
    explicit QuilletSettings(QObject *parent);

    bool m_lockscreenVisible = false;
};

#endif
