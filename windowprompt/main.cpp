#include "apptranslator.h"
#include "qmlpath.h"
#include "windowpromptmanager.h"
#include "windowpromptpaths.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml>

#include <memory>

// The window prompt program: its QML document creates the service object and shows the prompts.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QmlPath::append(WindowPromptPaths::qmlDirectory());
    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     WindowPromptPaths::translationsDirectory());
    qmlRegisterType<WindowPromptManager>("com.korvo.quillet", 0, 1, "WindowPromptManager");

    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QCoreApplication::quit);

    QQmlComponent component(&engine, QmlPath::to(QStringLiteral("main.qml")));
    if (!component.isReady()) {
        qDebug() << component.errorString();
        return -1;
    }
    // Destroyed before the engine it lives in.
    const std::unique_ptr<QObject> root(component.create());
    return application.exec();
}
