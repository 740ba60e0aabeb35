#ifndef ONSCREENWATCHER_H
#define ONSCREENWATCHER_H

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QQuickItem;

// Tells when an item may have come onto the screen or gone from it: when its visibility
// changes, or the opacity or parent of it or any item above it. isOnScreen() says where it is.
class OnScreenWatcher : public QObject
{
    Q_OBJECT

public:
    explicit OnScreenWatcher(QQuickItem *item, QObject *parent = nullptr);

    // Whether the item draws on screen: shown in a shown window, it and every item above it
    // visible and not fully transparent. Clipping and items stacked over it are not considered.
    static bool isOnScreen(const QQuickItem *item);

signals:
    void changed();

private:
    void watchAncestors();

    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_ancestorConnections;
};

#endif
