/*
 * Compares siblings by their "order" value: an entry with order 10 sorts before one without an
 * order, which counts as 100.
 */
#include "sortorder.h"

#include "treeitem.h"

namespace {

int orderOf(const TreeItem *item)
{
    return item->value(QStringLiteral("order"), 100).toInt();
}

} // namespace

namespace SortOrder {

bool lessThan(const TreeItem *a, const TreeItem *b)
{
    return orderOf(a) < orderOf(b);
}

} // namespace SortOrder
