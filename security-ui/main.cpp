#include "apptranslator.h"
#include "askpassword.h"
#include "passwordagent.h"
#include "passwordagentadaptor.h"
#include "polkitagent.h"
#include "processprotection.h"
#include "securitycodeagent.h"
#include "securityuipaths.h"
#include "terminationwatcher.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QtQml>

#include <memory>

// The security UI: builds its agents in a fixed order and tears them down in reverse when the
// event loop returns; nothing is shown before a request arrives.
int main(int argc, char **argv)
{
    // Typed passwords and codes pass through this process: nobody may read its memory.
    Quillet::protectProcessMemory();
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // Terminated by its service manager, it still leaves the loop and unregisters its agents.
    TerminationWatcher terminationWatcher;
    QObject::connect(&terminationWatcher, &TerminationWatcher::terminationRequested, &application, &QCoreApplication::quit);

    // The engineering-English catalogue first, then the locale's, which wins where both define an id.
    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     SecurityUiPaths::translationsDirectory());

    QQmlEngine engine;
    qmlRegisterType<PasswordAgent>("Velmora.Quillet.Security", 1, 0, "PasswordAgent");

    PasswordAgent passwordAgent(&engine);
    PasswordAgentAdaptor passwordAgentAdaptor(&passwordAgent);
    AskPassword askPassword(&passwordAgent);

    SecurityCodeAgent securityCodeAgent(&engine);
    const std::unique_ptr<PolkitAgent> polkitAgent = std::make_unique<PolkitAgent>();

    securityCodeAgent.setRegistered(true);
    polkitAgent->registerAgent();

    return application.exec();
}
