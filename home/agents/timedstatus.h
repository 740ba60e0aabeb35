#ifndef TIMEDSTATUS_H
#define TIMEDSTATUS_H

#include <QObject>

class QDBusPendingCallWatcher;

namespace Maemo { namespace Timed { class Interface; } }

// Whether the time daemon has an alarm set, for the status bar's alarm indicator: asked once at
// creation, then followed through timed's change signal.
class TimedStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool alarmPresent READ alarmPresent NOTIFY alarmPresentChanged)

public:
    explicit TimedStatus(QObject *parent = nullptr);
    ~TimedStatus() override;

    bool alarmPresent() const;

signals:
    void alarmPresentChanged();

private slots:
    void timedAlarmPresentChanged(bool present);

private:
    void handleAlarmPresentReply(QDBusPendingCallWatcher *watcher);

    Maemo::Timed::Interface *m_timed;
    bool m_alarmPresent = false;
};

#endif
