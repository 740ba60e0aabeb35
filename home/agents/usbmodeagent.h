#ifndef USBMODEAGENT_H
#define USBMODEAGENT_H

#include "usbmodeselector.h"

#include <QObject>
#include <QPointer>

class HomeApplication;
class HomeWindow;

// The home process's front end for USB connection modes: the framework's USBModeSelector
// decides, this agent shows its mode selection dialog ("connectivity/USBModeSelector.qml") and
// publishes its mode, error and "still preparing" notifications. At most one mode notification
// is on screen; a newer one closes the one before.
class USBModeAgent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)

public:
    // Takes the selector from the application engine's context property "usbModeSelector".
    explicit USBModeAgent(HomeApplication *application);
    ~USBModeAgent() override;

    bool windowVisible() const;
    // Asks the selector; the window follows the selector's answer.
    void setWindowVisible(bool visible);

    Q_INVOKABLE void setMode(const QString &mode);

    // The dialog window, while it exists.
    HomeWindow *window() const;

    // Seam for tests: the first reminder comes `firstMs` after a mode began to prepare, the next
    // ones every `repeatMs` (5 s and 15 s).
    void setPreparingReminderIntervals(int firstMs, int repeatMs);

signals:
    void windowVisibleChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void handleWindowVisibleChanged();
    bool createWindow();
    void handleShowNotification(USBModeSelector::Notification notification);
    void handleNotificationClosed(uint id, uint reason);
    void handleShowError(const QString &code);
    void handlePreparingModeChanged(const QString &mode);
    void startPreparingTimer(int interval);
    void stopPreparingTimer();
    void publishPreparingReminder(const QString &mode);

    QPointer<USBModeSelector> m_selector;
    QPointer<HomeWindow> m_window;
    uint m_notificationId = 0;
    int m_preparingTimerId = 0;
    int m_preparingInterval = 0;
    int m_firstReminderMs = 5000;
    int m_reminderRepeatMs = 15000;
};

#endif
