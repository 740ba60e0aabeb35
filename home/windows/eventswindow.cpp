#include "eventswindow.h"

#include "apptranslator.h"
#include "homepaths.h"
#include "homewindow.h"
#include "shellwindow.h"

#include <QLocale>

EventsWindow::EventsWindow(QObject *parent)
    : StackableWindow(ShellWindow::create(QStringLiteral("Events"), QStringLiteral("events")), parent)
{
    m_window->setContextProperty(QStringLiteral("eventsWindowLoader"), this);
    ShellWindow::load(m_window, QStringLiteral("eventsview/EventsWindow.qml"),
                      "EventsWindow: Errors while loading EventsWindow.qml");
    m_window->showFullScreen();
}

void EventsWindow::loadTranslations(const QString &sourceName)
{
    // The name becomes part of a file name: it must not lead out of the translations directory.
    if (sourceName.contains(QLatin1Char('/')) || sourceName.contains(QLatin1String(".."))) {
        qWarning() << "EventsWindow: refusing translation source" << sourceName;
        return;
    }
    if (m_loadedSources.contains(sourceName))
        return;

    const QString fileName = QStringLiteral("quillet-korvo-home-") + sourceName;
    installCatalogue(QLocale::c(), fileName + QStringLiteral("_eng_en"), QString());
    installCatalogue(QLocale(), fileName, QStringLiteral("-"));
    // Remembered even when nothing was found, so a missing catalogue is not looked for again.
    m_loadedSources.insert(sourceName);
}

void EventsWindow::installCatalogue(const QLocale &locale, const QString &fileName, const QString &prefix)
{
    auto *translator = new AppTranslator(this);
    if (translator->loadCatalogue(locale, fileName, prefix, HomePaths::translationsDirectory()))
        translator->install();
    else
        delete translator;
}
