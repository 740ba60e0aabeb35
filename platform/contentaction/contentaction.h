#ifndef CONTENTACTION_H
#define CONTENTACTION_H

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

// Content actions: the applications that can open a URL. A local file's type comes from the
// freedesktop MIME database (QMimeDatabase), another URL's from its scheme
// ("x-scheme-handler/<scheme>"). Handlers are the desktop entries in the applications
// directories whose MimeType= key lists that type (or a type it inherits), with the
// associations that mimeapps.list adds or removes; its [Default Applications] names the default.
// Triggering an action starts the entry's Exec program directly (no shell) with the URL as one
// argument.
namespace ContentAction {

class ActionBuilder;

class Action
{
public:
    Action(); // invalid

    bool isValid() const;
    // The desktop entry's id, e.g. "viewer.desktop".
    QString name() const;
    QString localizedName() const;
    QString icon() const;
    QUrl url() const;

    // Starts the handler for the URL; nothing for an invalid action.
    void trigger() const;

    // Every handler for `url`, the default first; empty when none.
    static QList<Action> actionsForUrl(const QUrl &url);
    // The handler mimeapps.list names, else the first one; invalid when none.
    static Action defaultActionForUrl(const QUrl &url);
    // The MIME type a lookup uses for `url`.
    static QString mimeTypeForUrl(const QUrl &url);

    // Where entries and mimeapps.list files are looked for; tests set scratch locations. By
    // default the XDG applications directories and mimeapps.list files, most important first.
    static void setLocations(const QStringList &applicationDirectories, const QStringList &mimeAppsLists);

    bool operator==(const Action &other) const;

private:
    friend class ActionBuilder;

    QString m_name;
    QString m_localizedName;
    QString m_icon;
    QString m_exec;
    QUrl m_url;
};

} // namespace ContentAction

Q_DECLARE_METATYPE(ContentAction::Action)

#endif
