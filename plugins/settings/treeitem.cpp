/*
 * Implements the settings tree nodes. Each node keeps its parsed JSON entry, answers properties by
 * reading single keys with defaults for absent ones, and owns its children in a hash keyed by
 * name. Paths come either as string lists walked by find() or as slash-separated strings walked by
 * findPath() and insertPath(), which look up each component in place through childAt().
 * getSubitems() flattens a subtree for models, sorting each group of siblings before descending
 * into it.
 */
#include "treeitem.h"

#include <algorithm>
#include <utility>

namespace {

// A key's value as text, as QVariant::toString gives it.
QString textOf(const QJsonValue &value)
{
    // Non-string values go through QVariant, so the number 3 reads as "3" and a missing key as an
    // empty string.
    return value.isString() ? value.toString() : value.toVariant().toString();
}

QString translated(const QString &id, const QString &fallback)
{
    if (!id.isEmpty()) {
        const QByteArray key = id.toUtf8();
        const QString text = qtTrId(key.constData());
        // qtTrId returns the id itself when no catalogue has it, so equal text means untranslated.
        if (text != id)
            return text;
    }
    return fallback;
}

} // namespace

TreeItem::TreeItem(const QString &name, const QJsonObject &entry, const QString &fromFile, TreeItem *parent)
    : QObject(parent)
    , m_name(name)
    , m_entry(entry)
    , m_fromFile(fromFile)
    , m_parent(parent)
{
}

TreeItem::~TreeItem()
{
    // Children go while this item is still whole: models that hold them may read their parent
    // when they learn of it.
    const QHash<QString, TreeItem *> children = std::exchange(m_children, {});
    qDeleteAll(children);
}

QString TreeItem::name() const
{
    return m_name;
}

QString TreeItem::type() const
{
    const QJsonValue type = m_entry.value(QLatin1String("type"));
    // A null "type" counts as absent; any other value, even a number, is read as text.
    return type.isNull() || type.isUndefined() ? QStringLiteral("section") : textOf(type);
}

QString TreeItem::title() const
{
    const QString title = translated(textOf(m_entry.value(QLatin1String("translation_id"))),
                                     textOf(m_entry.value(QLatin1String("title"))));
    return title.isEmpty() ? QStringLiteral("!!") + m_name : title;
}

QString TreeItem::shortTitle() const
{
    return translated(textOf(m_entry.value(QLatin1String("translation_id_short"))),
                      textOf(m_entry.value(QLatin1String("title_short"))));
}

QString TreeItem::icon() const
{
    return textOf(m_entry.value(QLatin1String("icon")));
}

QVariantMap TreeItem::data() const
{
    QVariantMap data = m_entry.toVariantMap();
    // A placeholder has no file and so gets no "from_file" key.
    if (!m_fromFile.isEmpty())
        data.insert(QStringLiteral("from_file"), m_fromFile);
    return data;
}

QVariant TreeItem::value(const QString &key, const QVariant &defaultValue) const
{
    if (key == QLatin1String("from_file") && !m_fromFile.isEmpty())
        return m_fromFile;
    const QJsonValue value = m_entry.value(key);
    return value.isUndefined() ? defaultValue : value.toVariant();
}

QJsonObject TreeItem::entry() const
{
    return m_entry;
}

void TreeItem::setEntry(const QJsonObject &entry, const QString &fromFile)
{
    m_entry = entry;
    m_fromFile = fromFile;
}

QString TreeItem::fromFile() const
{
    return m_fromFile;
}

TreeItem *TreeItem::parentItem() const
{
    return m_parent;
}

TreeItem *TreeItem::child(const QString &name) const
{
    return m_children.value(name);
}

QList<TreeItem *> TreeItem::children() const
{
    return m_children.values();
}

bool TreeItem::hasChildren() const
{
    return !m_children.isEmpty();
}

int TreeItem::count(int depth) const
{
    if (depth <= 0)
        return 0;
    if (depth == 1)
        return m_children.size();
    int total = 0;
    for (const TreeItem *child : m_children)
        total += child->count(depth - 1);
    return total;
}

QStringList TreeItem::location(const TreeItem *top) const
{
    QStringList names;
    // Stops just below top, or at the root, whose name is skipped because it has no parent. For
    // root/a/b, the location of b is [a, b], and relative to a it is [b].
    for (const TreeItem *item = this; item && item != top && item->m_parent; item = item->m_parent)
        names.prepend(item->m_name);
    return names;
}

TreeItem *TreeItem::find(const QStringList &path)
{
    TreeItem *item = this;
    for (const QString &component : path) {
        item = item->m_children.value(component);
        if (!item)
            return nullptr;
    }
    return item;
}

TreeItem *TreeItem::childAt(const QString &path, int start, int end) const
{
    // A view of the name in place, only looked up: nothing is copied.
    return m_children.value(QString::fromRawData(path.constData() + start, end - start));
}

TreeItem *TreeItem::findPath(const QString &path)
{
    TreeItem *item = this;
    for (int start = 0; start < path.size();) {
        int end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        // Empty components are skipped: "a//b" looks up a, then b, and an empty or all-slash path
        // returns this item.
        if (end > start) {
            item = item->childAt(path, start, end);
            if (!item)
                return nullptr;
        }
        start = end + 1;
    }
    return item;
}

TreeItem *TreeItem::insertPath(const QString &path, const QJsonObject &entry, const QString &fromFile)
{
    TreeItem *item = this;
    for (int start = 0; start < path.size();) {
        int end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        if (end == start) {
            ++start;
            continue;
        }
        TreeItem *next = item->childAt(path, start, end);
        if (!next) {
            const QString name = path.mid(start, end - start);
            // The last component when only separators follow.
            int rest = end;
            // Trailing slashes add no level: in "a/b/" the component b is still the last one.
            while (rest < path.size() && path.at(rest) == QLatin1Char('/'))
                ++rest;
            if (rest == path.size()) {
                // A new final item takes the entry at once and returns; the assignment below is
                // only for an item that already existed.
                next = new TreeItem(name, entry, fromFile, item);
                item->m_children.insert(name, next);
                return next;
            }
            next = new TreeItem(name, QJsonObject(), QString(), item);
            item->m_children.insert(name, next);
        }
        item = next;
        start = end + 1;
    }
    // Reached for an existing item or for an empty path; the item keeps its children.
    item->m_entry = entry;
    item->m_fromFile = fromFile;
    return item;
}

void TreeItem::removeChild(TreeItem *child)
{
    // Ignores an item that is not the one held under its name, so a stale pointer never removes
    // the current holder.
    if (!child || m_children.value(child->m_name) != child)
        return;
    m_children.remove(child->m_name);
    delete child;
}

QList<TreeItem *> TreeItem::getSubitems(const LessThan &lessThan, const Filter &accept, int depth) const
{
    QList<TreeItem *> result;
    if (depth <= 0)
        return result;
    QList<TreeItem *> children = m_children.values();
    std::sort(children.begin(), children.end(), lessThan);
    for (TreeItem *child : qAsConst(children)) {
        // The filter only decides what is listed; the descent into a rejected child still goes on.
        if (!accept || accept(child))
            result.append(child);
        result.append(child->getSubitems(lessThan, accept, depth - 1));
    }
    return result;
}

QList<TreeItem *> TreeItem::getSubitems(const LessThan &lessThan, int depth) const
{
    return getSubitems(lessThan, Filter(), depth);
}
