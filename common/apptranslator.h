#ifndef APPTRANSLATOR_H
#define APPTRANSLATOR_H

#include <QTranslator>

class QLocale;

// A translator that removes itself from the application when it is destroyed, so its lifetime
// (usually a QML engine's) bounds its use.
class AppTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit AppTranslator(QObject *parent = nullptr);
    ~AppTranslator() override;

    // Loads "<baseName><prefix><locale>" from `directory` (just `baseName` for the C locale).
    // Returns whether a catalogue was found.
    bool loadCatalogue(const QLocale &locale, const QString &baseName, const QString &prefix,
                       const QString &directory);
    void install();

    // Every program and plug-in loads two catalogues of `baseName` from `directory`: the
    // engineering-English "<baseName>_eng_en", then the system locale's ("<baseName>-<locale>"),
    // installed after it so that it is searched first. Both translators are children of `parent`.
    static void installCatalogues(QObject *parent, const QString &baseName, const QString &directory);
};

#endif
