#ifndef QUICKITEMS_H
#define QUICKITEMS_H

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QString>
#include <QTest>

// Finding the items of a reference shell document by object name, for tests that read what a
// window shows, and showing a small scene of items under test. Header-only: only tests that use Qt Quick include it.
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

// Shows the items of the QML document `scene` in `view`'s window, `size` large, and waits until
// the window is exposed; returns the scene's root item, or null with the reason in `error`.
inline QQuickItem *showScene(QQuickView *view, const QByteArray &scene, const QSize &size, QString *error)
{
    QQmlComponent component(view->engine());
    component.setData(scene, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        *error = component.errorString();
        return nullptr;
    }
    root->setParentItem(view->contentItem());
    root->setParent(view->contentItem());
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view)) {
        *error = QStringLiteral("the window was not exposed");
        return nullptr;
    }
    return root;
}

} // namespace QuickItems

#endif
