#ifndef EVENTSWINDOW_H
#define EVENTSWINDOW_H

#include "stackablewindow.h"

#include <QSet>

// Owns the events view's window and loads the translations of its sources.
class EventsWindow : public StackableWindow
{
    Q_OBJECT
public:
    explicit EventsWindow(QObject *parent = nullptr);

    // Loads the catalogues "quillet-korvo-home-<sourceName>_eng_en" and the locale's
    // "quillet-korvo-home-<sourceName>", once per name. Names with "/" or ".." are refused.
    Q_INVOKABLE void loadTranslations(const QString &sourceName);

private:
    void installCatalogue(const QLocale &locale, const QString &fileName, const QString &prefix);

    QSet<QString> m_loadedSources;
};

#endif
