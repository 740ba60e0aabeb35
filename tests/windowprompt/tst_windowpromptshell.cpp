// The reference shell of the window prompt program: its document creates the service object
// and shows a window per request, with outside text as plain text.
#include "apptranslator.h"
#include "mgconfitem.h"
#include "qmlpath.h"
#include "quickitems.h"
#include "windowpromptmanager.h"
#include "windowpromptpaths.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <QtTest>

namespace {

// Returns the visible top-level window with this title, or null. Hidden windows with the same
// title are skipped, so a closed prompt no longer matches.
QQuickWindow *windowTitled(const QString &title)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->title() == title && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

} // namespace

class tst_WindowPromptShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storageDeviceWindow();
    void termsWindowUnregistersWhenAnswered();

private:
    // Declared before m_root, so the created document is destroyed before the engine it belongs
    // to.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    // Owned by the QML document: main.qml creates it, and the test only reads it through the
    // root's "manager" property.
    WindowPromptManager *m_manager = nullptr;
};

void tst_WindowPromptShell::initTestCase()
{
    // Starts with no stored terms, so showPendingPrompts in the terms test opens only the one
    // terms window it registers.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/windowprompt/pending")).unset();
    QmlPath::append(WindowPromptPaths::qmlDirectory());
    AppTranslator::installCatalogues(qApp, QStringLiteral("quillet-korvo-home"), WindowPromptPaths::translationsDirectory());
    // Must run before main.qml is loaded, because the document creates a WindowPromptManager from
    // this import.
    qmlRegisterType<WindowPromptManager>("com.korvo.quillet", 0, 1, "WindowPromptManager");
    QQmlComponent component(&m_engine, QmlPath::to(QStringLiteral("main.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    m_root.reset(component.create());
    QVERIFY(m_root);
    // The root object must expose the manager as a QObject property named "manager"; otherwise the
    // cast gives null and the check fails.
    m_manager = qobject_cast<WindowPromptManager *>(m_root->property("manager").value<QObject *>());
    QVERIFY(m_manager);
}

void tst_WindowPromptShell::storageDeviceWindow()
{
    // The tags in the label and model check that outside text appears literally and is not
    // rendered as markup.
    m_manager->showStorageDevicePrompt({ { "label", "<b>Photos</b>" }, { "size", qulonglong(31914983424ull) },
                                         { "mountable", true }, { "encrypted", false }, { "vendor", "Acme" },
                                         { "model", "<i>Reader</i>" }, { "connectionBus", "usb" },
                                         { "objectPath", "/org/freedesktop/UDisks2/block_devices/sda1" } });
    QQuickWindow *window = nullptr;
    // The window appears asynchronously after the signal reaches QML, so QTRY_VERIFY polls until
    // it is visible.
    QTRY_VERIFY((window = windowTitled(QStringLiteral("storageDevicePrompt"))));
    QVERIFY(window->inherits("SystemDialogWindow")); // announced to the compositor as a dialog
    QCOMPARE(QuickItems::plainTextOf(window, "deviceLabel"), QStringLiteral("<b>Photos</b>"));
    QCOMPARE(QuickItems::plainTextOf(window, "deviceName"), QStringLiteral("Acme <i>Reader</i>"));
    // 31914983424 bytes / 1,000,000,000 is 31.91, shown as "31.9 GB"; dividing by 2^30 would give
    // 29.7 instead.
    QCOMPARE(QuickItems::plainTextOf(window, "deviceSize"), QStringLiteral("31.9 GB"));
    QCOMPARE(QuickItems::plainTextOf(window, "deviceState"), QStringLiteral("Ready to use"));
}

void tst_WindowPromptShell::termsWindowUnregistersWhenAnswered()
{
    const QVariantMap terms { { "name", "eula" }, { "title", "<h1>Terms</h1>" }, { "text", "Read <a href='x'>this</a>" } };
    QVERIFY(m_manager->registerTerms(terms));
    m_manager->showPendingPrompts();
    QQuickWindow *window = nullptr;
    QTRY_VERIFY((window = windowTitled(QStringLiteral("termsPrompt"))));
    QVERIFY(window->inherits("SystemDialogWindow"));
    QCOMPARE(QuickItems::plainTextOf(window, "termsTitle"), QStringLiteral("<h1>Terms</h1>"));
    QCOMPARE(QuickItems::plainTextOf(window, "termsText"), QStringLiteral("Read <a href='x'>this</a>"));

    // Answering through the window's own method follows the path a user's answer takes.
    QVERIFY(QMetaObject::invokeMethod(window, "answer", Q_ARG(QVariant, true)));
    // Unregistering happens during the answer call itself, so the list is checked at once; the
    // window closes later, so that check polls.
    QVERIFY(m_manager->registeredTerms().isEmpty());
    QTRY_VERIFY(!windowTitled(QStringLiteral("termsPrompt")));
}

QTEST_MAIN(tst_WindowPromptShell)

#include "tst_windowpromptshell.moc"
