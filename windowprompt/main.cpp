#include "apptranslator.h"
#include "maindocument.h"
#include "processprotection.h"
#include "qmlpath.h"
#include "windowpromptmanager.h"
#include "windowpromptpaths.h"

#include <QGuiApplication>
#include <QtQml>

// The window prompt program: its QML document creates the service object and shows the prompts.
int main(int argc, char **argv)
{
    // On a device it runs in the privileged group, which its memory must not hand to others.
    Quillet::protectProcessMemory();
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QmlPath::append(WindowPromptPaths::qmlDirectory());
    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     WindowPromptPaths::translationsDirectory());
    qmlRegisterType<WindowPromptManager>("com.korvo.quillet", 0, 1, "WindowPromptManager");

    return runMainDocument(application);
}
