#include "apptranslator.h"

#include <QCoreApplication>
#include <QLocale>

AppTranslator::AppTranslator(QObject *parent)
    : QTranslator(parent)
{
}

bool AppTranslator::loadCatalogue(const QLocale &locale, const QString &baseName, const QString &prefix,
                                  const QString &directory)
{
    return locale.language() == QLocale::C ? load(baseName, directory) : load(locale, baseName, prefix, directory);
}

void AppTranslator::install()
{
    QCoreApplication::installTranslator(this);
}

AppTranslator::~AppTranslator()
{
    QCoreApplication::removeTranslator(this);
}

void AppTranslator::installCatalogues(QObject *parent, const QString &baseName, const QString &directory)
{
    // The application searches translators in reverse order of installation, and ignores one
    // that is still empty when it is installed: load first.
    auto *engineeringEnglish = new AppTranslator(parent);
    engineeringEnglish->loadCatalogue(QLocale::c(), baseName + QLatin1String("_eng_en"), QString(), directory);
    engineeringEnglish->install();
    auto *localized = new AppTranslator(parent);
    localized->loadCatalogue(QLocale(), baseName, QStringLiteral("-"), directory);
    localized->install();
}
