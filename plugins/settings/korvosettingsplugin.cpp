/*
 * Registers the settings models and the error type with QML under the module URI at version 1.0,
 * and when an engine loads the module installs the "settings" translation catalogues from the
 * shared translations directory.
 */
#include "korvosettingsplugin.h"

#include "applicationssettingsmodel.h"
#include "apptranslator.h"
#include "favoritesmodel.h"
#include "settingscontrolerror.h"
#include "settingsmodel.h"
#include "settingspaths.h"

#include <QQmlEngine>
#include <qqml.h>

void KorvoSettingsPlugin::registerTypes(const char *uri)
{
    qmlRegisterType<SettingsModel>(uri, 1, 0, "SettingsModel");
    qmlRegisterType<FavoritesModel>(uri, 1, 0, "FavoritesModel");
    qmlRegisterType<ApplicationsSettingsModel>(uri, 1, 0, "ApplicationSettingsModel");
    // One instance per engine, parented to it. Since it is not built from a QML declaration, no
    // parser-status callback runs, so componentComplete is called by hand before it is returned.
    qmlRegisterSingletonType<ApplicationsSettingsModel>(uri, 1, 0, "ApplicationsModel",
                                                        [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                            auto *model = new ApplicationsSettingsModel(engine);
                                                            model->componentComplete();
                                                            return model;
                                                        });
    // QML can use this type's values but cannot create one.
    qmlRegisterUncreatableType<SettingsControlError>(uri, 1, 0, "SettingsControlError", QString());
}

void KorvoSettingsPlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_UNUSED(uri)
    AppTranslator::installCatalogues(engine, QStringLiteral("settings"), SettingsPaths::translationsDirectory());
}
