// Every method of the window prompt program, sent malformed, oversized and unprivileged calls.
#include "sweeptest.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

const QString PendingKey = QStringLiteral("/desktop/quillet-korvo-home/windowprompt/pending");
const QString Path = QStringLiteral("/com/korvo/windowprompt");
const QString Interface = QStringLiteral("com.korvo.windowprompt");
const QString Denied = QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied");

// Each shows a window to a privileged caller and changes no configuration.
const QList<SweepRow> Rows {
    { "session", Path, Interface, "showTermsPrompt", "a{sv}", "reply", Denied, false,
      R"([{"name": "sweep", "title": "Terms", "text": "Read this"}])" },
    { "session", Path, Interface, "showPendingPrompts", "", "reply", Denied, false, {} },
    { "session", Path, Interface, "showStorageDevicePrompt", "a{sv}", "reply", Denied, false,
      R"([{"label": "Photos", "size": {"type": "t", "value": 512}, "mountable": true,
           "objectPath": "/org/freedesktop/UDisks2/block_devices/sda1"}])" },
};

} // namespace

class tst_WindowPromptSweep : public SweepTest
{
    Q_OBJECT

public:
    tst_WindowPromptSweep()
        : SweepTest(Rows)
    {
    }

private slots:
    void initTestCase();
};

void tst_WindowPromptSweep::initTestCase()
{
    // Terms waiting to be shown: a refused call must leave them registered.
    QCOMPARE(TestEnvironment::run({ "dconf", "write", PendingKey,
                                    "[{'name': <'eula'>, 'title': <'Terms'>, 'text': <'Read'>}]" }), 0);
    const QString error = m_sweep.start(PROGRAM, QProcessEnvironment::systemEnvironment(), { "session:com.korvo.windowprompt" });
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_WindowPromptSweep)

#include "tst_windowpromptsweep.moc"
