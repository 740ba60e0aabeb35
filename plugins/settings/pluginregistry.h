#ifndef PLUGINREGISTRY_H
#define PLUGINREGISTRY_H

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVarLengthArray>
#include <QVector>
#include <QVariantMap>

#include <sys/types.h>

class MGConfItem;
class QFileSystemWatcher;
class QTranslator;
class TreeItem;

// The settings tree that installed entry files describe. Each package installs one JSON file
// into the entries directory; the registry reads them in name order (a later file's entry
// replaces an earlier one at the same path), follows the directory with a debounced rescan,
// hides the entry paths the system masks and installs the catalogues the files name.
//
// Entry files are read as packages install them: links are followed and any owner and mode is
// taken. Only regular files of at most MaxFileSize bytes are read; anything else is skipped with a
// warning.
//
// When a file that defined a path goes, the path falls back to the latest remaining file that
// defines it; a masked path that still has children from other files stays as an empty
// placeholder.
class PluginRegistry : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // Reads `entriesDirectory` at once; catalogues come from `translationsDirectory`. Every
    // regular file there is read, links included; its ownership is the system's business.
    PluginRegistry(const QString &entriesDirectory, const QString &translationsDirectory,
                   QObject *parent = nullptr);
    ~PluginRegistry() override;

    // The process-wide registry over the installed entries, created on first use and never
    // destroyed.
    static PluginRegistry *instance();
    // Puts another registry in place of the process-wide one (tests); the caller keeps
    // ownership of it.
    static void setInstance(PluginRegistry *registry);

    TreeItem *root() const;
    // The item at `path` below the root, null when a component is missing; an empty path gives
    // the root.
    TreeItem *getItem(const QStringList &path) const;

    void addEntriesForFile(const QString &fileName);
    void removeEntriesForFile(const QString &fileName);
    void loadTranslationCatalog(const QString &catalog);

    // The delay between a change of the directory and its rescan; 2000 ms.
    int rescanInterval() const;
    void setRescanInterval(int milliseconds);

    // "a//b", "/a/b/" and "a/b" all give ["a", "b"].
    static QStringList splitPath(const QString &path);
    // Whether splitting and joining the path again gives it back unchanged.
    static bool isNormalPath(const QString &path);

signals:
    void contentChanged();

private slots:
    void monitoredDirectoryChanged();
    void maskedSettingsChanged();

private:
    struct Definition
    {
        QString key; // the path's components joined by "/"
        QJsonObject entry;
        int depth; // the number of components
    };
    // The files that define one path, in the order they were read; nearly always one.
    using Definers = QVarLengthArray<QString, 1>;

    bool readEntriesFile(const QString &fileName, QByteArray *content) const;
    void defineEntry(const QString &fileName, QVector<Definition> &definitions, const QString &key, int depth,
                     const QJsonObject &entry);
    void restoreOrRemove(const QString &fileName, const Definition &definition);
    void hideMaskedItem(const QString &key);
    void pruneEmptyPlaceholders(TreeItem *item);
    QString winningFile(const QString &key) const;
    QJsonObject latestDefinition(const QString &fileName, const QString &key) const;
    QStringList normalizedMasks() const;
    void logTree() const;

    const QString m_entriesDirectory;
    const QString m_translationsDirectory;

    QStringList m_knownFiles;
    QFileSystemWatcher *m_watcher;
    TreeItem *m_root;
    QHash<QString, QTranslator *> m_translators;
    MGConfItem *m_maskedSettingsItem;
    QStringList m_maskedSettings;
    // Masked entry path -> the files that define it, skipped while it is masked.
    QMultiHash<QString, QString> m_maskedEntries;
    // What each loaded file defines, and which loaded files define each path.
    QHash<QString, QVector<Definition>> m_fileDefinitions;
    QHash<QString, Definers> m_definers;
    // The order files joined the known files in: a later file wins a path.
    QHash<QString, quint64> m_fileRank;
    quint64 m_nextRank = 0;
    QTimer m_rescanTimer;
};

#endif
