#include "stackitem.h"

StackItem::StackItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    connect(this, &QQuickItem::childrenChanged, this, &StackItem::itemsChanged);
}

QQuickItem *StackItem::firstItem() const
{
    const QList<QQuickItem *> items = childItems();
    return items.isEmpty() ? nullptr : items.first();
}

QQuickItem *StackItem::lastItem() const
{
    const QList<QQuickItem *> items = childItems();
    return items.isEmpty() ? nullptr : items.last();
}

void StackItem::prependItem(QQuickItem *item)
{
    insertItemBefore(firstItem(), item);
}

void StackItem::appendItem(QQuickItem *item)
{
    if (!item)
        return;
    // Reparenting to the same parent keeps the item's place, so a child already here is moved
    // to the end explicitly.
    if (item->parentItem() == this) {
        moveChild(item, lastItem(), &QQuickItem::stackAfter);
        return;
    }
    item->setParentItem(this);
}

void StackItem::insertItemBefore(QQuickItem *before, QQuickItem *item)
{
    if (!item)
        return;
    if (item->parentItem() == this) {
        if (before && before != item)
            moveChild(item, before, &QQuickItem::stackBefore);
        return;
    }
    item->setParentItem(this);
    if (before && before != item)
        item->stackBefore(before);
}

// Restacking does not change the children as Qt Quick counts them, but it can change the first
// and last item: announce it here.
void StackItem::moveChild(QQuickItem *item, QQuickItem *sibling, void (QQuickItem::*restack)(const QQuickItem *))
{
    if (sibling == item)
        return;
    const QList<QQuickItem *> before = childItems();
    (item->*restack)(sibling);
    if (childItems() != before)
        emit itemsChanged();
}

QQuickItem *StackItem::lastItemAfter(QQuickItem *after) const
{
    const QList<QQuickItem *> items = childItems();
    if (items.isEmpty())
        return nullptr;
    if (items.last() != after)
        return items.last();
    return items.size() > 1 ? items.at(items.size() - 2) : nullptr;
}
