#ifndef SHUTTERKEYHANDLER_H
#define SHUTTERKEYHANDLER_H

#include <QObject>
#include <QTimer>

namespace ResourcePolicy {
class ResourceSet;
}

// Takes the camera key for the home screen while the resource manager grants it, and reports a
// press held for 700 ms while enabled. The key's presses and releases are consumed, also while
// disabled; its auto-repeated events are consumed without touching the hold.
class ShutterKeyHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit ShutterKeyHandler(QObject *parent = nullptr);
    ~ShutterKeyHandler() override;

    bool enabled() const;
    void setEnabled(bool enabled);

    bool resourcesGranted() const;
    // The hold time; 700 ms in use.
    void setHoldInterval(int milliseconds);

signals:
    void enabledChanged();
    void pressAndHold();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enabled = false;
    bool m_granted = false;
    QTimer m_timer;
    ResourcePolicy::ResourceSet *m_resources;
};

#endif
