/*
 * Resolves a URL to the desktop entries that can open it and launches the chosen one. locations()
 * holds the search paths, filled lazily from QStandardPaths unless setLocations() ran first.
 * actionsForUrl() takes the URL's MIME type and its ancestors and merges mimeapps.list
 * associations with the entries' MimeType lists into one ordered list without duplicates.
 * trigger() turns the entry's Exec into a program and arguments with DesktopExec and hands them to
 * ApplicationSpawner.
 */
#include "contentaction.h"

#include "applicationspawner.h"
#include "desktopexec.h"
#include "mdesktopentry.h"
#include "mimeappslist.h"

#include <QDir>
#include <QMap>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace ContentAction {

namespace {

struct Locations
{
    // The flag lets setLocations() before first use keep the defaults from replacing its paths.
    bool set = false;
    QStringList applicationDirectories;
    QStringList mimeAppsLists;
};

Locations &locations()
{
    static Locations stored;
    if (!stored.set) {
        stored.applicationDirectories = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        // Config directories come before application directories, so their mimeapps.list files
        // rank higher; MimeAppsList keeps the ids of earlier files first.
        for (const QString &directory : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
            stored.mimeAppsLists.append(directory + QStringLiteral("/mimeapps.list"));
        for (const QString &directory : qAsConst(stored.applicationDirectories))
            stored.mimeAppsLists.append(directory + QStringLiteral("/mimeapps.list"));
        stored.set = true;
    }
    return stored;
}

// The type itself, then the types it inherits.
QStringList typeAndAncestors(const QString &mimeType)
{
    QStringList types { mimeType };
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid())
        types += type.allAncestors();
    return types;
}

// Desktop id → entry, the first directory winning; entries that cannot be launched are left out.
QMap<QString, MDesktopEntry> applications()
{
    QMap<QString, MDesktopEntry> entries;
    for (const QString &directory : qAsConst(locations().applicationDirectories)) {
        const QFileInfoList files = QDir(directory).entryInfoList({ QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable);
        for (const QFileInfo &file : files) {
            // Ids are bare file names from a non-recursive listing.
            if (entries.contains(file.fileName()))
                continue;
            MDesktopEntry entry(file.absoluteFilePath());
            // A rejected entry is not inserted, so a file of the same name in a later directory
            // can still be used.
            if (!entry.isValid() || entry.type() != QLatin1String("Application") || entry.hidden() || entry.exec().isEmpty())
                continue;
            entries.insert(file.fileName(), entry);
        }
    }
    return entries;
}

bool listsAny(const MDesktopEntry &entry, const QStringList &types)
{
    for (const QString &type : entry.mimeType()) {
        if (types.contains(type))
            return true;
    }
    return false;
}

} // namespace

class ActionBuilder
{
public:
    // Friendship with Action lets this fill Action's private fields.
    static Action build(const QString &id, const MDesktopEntry &entry, const QUrl &url)
    {
        Action action;
        action.m_name = id;
        action.m_localizedName = entry.name();
        action.m_icon = entry.icon();
        action.m_exec = entry.exec();
        action.m_url = url;
        return action;
    }
};

Action::Action() = default;

bool Action::isValid() const
{
    return !m_name.isEmpty();
}

QString Action::name() const
{
    return m_name;
}

QString Action::localizedName() const
{
    return m_localizedName;
}

QString Action::icon() const
{
    return m_icon;
}

QUrl Action::url() const
{
    return m_url;
}

void Action::trigger() const
{
    if (!isValid())
        return;
    // An empty list means a malformed Exec, and nothing is started.
    QStringList command = DesktopExec::commandLine(m_exec, m_url);
    if (command.isEmpty())
        return;
    const QString program = command.takeFirst();
    ApplicationSpawner::startDetached(program, command);
}

QString Action::mimeTypeForUrl(const QUrl &url)
{
    if (url.isLocalFile())
        return QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    // For example "mailto:a@b" gives "x-scheme-handler/mailto".
    return QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
}

QList<Action> Action::actionsForUrl(const QUrl &url)
{
    // A URL without a scheme has no handlers.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    const QString mimeType = mimeTypeForUrl(url);
    const QStringList types = typeAndAncestors(mimeType);
    const MimeAppsList associations(locations().mimeAppsLists);
    const QMap<QString, MDesktopEntry> entries = applications();

    QStringList removed;
    QStringList ordered;
    // Order for text/markdown with ancestor text/plain: defaults of markdown, defaults of plain,
    // added of markdown, added of plain, then every entry listing either type, in id order because
    // QMap sorts its keys.
    for (const QString &type : types) {
        removed += associations.removed(type);
        ordered += associations.defaults(type);
    }
    for (const QString &type : types)
        ordered += associations.added(type);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (listsAny(it.value(), types))
            ordered.append(it.key());
    }

    QList<Action> actions;
    QStringList seen;
    for (const QString &id : qAsConst(ordered)) {
        // Removal applies even to defaults. Ids without a usable entry are skipped, and the first
        // occurrence of an id fixes its position.
        if (seen.contains(id) || removed.contains(id) || !entries.contains(id))
            continue;
        seen.append(id);
        actions.append(ActionBuilder::build(id, *entries.constFind(id), url));
    }
    return actions;
}

Action Action::defaultActionForUrl(const QUrl &url)
{
    const QList<Action> actions = actionsForUrl(url);
    // This is the first default when any is listed, else the first added association, else the
    // alphabetically first matching entry.
    return actions.isEmpty() ? Action() : actions.first();
}

void Action::setLocations(const QStringList &applicationDirectories, const QStringList &mimeAppsLists)
{
    Locations &stored = locations();
    stored.applicationDirectories = applicationDirectories;
    stored.mimeAppsLists = mimeAppsLists;
    // Marking the locations set keeps a later locations() from overwriting them with the defaults.
    stored.set = true;
}

bool Action::operator==(const Action &other) const
{
    // Name, display text, icon and Exec are ignored; the entry id and URL decide equality.
    return m_name == other.m_name && m_url == other.m_url;
}

} // namespace ContentAction
