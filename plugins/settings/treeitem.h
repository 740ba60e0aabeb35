#ifndef TREEITEM_H
#define TREEITEM_H

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// One node of the settings tree: an entry from an entry file (its JSON object plus "from_file"),
// or an empty placeholder that only holds children. Children are owned and deleted with their
// parent; the root has no name and no parent.
//
// The entry is kept as parsed and turned into a QVariantMap only when data() is asked for: a
// scan of every installed file converts nothing, and the properties read single keys.
class TreeItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString shortTitle READ shortTitle CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)

public:
    using LessThan = std::function<bool(const TreeItem *, const TreeItem *)>;
    using Filter = std::function<bool(const TreeItem *)>;

    explicit TreeItem(const QString &name = QString(), const QJsonObject &entry = QJsonObject(),
                      const QString &fromFile = QString(), TreeItem *parent = nullptr);
    ~TreeItem() override;

    QString name() const;
    // data "type"; "section" when absent or null.
    QString type() const;
    // The translated title, else data "title", else "!!" and the name.
    QString title() const;
    // The translated short title, else data "title_short"; may be empty.
    QString shortTitle() const;
    QString icon() const;

    Q_INVOKABLE QVariantMap data() const;
    // One key of the data; `defaultValue` when absent.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // The entry as its file gave it, and the file (data "from_file"; empty for a placeholder).
    QJsonObject entry() const;
    QString fromFile() const;
    void setEntry(const QJsonObject &entry, const QString &fromFile);

    TreeItem *parentItem() const;
    TreeItem *child(const QString &name) const;
    QList<TreeItem *> children() const;
    bool hasChildren() const;

    // Number of descendants exactly `depth` levels below (0 gives 0).
    Q_INVOKABLE int count(int depth = 1) const;
    // Names from below `top` down to this item; the root's name is never included. Without
    // top, the full path from the root.
    Q_INVOKABLE QStringList location(const TreeItem *top = nullptr) const;

    // The item at `path` below this one, null when a component is missing; an empty path gives
    // this item.
    TreeItem *find(const QStringList &path);
    // The same for a path given as one string, "/" between components (empty ones skipped).
    TreeItem *findPath(const QString &path);

    // Stores `entry` at `path` ("/" between components, empty ones skipped) below this item: an
    // existing item takes the entry and keeps its children; missing intermediate items are
    // created as empty placeholders. Only the names of new items are copied out of the path.
    // Returns the item.
    TreeItem *insertPath(const QString &path, const QJsonObject &entry, const QString &fromFile);
    // Takes the child out of this item and deletes it with its descendants.
    void removeChild(TreeItem *child);

    // Descendants down to `depth` levels, depth first with parents before their descendants;
    // siblings in `lessThan` order, only those `accept` lets through (null: all).
    QList<TreeItem *> getSubitems(const LessThan &lessThan, const Filter &accept, int depth) const;
    QList<TreeItem *> getSubitems(const LessThan &lessThan, int depth) const;

private:
    // The child named by path[start, end), found without copying the name.
    TreeItem *childAt(const QString &path, int start, int end) const;

    QString m_name;
    QHash<QString, TreeItem *> m_children;
    QJsonObject m_entry;
    QString m_fromFile;
    TreeItem *m_parent;
};

#endif
