// The reference shell of the Bluetooth UI program: the dialogs show outside text as plain
// text, answer through their signal, and the countdown keeps its contract.
#include "bluetoothagentui.h"
#include "bluetoothuipaths.h"
#include "qmlpath.h"
#include "quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Each test builds a reference document through create, so the QML sees its properties before it
// completes, and then reads what the window shows or emits.
class tst_BluetoothUiShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairingDialog();
    void incomingFileDialog();
    void hostileTextStaysOnOneLine_data();
    void hostileTextStaysOnOneLine();
    void countdown();

private:
    // Returns the created object, owning it, or null when the document cannot be created; each key
    // of properties is set as a Latin-1 property name.
    std::unique_ptr<QObject> create(const QString &document, const QVariantMap &properties);

    // One engine serves every test, and each object create returns is destroyed at the end of its
    // own test while the engine lives on.
    QQmlEngine m_engine;
};

void tst_BluetoothUiShell::initTestCase()
{
    // The program's QML directory is added before any test resolves a document through
    // QmlPath::to.
    QmlPath::append(BluetoothUiPaths::qmlDirectory());
}

std::unique_ptr<QObject> tst_BluetoothUiShell::create(const QString &document, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine, QmlPath::to(document));
    if (!component.isReady())
        qWarning() << component.errorString();
    // Properties go in between beginCreate and completeCreate, so bindings and completion handlers
    // see the values given rather than the document's defaults.
    std::unique_ptr<QObject> object(component.beginCreate(m_engine.rootContext()));
    // The object check stops the loop at once when creation failed.
    for (auto it = properties.cbegin(); object && it != properties.cend(); ++it)
        object->setProperty(it.key().toLatin1(), it.value());
    component.completeCreate();
    return object;
}

void tst_BluetoothUiShell::pairingDialog()
{
    // The device name carries markup, including an image tag, that a rich-text label would render
    // instead of showing.
    const auto object = create(QStringLiteral("PairingWindow.qml"),
                               { { "address", "11:22:33:44:55:66" }, { "deviceName", "<b>Car</b> <img src=x>" },
                                 { "action", 1 }, { "requestId", 3 } });
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QVERIFY(window->inherits("SystemDialogWindow"));
    // plainTextOf must return the markup literally, character for character.
    QCOMPARE(QuickItems::plainTextOf(window, "deviceName"), QStringLiteral("<b>Car</b> <img src=x>"));

    QSignalSpy answered(window, SIGNAL(answered(int, int, QString)));
    window->setProperty("enteredText", QStringLiteral("000123"));
    // accept emits answered once with the request id, code 0 and the entered text, which stays a
    // string: "000123" keeps its leading zeros.
    QMetaObject::invokeMethod(window, "accept");
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first(), (QVariantList { 3, 0, QStringLiteral("000123") }));
    // reject emits code 3 with an empty text for the same request id; the spy holds both
    // emissions, so last is the rejection.
    QMetaObject::invokeMethod(window, "reject");
    QCOMPARE(answered.last(), (QVariantList { 3, 3, QString() }));
}

void tst_BluetoothUiShell::incomingFileDialog()
{
    const auto object = create(QStringLiteral("IncomingFileWindow.qml"),
                               { { "transferPath", "/t" }, { "fileName", "<i>../x</i>.txt" }, { "fileSize", 6e9 } });
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QCOMPARE(QuickItems::plainTextOf(window, "fileName"), QStringLiteral("<i>../x</i>.txt"));
    QCOMPARE(QuickItems::plainTextOf(window, "fileSize"), QStringLiteral("6.0 GB"));
}

void tst_BluetoothUiShell::hostileTextStaysOnOneLine_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text"); // as the device or the sender chose it
    QTest::addColumn<QString>("shown");

    // Newlines become spaces, so this row expects "Car Does the device show this passkey? 123456"
    // on one line.
    const QString lines = QStringLiteral("Car\nDoes the device show this passkey?\n123456");
    // "x\n" 240 times is 480 characters; with newlines as spaces, the text is cut to its first 255
    // characters, "x x ... x", plus an ellipsis, as manyCut builds it.
    const QString manyLines = QStringLiteral("x\n").repeated(240);
    // The U+2028 line separator shows as a space, and the U+202E direction override is dropped, as
    // the rows below expect.
    const QString lineSeparator = QStringLiteral("Car") + QChar(0x2028) + QStringLiteral("kit");
    const QString override = QStringLiteral("invoice") + QChar(0x202e) + QStringLiteral("fdp.exe");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80 Phone");
    const QString long1000(1000, QLatin1Char('a'));
    // Over-long text keeps 255 characters and gains U+2026: 1000 letters show as 255 letters and
    // an ellipsis.
    const QString cut = QString(255, QLatin1Char('a')) + QChar(0x2026);
    const QString manyCut = QStringLiteral("x ").repeated(128).left(255) + QChar(0x2026);
    for (const QString &document : { QStringLiteral("PairingWindow.qml"), QStringLiteral("IncomingFileWindow.qml") }) {
        // Row names start with the document's name up to "Window", for example "Pairing: emoji" or
        // "IncomingFile: emoji".
        const QByteArray prefix = document.left(document.indexOf(QLatin1String("Window"))).toLatin1() + ": ";
        QTest::newRow(prefix + "lines imitating the dialog") << document << lines
                                                             << "Car Does the device show this passkey? 123456";
        QTest::newRow(prefix + "240 lines") << document << manyLines << manyCut;
        QTest::newRow(prefix + "line separator") << document << lineSeparator << "Car kit";
        QTest::newRow(prefix + "right-to-left override") << document << override << "invoicefdp.exe";
        QTest::newRow(prefix + "emoji") << document << emoji << emoji;
        QTest::newRow(prefix + "1000 characters") << document << long1000 << cut;
    }
    QTest::newRow("IncomingFile: an existing name, varied by the agent")
        << "IncomingFileWindow.qml" << "notes (2).txt" << "notes (2).txt";
}

// What a remote device names itself or its file reaches the dialog through the dialogs' object,
// on one line: the buttons stay on the screen, and nothing reads as the dialog's own text.
void tst_BluetoothUiShell::hostileTextStaysOnOneLine()
{
    QFETCH(QString, document);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    BluetoothAgentUi ui;
    QVariantMap properties;
    // The text goes through BluetoothAgentUi first, and the window gets the values its signal
    // carries rather than the raw text.
    const bool pairing = document.startsWith(QLatin1String("Pairing"));
    if (pairing) {
        QSignalSpy request(&ui, &BluetoothAgentUi::pairingAction);
        ui.agentPairingAction(QStringLiteral("11:22:33:44:55:66"), text, 0, QStringLiteral("123456"), 3);
        QCOMPARE(request.count(), 1);
        // Arguments 0, 1 and 3 of pairingAction carry the address, name and passkey given to
        // agentPairingAction.
        properties = { { "address", request.first().value(0) }, { "deviceName", request.first().value(1) },
                       { "action", 0 }, { "passkey", request.first().value(3) }, { "requestId", 3 } };
    } else {
        QSignalSpy request(&ui, &BluetoothAgentUi::pushRequested);
        ui.authorizePush(QStringLiteral("/t"), QStringLiteral("/s"), text, QStringLiteral("text/plain"), 10, false);
        QCOMPARE(request.count(), 1);
        // Argument 2 of pushRequested carries the file name passed to authorizePush.
        properties = { { "transferPath", "/t" }, { "fileName", request.first().value(2) }, { "fileSize", 10 } };
    }
    const auto object = create(document, properties);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    // The window is shown and exposed so that label widths, line counts and button positions come
    // from a real layout.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const char *name = pairing ? "deviceName" : "fileName";
    QCOMPARE(QuickItems::plainTextOf(window, name), shown);
    QQuickItem *label = QuickItems::itemNamed(window->contentItem(), QString::fromLatin1(name));
    QVERIFY(label);
    // Newlines, separators and long text must not wrap the label onto a second line.
    QCOMPARE(label->property("lineCount").toInt(), 1);
    QVERIFY(label->width() <= window->width());
    for (const char *button : { "acceptButton", "rejectButton" }) {
        QQuickItem *item = QuickItems::itemNamed(window->contentItem(), QString::fromLatin1(button));
        QVERIFY(item && item->isVisible());
        // mapRectToScene gives the button's rectangle in window coordinates, which must lie wholly
        // inside the window.
        const QRectF onScreen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(onScreen),
                 qPrintable(QStringLiteral("%1 at %2,%3 in a window of %4x%5")
                                .arg(QString::fromLatin1(button)).arg(onScreen.x()).arg(onScreen.y())
                                .arg(window->width()).arg(window->height())));
    }
}

void tst_BluetoothUiShell::countdown()
{
    // A one-second countdown, so the trigger arrives within QTRY's default timeout.
    const auto object = create(QStringLiteral("BluetoothRemorse.qml"), { { "seconds", 1 } });
    QVERIFY(object);
    QSignalSpy mask(object.get(), SIGNAL(mask(int, int, int, int)));
    QSignalSpy canceled(object.get(), SIGNAL(canceled()));
    QSignalSpy triggered(object.get(), SIGNAL(triggered()));

    QMetaObject::invokeMethod(object.get(), "execute");
    // execute emits mask once, at once, before the countdown runs out.
    QCOMPARE(mask.count(), 1);
    QTRY_COMPARE(triggered.count(), 1);
    QCOMPARE(canceled.count(), 0);

    // Cancelling a running countdown emits canceled. Waiting 1.3 s, past the one second, shows
    // that triggered does not fire a second time.
    QMetaObject::invokeMethod(object.get(), "execute");
    QMetaObject::invokeMethod(object.get(), "cancel");
    QCOMPARE(canceled.count(), 1);
    QTest::qWait(1300);
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(tst_BluetoothUiShell)

#include "tst_bluetoothuishell.moc"
