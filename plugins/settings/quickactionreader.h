#ifndef QUICKACTIONREADER_H
#define QUICKACTIONREADER_H

#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

// Runs the "action" settings entries: an entry's "params" name a method call on the session bus
// ("remote-service", "remote-path", "remote-interface", "remote-method", "remote-arguments").
// When the service is not on the bus and the entry names the package that provides it
// ("requires-package"), the application store client is asked to show that package.
//
// The arguments come from a JSON entry file, where every number is a double. Before sending,
// a number with an integral value that fits a 32-bit signed integer becomes an int (D-Bus "i"),
// also inside lists and maps; other numbers stay doubles ("d"), strings and booleans stay as
// they are, and lists and objects go as "av" and "a{sv}".
class QuickActionReader : public QObject
{
    Q_OBJECT

public:
    explicit QuickActionReader(QObject *parent = nullptr);
    ~QuickActionReader() override;

    // Sends one action's call without waiting for it; failures are reported when they arrive.
    void trigger(const QVariantMap &params);

    // The argument list sent for an entry's "remote-arguments", with JSON numbers converted as
    // above.
    static QVariantList callArguments(const QVariant &arguments);

private slots:
    void triggerActionError(const QDBusError &error, const QDBusMessage &msg);

private:
    void showPackageInStore(const QString &package);

    QList<QVariantMap> m_pendingActions;
};

#endif
