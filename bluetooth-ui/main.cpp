#include "apptranslator.h"
#include "bluetoothagentui.h"
#include "bluetoothsession.h"
#include "bluetoothuipaths.h"
#include "qmlpath.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml>

#include <memory>

// The Bluetooth UI program: its QML document creates the session service and the dialogs'
// object, and shows the Bluetooth dialogs.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QmlPath::append(BluetoothUiPaths::qmlDirectory());
    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     BluetoothUiPaths::translationsDirectory());
    qmlRegisterType<BluetoothSession>("com.korvo.quillet", 0, 1, "BluetoothSession");
    qmlRegisterType<BluetoothAgentUi>("com.korvo.quillet", 0, 1, "BluetoothAgentUi");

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
