#include "apptranslator.h"
#include "bluetoothagentui.h"
#include "bluetoothsession.h"
#include "bluetoothuipaths.h"
#include "maindocument.h"
#include "processprotection.h"
#include "qmlpath.h"

#include <QGuiApplication>
#include <QtQml>

// The Bluetooth UI program: its QML document creates the session service and the dialogs'
// object, and shows the Bluetooth dialogs.
int main(int argc, char **argv)
{
    // On a device it runs in the privileged group, which its memory must not hand to others.
    Quillet::protectProcessMemory();
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QmlPath::append(BluetoothUiPaths::qmlDirectory());
    AppTranslator::installCatalogues(&application, QStringLiteral("quillet-korvo-home"),
                                     BluetoothUiPaths::translationsDirectory());
    qmlRegisterType<BluetoothSession>("com.korvo.quillet", 0, 1, "BluetoothSession");
    qmlRegisterType<BluetoothAgentUi>("com.korvo.quillet", 0, 1, "BluetoothAgentUi");

    return runMainDocument(application);
}
