#ifndef VELMORATIMEZONEPLUGIN_H
#define VELMORATIMEZONEPLUGIN_H

#include <QQmlExtensionPlugin>

// The QML module of time-zone and country lists: TimezoneModel, CountryModel and
// TimezoneLocalizer, version 1.0.
class VelmoraTimezonePlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velmora.Timezone")

public:
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};

#endif
