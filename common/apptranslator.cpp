#include "apptranslator.h"

#include <QCoreApplication>
#include <QLocale>

AppTranslator::AppTranslator(QObject *parent)
    : QTranslator(parent)
{
}

bool AppTranslator::loadAndInstall(const QLocale &locale, const QString &baseName, const QString &prefix,
                                   const QString &directory)
{
    // The application ignores a translator that is empty when it is installed, so load first.
    const bool loaded = locale.language() == QLocale::C ? load(baseName, directory)
                                                        : load(locale, baseName, prefix, directory);
    QCoreApplication::installTranslator(this);
    return loaded;
}

AppTranslator::~AppTranslator()
{
    QCoreApplication::removeTranslator(this);
}

void AppTranslator::installCatalogues(QObject *parent, const QString &baseName, const QString &directory)
{
    // The application searches translators in reverse order of installation.
    (new AppTranslator(parent))->loadAndInstall(QLocale::c(), baseName + QLatin1String("_eng_en"), QString(), directory);
    (new AppTranslator(parent))->loadAndInstall(QLocale(), baseName, QStringLiteral("-"), directory);
}
