#ifndef KORVOSETTINGSPLUGIN_H
#define KORVOSETTINGSPLUGIN_H

#include <QQmlExtensionPlugin>

// The settings framework's QML module: SettingsModel, FavoritesModel, ApplicationSettingsModel,
// the ApplicationsModel singleton and SettingsControlError, version 1.0.
class KorvoSettingsPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.korvo.settings")

public:
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};

#endif
