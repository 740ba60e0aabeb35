/*
 * Declares the QML stack item: firstItem and lastItem read the two ends of the child list, and
 * itemsChanged tells QML to read them again. It fires when the children change, and also when a
 * restack changes their order.
 */
#ifndef STACKITEM_H
#define STACKITEM_H

#include <QQuickItem>

// An item whose child items, in their stacking order, form a stack.
class StackItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *firstItem READ firstItem NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *lastItem READ lastItem NOTIFY itemsChanged)

public:
    explicit StackItem(QQuickItem *parent = nullptr);

    QQuickItem *firstItem() const;
    QQuickItem *lastItem() const;

    Q_INVOKABLE void prependItem(QQuickItem *item);
    Q_INVOKABLE void appendItem(QQuickItem *item);
    Q_INVOKABLE void insertItemBefore(QQuickItem *before, QQuickItem *item);
    // Returns the last child, or the child just below it when the last child is after. Returns
    // null when no child is left, for example with no children, or with after as the only child.
    Q_INVOKABLE QQuickItem *lastItemAfter(QQuickItem *after) const;

signals:
    void itemsChanged();

private:
    void moveChild(QQuickItem *item, QQuickItem *sibling, void (QQuickItem::*restack)(const QQuickItem *));
};

#endif
