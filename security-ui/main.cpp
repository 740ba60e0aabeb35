#include "apptranslator.h"
#include "askpassword.h"
#include "passwordagent.h"
#include "securityuipaths.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QtQml>

#include <memory>

// The security UI: builds its agents in a fixed order and tears them down in reverse when the
// event loop returns; nothing is shown before a request arrives.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     SecurityUiPaths::translationsDirectory());

    QQmlEngine engine;
    qmlRegisterType<PasswordAgent>("Velmora.Quillet.Security", 1, 0, "PasswordAgent");

    PasswordAgent passwordAgent(&engine);
    AskPassword askPassword(&passwordAgent);

    return application.exec();
}
