/*
 * A Qt Quick extension plugin. initializeEngine installs the module's translation catalogues into
 * the engine that loads it, and registerTypes registers the module's C++ types under one fixed URI
 * at version 1.0.
 */
#include "apptranslator.h"
#include "bluetoothobexsystemagent.h"
#include "bluetoothstatus.h"
#include "bluetoothsystemagent.h"
#include "itemstateupdatebatcher.h"
#include "peekfilter.h"
#include "peekfilterattached.h"
#include "pixelalignedfocusscope.h"
#include "pixelaligneditem.h"
#include "quilletpaths.h"
#include "stackitem.h"
#include "systemdialogwindow.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

class VelmoraQuilletPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.velmora.components.quillet")

public:
    void initializeEngine(QQmlEngine *engine, const char *) override
    {
        // The catalogue name and the directory from Quillet::translationsDirectory together select
        // the translation files.
        AppTranslator::installCatalogues(engine, QStringLiteral("velmora-components-quillet"),
                                         Quillet::translationsDirectory());
    }

    // The module's URI is fixed, whatever directory the engine found it in.
    void registerTypes(const char *) override
    {
        const char *uri = "Velmora.Quillet";
        // Registering revision 1 of QWindow and QQuickWindow for version 1.0 makes their
        // revisioned properties and signals visible in QML. This includes types derived from them,
        // such as SystemDialogWindow.
        qmlRegisterRevision<QWindow, 1>(uri, 1, 0);
        qmlRegisterRevision<QQuickWindow, 1>(uri, 1, 0);
        qmlRegisterType<SystemDialogWindow>(uri, 1, 0, "SystemDialogWindow");
        qmlRegisterType<PeekFilter>(uri, 1, 0, "PeekFilter");
        qmlRegisterType<StackItem>(uri, 1, 0, "StackItem");
        qmlRegisterType<ItemStateUpdateBatcher>(uri, 1, 0, "ItemStateUpdateBatcher");
        qmlRegisterType<PixelAlignedItem>(uri, 1, 0, "PixelAlignedItem");
        qmlRegisterType<PixelAlignedFocusScope>(uri, 1, 0, "PixelAlignedFocusScope");
        qmlRegisterType<BluetoothStatus>(uri, 1, 0, "BluetoothStatus");
        qmlRegisterType<BluetoothObexSystemAgent>(uri, 1, 0, "BluetoothObexSystemAgent");
        qmlRegisterType<BluetoothSystemAgent>(uri, 1, 0, "BluetoothSystemAgent");
    }
};

#include "velmoraquilletplugin.moc"
