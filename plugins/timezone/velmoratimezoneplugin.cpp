/*
 * Registers the time-zone model, the country model and the localiser under the plugin's uri at
 * version 1.0. When the engine is initialised, it also installs the time-zone translation
 * catalogues from the application's translations directory.
 */
#include "velmoratimezoneplugin.h"

#include "apptranslator.h"
#include "korvocountrymodel.h"
#include "korvotimezonelocalizer.h"
#include "korvotimezonemodel.h"
#include "quilletpaths.h"

#include <QQmlEngine>
#include <qqml.h>

void VelmoraTimezonePlugin::registerTypes(const char *uri)
{
    qmlRegisterType<KorvoTimezoneModel>(uri, 1, 0, "TimezoneModel");
    qmlRegisterType<KorvoCountryModel>(uri, 1, 0, "CountryModel");
    qmlRegisterType<KorvoTimezoneLocalizer>(uri, 1, 0, "TimezoneLocalizer");
}

void VelmoraTimezonePlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_UNUSED(uri)
    // Before any type is created: the zones' localised names are worked out once per process.
    AppTranslator::installCatalogues(engine, QStringLiteral("velmora_components_timezone_qt5"),
                                     Quillet::translationsDirectory());
}
