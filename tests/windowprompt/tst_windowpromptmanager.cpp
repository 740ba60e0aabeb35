// The window prompt manager: pending terms against the real configuration service, and its
// D-Bus methods called by other processes (root, a member of the privileged group, nobody).
#include "messagecapture.h"
#include "mgconfitem.h"
#include "testenvironment.h"
#include "windowpromptmanager.h"

#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace {

// The same configuration key the manager stores its pending terms under; init() unsets it so each
// row starts with no registered terms.
const QString PendingKey = QStringLiteral("/desktop/quillet-korvo-home/windowprompt/pending");

// Builds a terms config as the manager expects it. For example, terms("a") gives {name: "a",
// title: "A"}, and terms("") gives only {title: ""} with no "name" key.
QVariantMap terms(const QString &name, const QString &title = QString())
{
    QVariantMap config { { QStringLiteral("title"), title.isEmpty() ? name.toUpper() : title } };
    // Leaving the key out, rather than storing an empty name, is what makes a "+" or "-" step
    // reach the manager's "no term ID" branch.
    if (!name.isEmpty())
        config.insert(QStringLiteral("name"), name);
    return config;
}

// Reduces the stored entries to their names so rows can compare order. An entry without a name
// contributes an empty string, not nothing.
QStringList names(const QVariantList &pending)
{
    QStringList result;
    for (const QVariant &entry : pending)
        result.append(entry.toMap().value(QStringLiteral("name")).toString());
    return result;
}

// Reads the key through the dconf command, as a separate client of the configuration service
// would.
QString dconfRead(const QString &key)
{
    QByteArray output;
    // A failed run gives a marker text, so it can neither equal the empty string expected for an
    // unset key nor start with any expected prefix.
    if (TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("read"), key }, &output) != 0)
        return QStringLiteral("<dconf failed>");
    // dconf prints nothing for an unset key, so trimming leaves an empty string; for a set key it
    // removes the trailing newline.
    return QString::fromUtf8(output).trimmed();
}

} // namespace

// A single manager lives for all test functions, so its open-prompt counters carry over between
// them. The functions that show prompts therefore close them all again before returning.
class tst_WindowPromptManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pendingTerms_data();
    void pendingTerms();
    void callers_data();
    void callers();
    void malformedCallsShowNothing_data();
    void malformedCallsShowNothing();
    void boundsWhatItShows();

private:
    // Created once in initTestCase(), because its constructor registers the object and service
    // name on the session bus that the gdbus and dbus-send calls reach.
    std::unique_ptr<WindowPromptManager> m_manager;
};

void tst_WindowPromptManager::initTestCase()
{
    // Calls made without asNobody must come from root for the rows that expect them to pass, so
    // the whole run needs uid 0.
    QVERIFY2(getuid() == 0, "the privilege check passes root callers and is tested with setpriv");
    // Construction registers /com/korvo/windowprompt and the service name; it stops the process
    // with qFatal if the object cannot be registered.
    m_manager.reset(new WindowPromptManager);
}

void tst_WindowPromptManager::init()
{
    // unset() and then sync() clear the stored list before each row, so results do not depend on
    // earlier rows.
    MGConfItem pending(PendingKey);
    pending.unset();
    pending.sync();
    // Restores the default check, because callers() installs one with a group name for each row.
    m_manager->setPrivilegeCheck(Quillet::PrivilegeCheck());
}

void tst_WindowPromptManager::pendingTerms_data()
{
    // Each step registers ("+name") or unregisters ("-name") terms; "+" and "-" alone carry no
    // name. `results` holds one letter per step: t(rue) or f(alse).
    QTest::addColumn<QStringList>("steps");
    // Holds one letter per step, so its length must equal the number of steps.
    QTest::addColumn<QString>("results");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QString>("warning");  // the last step's warning, empty for none
    QTest::addColumn<QString>("stored");   // the start of `dconf read`, empty for an unset key

    // The expected text shows the keys in sorted order, name before title, with each value wrapped
    // as a variant.
    QTest::newRow("register") << QStringList { "+a" } << "t" << QStringList { "a" } << ""
                              << "[{'name': <'a'>, 'title': <'A'>}]";
    // The manager appends new terms at the end, so the stored order is the order of registration.
    QTest::newRow("register two, in order") << QStringList { "+b", "+a" } << "tt" << QStringList { "b", "a" } << ""
                                            << "[{'name': <'b'>";
    // A duplicate name is reported with a warning but still returns true, and the list keeps a
    // single entry.
    QTest::newRow("register twice keeps one") << QStringList { "+a", "+a" } << "tt" << QStringList { "a" }
                                              << "Terms are already registered \"a\"" << "[{'name': <'a'>";
    // A failed register stores nothing, so the key stays unset and dconf prints nothing.
    QTest::newRow("register without name") << QStringList { "+" } << "f" << QStringList {}
                                           << "Cannot register terms, no term ID in config" << "";
    QTest::newRow("unregister one of two") << QStringList { "+a", "+b", "-a" } << "ttt" << QStringList { "b" } << ""
                                           << "[{'name': <'b'>";
    // Removing the only entry leaves an empty list, which storePending turns into an unset key
    // rather than an empty array.
    QTest::newRow("unregister the last unsets") << QStringList { "+a", "-a" } << "tt" << QStringList {} << "" << "";
    // An unknown name returns false and leaves the stored list as it was.
    QTest::newRow("unregister unknown") << QStringList { "+a", "-c" } << "tf" << QStringList { "a" }
                                        << "\"c\" not found in registered terms" << "[{'name': <'a'>";
    // "-" alone sends a config without a name, which fails before the stored list is read.
    QTest::newRow("unregister without name") << QStringList { "+a", "-" } << "tf" << QStringList { "a" }
                                             << "Cannot unregister terms, no term ID in config" << "[{'name': <'a'>";
}

void tst_WindowPromptManager::pendingTerms()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, results);
    QFETCH(QStringList, pending);
    QFETCH(QString, warning);
    QFETCH(QString, stored);

    MessageCapture messages;
    // Each step's boolean is checked as it runs, but only the last step's warnings are checked
    // afterwards.
    for (int i = 0; i < steps.size(); ++i) {
        // Clearing just before the last step drops the warnings of earlier steps. Row "register
        // twice keeps one" then sees only the duplicate warning from its second "+a".
        if (i == steps.size() - 1)
            messages.clear();
        // mid(1) strips the leading sign. "+a" becomes "a", and "+" becomes an empty name.
        const QVariantMap config = terms(steps.at(i).mid(1));
        const bool result = steps.at(i).startsWith(QLatin1Char('+')) ? m_manager->registerTerms(config)
                                                                     : m_manager->unregisterTerms(config);
        QCOMPARE(result, results.at(i) == QLatin1Char('t'));
    }

    // Reads back through the manager, which takes its list from the configuration item.
    QCOMPARE(names(m_manager->registeredTerms()), pending);
    if (warning.isEmpty())
        QVERIFY2(messages.warnings().isEmpty(), qPrintable(messages.warnings().join(QLatin1Char('\n'))));
    else
        QVERIFY2(messages.contains(warning), qPrintable(messages.warnings().join(QLatin1Char('\n'))));

    // Another client of the configuration service sees a list of maps, or no value at all.
    const QString read = dconfRead(PendingKey);
    // An empty expectation means the key must be unset; otherwise only a prefix is compared,
    // because rows with several entries give only the start of the stored text.
    if (stored.isEmpty())
        QCOMPARE(read, QString());
    else
        QVERIFY2(read.startsWith(stored), qPrintable(read));
}

void tst_WindowPromptManager::callers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("privilegedGroup"); // the group the check accepts
    QTest::addColumn<QString>("warning");         // empty: the call passes
    QTest::addColumn<QStringList>("shown");       // names of the terms or labels of the devices shown

    // Method names on interface com.korvo.windowprompt; the full name is built in callers().
    const QString terms = QStringLiteral("showTermsPrompt");
    const QString pending = QStringLiteral("showPendingPrompts");
    const QString storage = QStringLiteral("showStorageDevicePrompt");
    // gdbus text syntax for an a{sv} argument. The markup in 'text' is checked below to arrive
    // unchanged.
    const QStringList termsArgument { "{'name': <'eula'>, 'text': <'<b>read</b>'>}" };
    // The size is sent as uint64 so that it arrives as qulonglong, which is compared below.
    const QStringList deviceArgument { "{'label': <'card'>, 'size': <uint64 8>}" };
    const QString ignored = QStringLiteral("Ignoring message from unprivileged source");
    // The storage method logs its own wording, so its rows expect this text instead of `ignored`.
    const QString ignoredDevice = QStringLiteral("Ignoring message from unprivileged source to shown device added prompt.");
    // Group "privileged" does not exist here, so it matches nobody; "nogroup" is nobody's group.
    const QString none = QStringLiteral("privileged");
    const QString nogroup = QStringLiteral("nogroup");

    // Root passes even with a group that matches nobody, so the call succeeds and shows the terms.
    QTest::newRow("terms, root") << terms << termsArgument << false << none << "" << QStringList { "eula" };
    // Run as nobody, the call is accepted only because the check's group is "nogroup".
    QTest::newRow("terms, privileged group") << terms << termsArgument << true << nogroup << "" << QStringList { "eula" };
    // Nobody with a group that does not exist is refused: nothing is shown and the manager logs
    // the warning.
    QTest::newRow("terms, nobody") << terms << termsArgument << true << none << ignored << QStringList {};
    // showPendingPrompts shows the two terms that callers() registers before every call, in
    // registration order.
    QTest::newRow("pending, root") << pending << QStringList {} << false << none << "" << QStringList { "first", "second" };
    QTest::newRow("pending, privileged group") << pending << QStringList {} << true << nogroup << ""
                                               << QStringList { "first", "second" };
    QTest::newRow("pending, nobody") << pending << QStringList {} << true << none << ignored << QStringList {};
    QTest::newRow("storage, root") << storage << deviceArgument << false << none << "" << QStringList { "card" };
    QTest::newRow("storage, privileged group") << storage << deviceArgument << true << nogroup << ""
                                               << QStringList { "card" };
    QTest::newRow("storage, nobody") << storage << deviceArgument << true << none << ignoredDevice << QStringList {};
}

void tst_WindowPromptManager::callers()
{
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);
    QFETCH(bool, asNobody);
    QFETCH(QString, privilegedGroup);
    QFETCH(QString, warning);
    QFETCH(QStringList, shown);

    // The check only sets groupName; how a caller is matched against it happens inside
    // PrivilegeCheck.
    Quillet::PrivilegeCheck check;
    check.groupName = privilegedGroup;
    m_manager->setPrivilegeCheck(check);
    // Registering these goes through the stored list. init() cleared it beforehand, so pending
    // shows exactly "first" then "second".
    QVERIFY(m_manager->registerTerms(terms(QStringLiteral("first"))));
    QVERIFY(m_manager->registerTerms(terms(QStringLiteral("second"))));

    // Spies record each prompt the manager hands to QML; the first argument of each emission is
    // the config or device map.
    QSignalSpy termsShown(m_manager.get(), &WindowPromptManager::showTermsPromptUi);
    QSignalSpy devicesShown(m_manager.get(), &WindowPromptManager::storageDeviceUi);
    // Created just before the call, so it captures only the warnings that the D-Bus call produces.
    MessageCapture messages;

    // gdbus looks up the interface and converts the text arguments to its declared types before it
    // sends the call.
    const QStringList call = QStringList { "gdbus", "call", "--session", "--dest", "com.korvo.windowprompt",
                                           "--object-path", "/com/korvo/windowprompt",
                                           "--method", "com.korvo.windowprompt." + method }
        + arguments;
    QByteArray output;
    // asNobody wraps the same command so that it runs as the nobody user; the wrapper's form is
    // defined by TestEnvironment.
    const int exitCode = TestEnvironment::run(asNobody ? TestEnvironment::asNobody(call) : call, &output);

    if (warning.isEmpty()) {
        QCOMPARE(exitCode, 0);
        // gdbus prints "()" for a method that returns nothing.
        QCOMPARE(QString::fromUtf8(output).trimmed(), QStringLiteral("()"));
        QVERIFY2(messages.warnings().isEmpty(), qPrintable(messages.warnings().join(QLatin1Char('\n'))));
    } else {
        QVERIFY(exitCode != 0);
        // A refused caller gets an AccessDenied error whose message names the caller's PID, which
        // is a positive number.
        QVERIFY2(output.contains("org.freedesktop.DBus.Error.AccessDenied"), output.constData());
        QVERIFY2(QRegularExpression("PID [1-9][0-9]* is not in privileged group").match(QString::fromUtf8(output)).hasMatch(),
                 output.constData());
        QVERIFY2(messages.warnings().contains(warning), qPrintable(messages.warnings().join(QLatin1Char('\n'))));
    }

    // Each row shows only one kind of prompt, so taking terms before devices does not affect the
    // order of `seen`.
    QStringList seen;
    for (const QList<QVariant> &arguments : qAsConst(termsShown))
        seen.append(arguments.first().toMap().value(QStringLiteral("name")).toString());
    for (const QList<QVariant> &arguments : qAsConst(devicesShown))
        seen.append(arguments.first().toMap().value(QStringLiteral("label")).toString());
    QCOMPARE(seen, shown);

    // What a caller sends reaches QML unchanged.
    if (method == QLatin1String("showTermsPrompt") && !termsShown.isEmpty())
        QCOMPARE(termsShown.first().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("<b>read</b>"));
    // Confirms the uint64 8 from deviceArgument reaches QML as qulonglong 8, not as another
    // integer type.
    if (!devicesShown.isEmpty())
        QCOMPARE(devicesShown.first().first().toMap().value(QStringLiteral("size")), QVariant(qulonglong(8)));

    // QML closed them.
    for (const QList<QVariant> &arguments : qAsConst(termsShown))
        m_manager->termsPromptClosed(arguments.first().toMap());
    // Each close lowers the manager's open counts, so boundsWhatItShows() starts from no open
    // prompts.
    for (const QList<QVariant> &arguments : qAsConst(devicesShown))
        m_manager->storageDevicePromptClosed(arguments.first().toMap());
}

void tst_WindowPromptManager::malformedCallsShowNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");

    // dbus-send, unlike gdbus, sends what it is given without asking for the interface first.
    QTest::newRow("terms as a string") << "showTermsPrompt" << QStringList { "string:eula" };
    // An array where a{sv} is expected does not match the method's signature.
    QTest::newRow("terms as a list") << "showTermsPrompt" << QStringList { "array:string:name,eula" };
    // Plain string values in place of variants give a{ss}, which is not the declared a{sv}.
    QTest::newRow("device with plain string values") << "showStorageDevicePrompt" << QStringList { "dict:string:string:label,card" };
    // No argument at all also fails the signature of a method that takes one map.
    QTest::newRow("device missing") << "showStorageDevicePrompt" << QStringList {};
    // An extra argument fails the signature of a method that takes none.
    QTest::newRow("pending with an argument") << "showPendingPrompts" << QStringList { "string:x" };
}

void tst_WindowPromptManager::malformedCallsShowNothing()
{
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);

    // With terms registered, a wrongly accepted showPendingPrompts call would emit
    // showTermsPromptUi, which the spies would catch.
    QVERIFY(m_manager->registerTerms(terms(QStringLiteral("first"))));
    QSignalSpy termsShown(m_manager.get(), &WindowPromptManager::showTermsPromptUi);
    QSignalSpy devicesShown(m_manager.get(), &WindowPromptManager::storageDeviceUi);

    QByteArray output;
    const int exitCode = TestEnvironment::run(QStringList { "dbus-send", "--session", "--print-reply",
                                                            "--dest=com.korvo.windowprompt", "/com/korvo/windowprompt",
                                                            "com.korvo.windowprompt." + method }
                                                  + arguments, &output);
    // Each malformed call must fail with a D-Bus error, and neither signal may fire.
    QVERIFY2(exitCode != 0, output.constData());
    QVERIFY2(output.contains("org.freedesktop.DBus.Error."), output.constData());
    QCOMPARE(termsShown.count() + devicesShown.count(), 0);
}

// What a client process may have shown at once, and what it may send.
void tst_WindowPromptManager::boundsWhatItShows()
{
    QSignalSpy termsShown(m_manager.get(), &WindowPromptManager::showTermsPromptUi);
    QSignalSpy devicesShown(m_manager.get(), &WindowPromptManager::storageDeviceUi);
    // Runs one gdbus call and returns "ok" on success; otherwise it returns gdbus's output, which
    // carries the error name and message.
    const auto call = [](const QString &method, const QString &argument) {
        QByteArray output;
        const int exitCode = TestEnvironment::run({ "gdbus", "call", "--session", "--dest", "com.korvo.windowprompt",
                                                    "--object-path", "/com/korvo/windowprompt", "--method",
                                                    "com.korvo.windowprompt." + method, argument },
                                                  &output);
        return exitCode == 0 ? QStringLiteral("ok") : QString::fromUtf8(output).trimmed();
    };
    const auto termsPrompt = [&call](const QString &name, const QString &text) {
        // Builds a two-key map. Its text size is 4 ("name") + name length + 4 ("text") + text
        // length.
        return call(QStringLiteral("showTermsPrompt"), QStringLiteral("{'name': <'%1'>, 'text': <'%2'>}").arg(name, text));
    };
    const auto devicePrompt = [&call](const QString &model, const QString &label) {
        // The label differs per call, but vendor, model and bus form the drive key. "Card" and
        // "Stick" are therefore two drives, both from vendor Acme on usb.
        return call(QStringLiteral("showStorageDevicePrompt"),
                    QStringLiteral("{'label': <'%1'>, 'vendor': <'Acme'>, 'model': <'%2'>, 'connectionBus': <'usb'>}")
                        .arg(label, model));
    };
    // The error text includes the LimitsExceeded error name; the per-drive refusal adds " for the
    // drive" to the same message.
    const QString tooMany = QStringLiteral("LimitsExceeded: Too many open prompts");

    // Two prompts of one drive, a third of it refused; another drive's still shown.
    QCOMPARE(devicePrompt("Card", "p1"), QStringLiteral("ok"));
    QCOMPARE(devicePrompt("Card", "p2"), QStringLiteral("ok"));
    QVERIFY(devicePrompt("Card", "p3").contains(tooMany + " for the drive"));
    QCOMPARE(devicePrompt("Stick", "s1"), QStringLiteral("ok"));
    QCOMPARE(devicesShown.count(), 3);

    // Texts up to the bound (keys and names count too); beyond it, or in forms QML cannot take, refused.
    const QString refusedContent = QStringLiteral("LimitsExceeded: Prompt content too large");
    // A text of exactly the bound still fails, because the keys and the name add 4 + 4 + 4 = 12
    // characters beyond it.
    QVERIFY(termsPrompt("long", QString(WindowPromptManager::MaximumPromptText, 'x')).contains(refusedContent));
    // The nested dictionary inside a variant reaches the manager still in D-Bus form, which
    // textSize rejects with -1.
    QVERIFY(call("showTermsPrompt", "{'name': <'deep'>, 'text': <{'a': <{'b': <'c'>}>}>}").contains(refusedContent));
    // 4 + 4 + 4 + (MaximumPromptText - 12) equals the bound exactly, which is accepted. Refused
    // prompts are not counted as open, so 4 prompts are open after this.
    QCOMPARE(termsPrompt("fits", QString(WindowPromptManager::MaximumPromptText - 12, 'x')), QStringLiteral("ok"));

    // The open prompts fill up; one that QML closes makes room for one more.
    for (int i = devicesShown.count() + termsShown.count(); i < WindowPromptManager::MaximumOpenPrompts; ++i)
        QCOMPARE(termsPrompt(QStringLiteral("t%1").arg(i), "text"), QStringLiteral("ok"));
    // The global bound is checked before the per-drive one. A new drive, Reader, therefore gets
    // the general "Too many open prompts" message.
    QVERIFY(termsPrompt("one-more", "text").contains(tooMany));
    QVERIFY(devicePrompt("Reader", "r1").contains(tooMany));
    // Closing Card p1 lowers both the global count and the Card drive's count from 2 to 1, so a
    // Card prompt is accepted again.
    m_manager->storageDevicePromptClosed(devicesShown.first().first().toMap());
    QCOMPARE(devicePrompt("Card", "p3"), QStringLiteral("ok"));
    // The spies still hold the closed prompt, so they show one more than the number open.
    QCOMPARE(termsShown.count() + devicesShown.count(), WindowPromptManager::MaximumOpenPrompts + 1);

    // Closes everything that was shown, so the manager's counters return to zero.
    for (const QList<QVariant> &arguments : qAsConst(termsShown))
        m_manager->termsPromptClosed(arguments.first().toMap());
    for (const QList<QVariant> &arguments : qAsConst(devicesShown))
        m_manager->storageDevicePromptClosed(arguments.first().toMap());
}

QTEST_GUILESS_MAIN(tst_WindowPromptManager)

#include "tst_windowpromptmanager.moc"
