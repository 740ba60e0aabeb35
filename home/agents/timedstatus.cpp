/*
 * Tracks timed's alarm-present flag. The constructor subscribes to timed's change signal and sends
 * one asynchronous get_alarm_present query. The live signal and the query's reply both end in
 * timedAlarmPresentChanged, which emits only when the value really changes.
 */
#include "timedstatus.h"

#include "timed-qt5/interface.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include "homelogging.h"

TimedStatus::TimedStatus(QObject *parent)
    : QObject(parent)
    , m_timed(new Maemo::Timed::Interface(this))
{
    // The subscription is made before the query is sent, so a change that arrives while the reply
    // is pending still reaches this object.
    m_timed->alarm_present_changed_connect(this, SLOT(timedAlarmPresentChanged(bool)));

    auto *watcher = new QDBusPendingCallWatcher(m_timed->get_alarm_present_async(), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TimedStatus::handleAlarmPresentReply);
}

TimedStatus::~TimedStatus()
{
    m_timed->alarm_present_changed_disconnect(this, SLOT(timedAlarmPresentChanged(bool)));
}

bool TimedStatus::alarmPresent() const
{
    return m_alarmPresent;
}

void TimedStatus::timedAlarmPresentChanged(bool present)
{
    if (m_alarmPresent == present)
        return;
    m_alarmPresent = present;
    emit alarmPresentChanged();
}

void TimedStatus::handleAlarmPresentReply(QDBusPendingCallWatcher *watcher)
{
    // The watcher is still emitting finished, so it is deleted later. On error the flag keeps its
    // last value, which is false at start.
    watcher->deleteLater();
    const QDBusPendingReply<bool> reply = *watcher;
    if (reply.isError()) {
        qCWarning(lcHome) << "get_alarm_present() failed:" << reply.error().message();
        return;
    }
    timedAlarmPresentChanged(reply.value());
}
