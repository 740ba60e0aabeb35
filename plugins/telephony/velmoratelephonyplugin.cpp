#include "apptranslator.h"
#include "asyoutypeformatterwrapper.h"
#include "phonenumberutilwrapper.h"
#include "phonenumberwrapper.h"
#include "quilletpaths.h"
#include "simmanagertype.h"
#include "telephony.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>

class VelmoraTelephonyPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velmora.Telephony")

public:
    // May run on the QML type loader's thread: it only registers. The shared telephony state
    // is made on the GUI thread when the first Telephony singleton is created.
    void registerTypes(const char *uri) override
    {
        qmlRegisterSingletonType<Telephony>(uri, 1, 0, "Telephony",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new Telephony; });
        qmlRegisterUncreatableType<SimManagerType>(uri, 1, 0, "SimManagerType", QString());
        qmlRegisterSingletonType<PhoneNumberUtilWrapper>(
            uri, 1, 0, "PhoneNumberUtil", [](QQmlEngine *, QJSEngine *) -> QObject * { return new PhoneNumberUtilWrapper; });
        qmlRegisterType<PhoneNumberWrapper>(uri, 1, 0, "PhoneNumber");
        qmlRegisterType<AsYouTypeFormatterWrapper>(uri, 1, 0, "AsYouTypeFormatter");
    }

    void initializeEngine(QQmlEngine *engine, const char *) override
    {
        AppTranslator::installCatalogues(engine, QStringLiteral("velmora_components_telephony"),
                                         Quillet::translationsDirectory());
    }
};

#include "velmoratelephonyplugin.moc"
