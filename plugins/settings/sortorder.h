#ifndef SORTORDER_H
#define SORTORDER_H

class TreeItem;

namespace SortOrder {

// Siblings sort by their entry's "order", 100 when absent.
bool lessThan(const TreeItem *a, const TreeItem *b);

} // namespace SortOrder

#endif
