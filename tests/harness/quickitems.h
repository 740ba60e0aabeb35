#ifndef QUICKITEMS_H
#define QUICKITEMS_H

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// Finding the items of a reference shell document by object name, for tests that read what a
// window shows. Header-only: only tests that use Qt Quick include it.
namespace QuickItems {

// Items of a window hang below its content item in the item tree.
inline QQuickItem *itemNamed(QQuickItem *parent, const QString &name)
{
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// The text of the named item, or a marker saying it is missing or not shown as plain text, so a
// comparison against the expected text fails with the reason.
inline QString plainTextOf(QQuickWindow *window, const char *name)
{
    QQuickItem *item = itemNamed(window->contentItem(), QString::fromLatin1(name));
    if (!item)
        return QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    if (item->property("textFormat").toInt() != 0) // Text.PlainText
        return QStringLiteral("<%1 not plain text>").arg(QString::fromLatin1(name));
    return item->property("text").toString();
}

} // namespace QuickItems

#endif
