/*
 * Builds the settings tree from the JSON entry files in one directory and keeps it current. A
 * directory change restarts a single-shot timer. The rescan drops files that vanished, reads new
 * .json files and ranks each by the order it joined. Each file's entries become definitions, and
 * each definition enters the tree unless a higher-ranked file owns that path. Two indexes must
 * stay in step: m_fileDefinitions (file to definitions) and m_definers (path to files). Removing a
 * file uses them to hand each of its paths to the best remaining file or to prune it. Masked paths
 * are recorded in m_maskedEntries instead of the tree, and a change of the mask list rereads only
 * the affected files.
 */
#include "pluginregistry.h"

#include "mgconfitem.h"
#include "settingslogging.h"
#include "settingspaths.h"
#include "treeitem.h"
#include "velmoraaccesscontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PluginRegistry *s_instance = nullptr;

// Catalogue names become file names in the translation directory: never paths.
bool isPlainCatalogName(const QString &name)
{
    // For example "foo_bar-1.2" passes, while "../x", "a/b" and ".hidden" fail.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return plain.match(name).hasMatch() && !name.startsWith(QLatin1Char('.'));
}

// Walks depth-first, one line per item, with depth counted from where the walk began.
void logItem(const TreeItem *item, int depth)
{
    qCInfo(lcSettings) << depth << "key:" << item->name() << "data:" << item->data();
    for (const TreeItem *child : item->children())
        logItem(child, depth + 1);
}

} // namespace

PluginRegistry::PluginRegistry(const QString &entriesDirectory, const QString &translationsDirectory,
                               QObject *parent)
    : QObject(parent)
    , m_entriesDirectory(entriesDirectory)
    , m_translationsDirectory(translationsDirectory)
    , m_watcher(new QFileSystemWatcher(this))
    , m_root(new TreeItem(QString(), QJsonObject(), QString(), nullptr))
    , m_maskedSettingsItem(new MGConfItem(QString::fromLatin1(SettingsPaths::MaskedSettingsKey), this))
{
    // Parented to the registry, so the whole tree goes with it.
    m_root->setParent(this);
    // The raw list is stored first because normalizedMasks reads m_maskedSettings; the next line
    // rewrites it in normal form.
    m_maskedSettings = m_maskedSettingsItem->value().toStringList();
    m_maskedSettings = normalizedMasks();
    connect(m_maskedSettingsItem, &MGConfItem::valueChanged, this, &PluginRegistry::maskedSettingsChanged);

    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(2000);
    connect(&m_rescanTimer, &QTimer::timeout, this, &PluginRegistry::monitoredDirectoryChanged);

    // When the directory does not exist, no watch is set and the scan below lists nothing.
    if (QFileInfo(m_entriesDirectory).isDir())
        m_watcher->addPath(m_entriesDirectory);
    // Every directory change restarts the single-shot timer, so a burst of installs within the
    // interval gives one rescan.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_rescanTimer, QOverload<>::of(&QTimer::start));
    // The first scan runs at once, so the tree is filled when the constructor returns.
    monitoredDirectoryChanged();
}

PluginRegistry::~PluginRegistry()
{
    // Clears the global only when it points here, so a registry put in place through setInstance
    // stays.
    if (s_instance == this)
        s_instance = nullptr;
}

PluginRegistry *PluginRegistry::instance()
{
    if (!s_instance)
        s_instance = new PluginRegistry(SettingsPaths::entriesDirectory(), SettingsPaths::translationsDirectory());
    return s_instance;
}

void PluginRegistry::setInstance(PluginRegistry *registry)
{
    s_instance = registry;
}

TreeItem *PluginRegistry::root() const
{
    return m_root;
}

TreeItem *PluginRegistry::getItem(const QStringList &path) const
{
    // Child names are gathered only when info logging is on, so a lookup costs nothing extra
    // otherwise.
    if (lcSettings().isInfoEnabled()) {
        QStringList childNames;
        for (const TreeItem *child : m_root->children())
            childNames.append(child->name());
        qCInfo(lcSettings) << "lookup item path:" << path << "child keys:" << childNames;
    }
    return m_root->find(path);
}

int PluginRegistry::rescanInterval() const
{
    return m_rescanTimer.interval();
}

void PluginRegistry::setRescanInterval(int milliseconds)
{
    m_rescanTimer.setInterval(milliseconds);
}

QStringList PluginRegistry::splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool PluginRegistry::isNormalPath(const QString &path)
{
    return !path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/'))
        && !path.contains(QLatin1String("//"));
}

void PluginRegistry::monitoredDirectoryChanged()
{
    const QStringList listed = QDir(m_entriesDirectory).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    const QSet<QString> listedSet(listed.cbegin(), listed.cend());
    bool changed = false;

    // Iterates over a copy because m_knownFiles shrinks in the loop. A vanished file also loses
    // its rank, so if it returns it ranks as the newest file.
    const QStringList known = m_knownFiles;
    for (const QString &name : known) {
        if (listedSet.contains(name))
            continue;
        removeEntriesForFile(name);
        m_knownFiles.removeOne(name);
        m_fileRank.remove(name);
        changed = true;
    }

    const QSet<QString> knownSet(m_knownFiles.cbegin(), m_knownFiles.cend());
    for (const QString &name : listed) {
        // Only unseen .json names are read. For example, with a.json and b.json at ranks 0 and 1,
        // a newly installed 0.json gets rank 2 and wins any path it shares with them.
        if (!name.endsWith(QLatin1String(".json")) || knownSet.contains(name))
            continue;
        m_knownFiles.append(name);
        m_fileRank.insert(name, m_nextRank++);
        addEntriesForFile(name);
        changed = true;
    }

    // Listeners hear only of files that came or went.
    if (changed)
        emit contentChanged();
    if (lcSettings().isInfoEnabled())
        logTree();
}

bool PluginRegistry::readEntriesFile(const QString &fileName, QByteArray *content) const
{
    const QByteArray path = QFile::encodeName(m_entriesDirectory + QLatin1Char('/') + fileName);
    // Links are followed, as packages install entry files; a FIFO must not block the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        qCWarning(lcSettings) << "Can't read entries file" << fileName;
        return false;
    }
    // Closes the descriptor on every return below.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    // The checks use the opened descriptor, so they apply to the file actually read, which is the
    // target when the name is a link.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        qCWarning(lcSettings) << "Skipping entries file that is not a regular file:" << fileName;
        return false;
    }
    if (status.st_size > MaxFileSize) {
        qCWarning(lcSettings) << "Skipping entries file larger than" << MaxFileSize << "bytes:" << fileName;
        return false;
    }
    // Straight into one buffer of the file's size: a QFile would allocate a read buffer of its
    // own for every file and copy through it, which costs more than the parse. One byte more
    // than fstat() gave shows a file that grew since; it is refused like a large one.
    const qint64 wanted = status.st_size + 1;
    // For example, if fstat reports 100 bytes, up to 101 are read. Getting 101 refuses the file;
    // getting 80 cuts the buffer to 80.
    content->resize(int(wanted));
    qint64 total = 0;
    while (total < wanted) {
        const ssize_t got = ::read(fd, content->data() + total, size_t(wanted - total));
        // A read interrupted by a signal is retried; a zero read ends the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            content->clear();
            qCWarning(lcSettings) << "Can't read entries file" << fileName;
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    content->resize(int(total));
    if (total > status.st_size) {
        qCWarning(lcSettings) << "Skipping entries file larger than" << MaxFileSize << "bytes:" << fileName;
        return false;
    }
    return true;
}

void PluginRegistry::addEntriesForFile(const QString &fileName)
{
    qCInfo(lcSettings) << Q_FUNC_INFO << "parsing" << fileName;
    QByteArray content;
    if (!readEntriesFile(fileName, &content))
        return;

    // Null covers both malformed JSON and an empty file; a top-level array parses but is refused
    // next.
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (document.isNull()) {
        qCWarning(lcSettings) << "Can't parse JSON file or file is empty:" << fileName;
        return;
    }
    if (!document.isObject()) {
        qCWarning(lcSettings) << "Registration file is in wrong format" << fileName;
        return;
    }
    const QJsonObject object = document.object();

    const QString group = object.value(QLatin1String("required_group")).toString();
    // A file limited to a group is skipped whole, catalogues included, when the effective user is
    // not a member.
    if (!group.isEmpty() && !velmora_access_control_hasgroup(geteuid(), group.toLocal8Bit().constData())) {
        qCDebug(lcSettings) << "user" << geteuid() << "does not belong to group" << group;
        return;
    }

    // An absent catalogue key gives an empty name, which loadTranslationCatalog ignores.
    loadTranslationCatalog(object.value(QLatin1String("translation_catalog")).toString());
    loadTranslationCatalog(object.value(QLatin1String("complementary_translation_catalog")).toString());

    // A file passed to this method directly, not found by a scan, gets its rank here.
    if (!m_fileRank.contains(fileName))
        m_fileRank.insert(fileName, m_nextRank++);

    const QJsonArray entries = object.value(QLatin1String("entries")).toArray();
    // operator[] creates the list if absent; it is dropped again below if it stays empty.
    QVector<Definition> &definitions = m_fileDefinitions[fileName];
    definitions.reserve(definitions.size() + entries.size());
    for (const QJsonValue &entry : entries) {
        const QJsonObject data = entry.toObject();
        const QJsonValue pathValue = data.value(QLatin1String("path"));
        if (pathValue.isUndefined()) {
            qCWarning(lcSettings) << "Mandatory field \"path\" missing in entry on file" << fileName;
            continue;
        }
        // A path that is not a JSON string is taken in its variant's string form rather than
        // skipped.
        const QString spelling = pathValue.isString() ? pathValue.toString() : pathValue.toVariant().toString();
        // Paths are nearly always spelled plainly; only others are split and joined again.
        const bool normal = isNormalPath(spelling);
        const QString key = normal ? spelling : splitPath(spelling).join(QLatin1Char('/'));
        // For example "a/b/c" has two slashes and depth 3; a path of only slashes gives an empty
        // key and depth 0.
        const int depth = key.isEmpty() ? 0 : key.count(QLatin1Char('/')) + 1;
        // The file is recorded once per masked path, so lifting the mask knows what to reread; any
        // item already at the path is emptied.
        if (m_maskedSettings.contains(key)) {
            if (!m_maskedEntries.contains(key, fileName))
                m_maskedEntries.insert(key, fileName);
            hideMaskedItem(key);
            continue;
        }
        defineEntry(fileName, definitions, key, depth, data);
    }
    // A file left with no definitions keeps no record here, but keeps its rank.
    if (definitions.isEmpty())
        m_fileDefinitions.remove(fileName);
}

void PluginRegistry::defineEntry(const QString &fileName, QVector<Definition> &definitions, const QString &key,
                                 int depth, const QJsonObject &data)
{
    // Losing definitions are kept too, so they can take the path over if the winner goes.
    definitions.append({ key, data, depth });
    // For example, if b.json (rank 3) owns "x" and a.json (rank 0) is read again, the definers
    // become [b.json, a.json], winningFile gives b.json, and the tree keeps b's data.
    Definers &definers = m_definers[key];
    if (!definers.contains(fileName))
        definers.append(fileName);
    // A file read again (after a mask change) does not take a path from a later file.
    if (definers.size() == 1 || winningFile(key) == fileName)
        m_root->insertPath(key, data, fileName);
}

QString PluginRegistry::winningFile(const QString &key) const
{
    // The highest rank wins, and a tie goes to the file listed later. With no definers the result
    // is an empty name, which callers take as no fallback.
    QString winner;
    quint64 best = 0;
    for (const QString &file : m_definers.value(key)) {
        const quint64 rank = m_fileRank.value(file);
        if (winner.isEmpty() || rank >= best) {
            winner = file;
            best = rank;
        }
    }
    return winner;
}

QJsonObject PluginRegistry::latestDefinition(const QString &fileName, const QString &key) const
{
    // Searched from the end, so a path listed twice in one file gives its last definition; no
    // match gives an empty object.
    const QVector<Definition> definitions = m_fileDefinitions.value(fileName);
    for (auto it = definitions.crbegin(); it != definitions.crend(); ++it) {
        if (it->key == key)
            return it->entry;
    }
    return QJsonObject();
}

void PluginRegistry::removeEntriesForFile(const QString &fileName)
{
    for (auto it = m_maskedEntries.begin(); it != m_maskedEntries.end();) {
        if (it.value() == fileName)
            it = m_maskedEntries.erase(it);
        else
            ++it;
    }

    // take() drops the file from m_fileDefinitions, and the loop drops it from each path's
    // definers before touching the tree, so fallback and pruning no longer see it.
    QVector<Definition> definitions = m_fileDefinitions.take(fileName);
    // Deepest first, so that a parent from this file is looked at after its children.
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](const Definition &a, const Definition &b) { return a.depth > b.depth; });
    // For example, with a file defining "a" and "a/b", "a/b" is removed first, so "a" then has no
    // children left unless another file added some.
    for (const Definition &definition : qAsConst(definitions)) {
        const auto found = m_definers.find(definition.key);
        if (found != m_definers.end()) {
            Definers &definers = *found;
            definers.erase(std::remove(definers.begin(), definers.end(), fileName), definers.end());
            // A path nobody defines is erased, so a later lookup gives an empty list.
            if (definers.isEmpty())
                m_definers.erase(found);
        }
        restoreOrRemove(fileName, definition);
    }
}

void PluginRegistry::restoreOrRemove(const QString &fileName, const Definition &definition)
{
    TreeItem *item = m_root->findPath(definition.key);
    // The item is left alone when it is absent, is the root, or shows another file's data, such as
    // a higher-ranked winner or an emptied masked item.
    if (!item || item == m_root || item->fromFile() != fileName)
        return;
    const QString fallback = winningFile(definition.key);
    // The best remaining definer takes over with its last definition for the path.
    if (!fallback.isEmpty()) {
        item->setEntry(latestDefinition(fallback, definition.key), fallback);
        return;
    }
    if (item->hasChildren())
        return; // children from other files keep it, with the data it had
    TreeItem *parent = item->parentItem();
    // After the item goes, its parent is pruned upward while it is an empty placeholder.
    parent->removeChild(item);
    pruneEmptyPlaceholders(parent);
}

void PluginRegistry::hideMaskedItem(const QString &key)
{
    // A masked path not yet in the tree needs nothing more, since it is never defined.
    TreeItem *item = m_root->findPath(key);
    if (!item || item == m_root)
        return;
    // Kept alive by children from other files, it shows nothing of its own.
    item->setEntry(QJsonObject(), QString());
    pruneEmptyPlaceholders(item);
}

void PluginRegistry::pruneEmptyPlaceholders(TreeItem *item)
{
    // A placeholder, or an item kept for children whose own file has gone since.
    const auto orphaned = [this](const TreeItem *item) {
        const QString file = item->fromFile();
        return file.isEmpty() || !m_definers.value(item->location().join(QLatin1Char('/'))).contains(file);
    };
    // Stops at the root, at an item with children, or at one whose file still defines its path.
    // For example, removing "a/b/c" can take the placeholders "a/b" and then "a" with it.
    while (item && item != m_root && !item->hasChildren() && orphaned(item)) {
        TreeItem *parent = item->parentItem();
        parent->removeChild(item);
        item = parent;
    }
}

QStringList PluginRegistry::normalizedMasks() const
{
    QStringList masks;
    // For example ["/a/b", "a//b", "/"] gives ["a/b"].
    for (const QString &path : m_maskedSettings) {
        const QString key = splitPath(path).join(QLatin1Char('/'));
        if (!key.isEmpty() && !masks.contains(key))
            masks.append(key);
    }
    return masks;
}

void PluginRegistry::maskedSettingsChanged()
{
    const QStringList previous = m_maskedSettings;
    m_maskedSettings = m_maskedSettingsItem->value().toStringList();
    m_maskedSettings = normalizedMasks();

    // Collects the files to reread: those skipped under a mask now lifted, and for each new mask,
    // its definers and the file of the item shown there.
    QStringList files;
    const auto collect = [&files](const QString &file) {
        if (!file.isEmpty() && !files.contains(file))
            files.append(file);
    };
    for (auto it = m_maskedEntries.cbegin(); it != m_maskedEntries.cend(); ++it) {
        if (!m_maskedSettings.contains(it.key()))
            collect(it.value());
    }
    for (const QString &key : qAsConst(m_maskedSettings)) {
        if (previous.contains(key))
            continue;
        for (const QString &file : m_definers.value(key))
            collect(file);
        if (const TreeItem *item = getItem(splitPath(key)))
            collect(item->fromFile());
    }
    // If no file is affected, nothing is reread and no signal is sent.
    if (files.isEmpty())
        return;

    // Reloaded in the order they were first read, so that the later file still wins.
    std::sort(files.begin(), files.end(),
              [this](const QString &a, const QString &b) { return m_fileRank.value(a) < m_fileRank.value(b); });
    for (const QString &file : qAsConst(files)) {
        // Removal keeps the file's rank, so the reread file keeps its place; new masks now keep
        // its entries out, and lifted ones let them in.
        removeEntriesForFile(file);
        addEntriesForFile(file);
    }
    emit contentChanged();
}

void PluginRegistry::loadTranslationCatalog(const QString &catalog)
{
    if (catalog.isEmpty())
        return;
    if (!isPlainCatalogName(catalog)) {
        qCWarning(lcSettings) << "Ignoring translation catalogue that is not a plain file name:" << catalog;
        return;
    }
    // Each catalogue gets two translators: the plain "_eng_en" file and one for the current
    // locale, for example "foo-fi_FI" for catalogue "foo". Both are cached by name, so a catalogue
    // named by many files is installed once.
    const QString engineeringEnglish = catalog + QLatin1String("_eng_en");
    if (!m_translators.contains(engineeringEnglish)) {
        auto *translator = new QTranslator(this);
        translator->load(engineeringEnglish, m_translationsDirectory);
        // Qt consults installed translators newest first, so the locale translator added below
        // takes precedence.
        QCoreApplication::installTranslator(translator);
        m_translators.insert(engineeringEnglish, translator);
    }
    if (!m_translators.contains(catalog)) {
        auto *translator = new QTranslator(this);
        translator->load(QLocale(), catalog, QStringLiteral("-"), m_translationsDirectory);
        QCoreApplication::installTranslator(translator);
        m_translators.insert(catalog, translator);
    }
}

void PluginRegistry::logTree() const
{
    // The walk starts at depth 0 with the root, whose name is empty.
    logItem(m_root, 0);
}
