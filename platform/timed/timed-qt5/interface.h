#ifndef MAEMO_TIMED_INTERFACE_H
#define MAEMO_TIMED_INTERFACE_H

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>

// The part of the time daemon's client library the shell uses: timed's bus name, object path
// and interface on the system bus, its "alarm_present_changed(b)" signal, and the method
// "get_alarm_present" (no arguments, answers b: whether any alarm is set).
//
//   Maemo::Timed::Interface timed;
//   timed.alarm_present_changed_connect(this, SLOT(alarmPresentChanged(bool)));
namespace Maemo {
namespace Timed {

class Interface : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    explicit Interface(QObject *parent = nullptr);
    // A seam for tests; the shell uses the system bus.
    Interface(const QDBusConnection &connection, QObject *parent = nullptr);

    static const char *service();
    static const char *objpath();
    static const char *interface();

    QDBusPendingReply<bool> get_alarm_present_async();

    // Delivers timed's alarm_present_changed(bool) to `slot` of `object` (a SLOT() string).
    bool alarm_present_changed_connect(QObject *object, const char *slot);
    bool alarm_present_changed_disconnect(QObject *object, const char *slot);
};

} // namespace Timed
} // namespace Maemo

#endif
