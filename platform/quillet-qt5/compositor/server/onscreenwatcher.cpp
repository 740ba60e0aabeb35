/*
 * Emits changed() when the item's visibility changes, when its window's visibility changes, or
 * when the opacity or parent of the item or any ancestor changes. isOnScreen() judges the state on
 * demand.
 */
#include "onscreenwatcher.h"

#include <QQuickItem>
#include <QQuickWindow>

OnScreenWatcher::OnScreenWatcher(QQuickItem *item, QObject *parent)
    : QObject(parent)
    , m_item(item)
{
    if (!item)
        return;
    // An item's visibility is effective: it follows the items above it.
    connect(item, &QQuickItem::visibleChanged, this, &OnScreenWatcher::changed);
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window)
            connect(window, &QWindow::visibleChanged, this, &OnScreenWatcher::changed, Qt::UniqueConnection);
        emit changed();
    });
    if (item->window())
        connect(item->window(), &QWindow::visibleChanged, this, &OnScreenWatcher::changed);
    watchAncestors();
}

bool OnScreenWatcher::isOnScreen(const QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->window() || !item->window()->isVisible())
        return false;
    for (; item; item = item->parentItem()) {
        // An item with zero opacity hides its whole subtree, so the walk checks every ancestor.
        if (item->opacity() <= 0)
            return false;
    }
    return true;
}

void OnScreenWatcher::watchAncestors()
{
    // The old ancestor chain is dropped before the new one is walked, so an item that left the
    // chain no longer signals.
    for (const QMetaObject::Connection &connection : qAsConst(m_ancestorConnections))
        disconnect(connection);
    m_ancestorConnections.clear();
    for (QQuickItem *item = m_item; item; item = item->parentItem()) {
        m_ancestorConnections << connect(item, &QQuickItem::opacityChanged, this, &OnScreenWatcher::changed);
        m_ancestorConnections << connect(item, &QQuickItem::parentChanged, this, [this] {
            watchAncestors();
            emit changed();
        });
    }
}
