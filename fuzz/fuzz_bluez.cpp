// Property changes of OBEX transfers as the Bluetooth file-transfer agent receives them: a
// sequence of PropertiesChanged signals, generated as any bus client could send them, carried
// over a real D-Bus connection and handed to the agent's slot the way Qt's bus delivery does.

#include "bluetoothobexsystemagent.h"
#include "busloopback.h"
#include "busvaluegenerator.h"
#include "fuzzenvironment.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>

namespace {

// Created once in LLVMFuzzerInitialize and reused by every input, so all signals travel over one
// connection; when deliver() returns false, the loop skips that signal.
BusLoopback *loopback = nullptr;
// The same agent handles the signals of every input, because it is created once and not per input.
BluetoothObexSystemAgent *agent = nullptr;

// Given to the generator as its key dictionary, so interface names and property-map keys are drawn
// mostly from these interface, property and status strings rather than from random text.
const QStringList Keys = {
    QStringLiteral("org.bluez.obex.Transfer1"), QStringLiteral("org.bluez.obex.Session1"),
    QStringLiteral("Transferred"), QStringLiteral("Size"), QStringLiteral("Status"), QStringLiteral("Name"),
    QStringLiteral("Type"), QStringLiteral("Filename"), QStringLiteral("Session"), QStringLiteral("Destination"),
    QStringLiteral("complete"), QStringLiteral("error"), QStringLiteral("active"), QStringLiteral("queued"),
};

// Limits how many signals one input can send; the loop also stops early once the input is used up.
constexpr int MaxSignals = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    loopback = new BusLoopback;
    agent = new BluetoothObexSystemAgent;
    agent->setUiService(QStringLiteral("com.korvo.obex.fuzz"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The guard runs FuzzEnvironment::settle on every return from this function.
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    FuzzInput input(data, size);
    BusValueGenerator generator(&input, Keys);
    // Each round reads more bytes from the shared FuzzInput, so later signals are shaped by what
    // earlier ones left unread.
    for (int i = 0; i < MaxSignals && !input.atEnd(); ++i) {
        QDBusMessage signal = QDBusMessage::createSignal(generator.objectPath(),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The arguments follow PropertiesChanged's signature (s a{sv} as): interface name, changed
        // properties, invalidated names. Depth 0 means the dictionary sits in no enclosing
        // container.
        signal << generator.key() << generator.variantMap(0) << generator.stringList();
        QDBusMessage received;
        // A message that fails the round trip, or arrives with any count but three arguments, is
        // dropped, because the call below reads indices 0 to 2.
        if (!loopback->deliver(signal, &received) || received.arguments().size() != 3)
            continue;
        // The dictionary comes back as a QDBusArgument, not a QVariantMap, so qdbus_cast
        // demarshals it before the slot sees it.
        const QVariantMap changed = qdbus_cast<QVariantMap>(received.arguments().at(1));
        // The slot is called synchronously by name, with the received message as its last
        // argument, as Qt D-Bus passes it to a slot that takes a QDBusMessage.
        QMetaObject::invokeMethod(agent, "handleTransferProperties", Qt::DirectConnection,
                                  Q_ARG(QString, received.arguments().at(0).toString()), Q_ARG(QVariantMap, changed),
                                  Q_ARG(QStringList, received.arguments().at(2).toStringList()),
                                  Q_ARG(QDBusMessage, received));
    }
    return 0;
}
