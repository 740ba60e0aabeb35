#ifndef SWITCHERMODEL_H
#define SWITCHERMODEL_H

#include "launcheritem.h"
#include "processinfo.h"
#include "qobjectlistmodel.h"
#include "windowmodel.h"

#include <QHash>
#include <QPointer>
#include <QQmlListProperty>
#include <QVector>

#include <optional>

// The compositor windows that the application switcher shows: application windows and
// application covers, but not the home process's own windows, dialogs, transient windows, or
// windows of the partner-space and excluded applications. Changing the partner spaces or the
// excluded items affects only windows offered afterwards.
class SwitcherModel : public WindowModel
{
    Q_OBJECT
    Q_PROPERTY(QObjectListModel *partnerspaces READ partnerspaces WRITE setPartnerspaces NOTIFY partnerspacesChanged)
    Q_PROPERTY(QQmlListProperty<LauncherItem> excludedItems READ excludedItems NOTIFY excludedItemsChanged)

public:
    explicit SwitcherModel(QObject *parent = nullptr);
    ~SwitcherModel() override;

    // Launcher items whose windows are never shown; null once the list is destroyed.
    QObjectListModel *partnerspaces() const;
    void setPartnerspaces(QObjectListModel *partnerspaces);

    // Further items whose windows are not shown, consulted only with a partner-space list. An item
    // leaves the list when it is destroyed.
    QQmlListProperty<LauncherItem> excludedItems();

    // Where command lines and desktop entries are read.
    const ProcessInfo &processInfo() const;
    void setProcessInfo(const ProcessInfo &processInfo);

    // The command line of the process behind a listed window, read from the process file system
    // at most once while the window is listed.
    QStringList commandLineForWindow(int windowId);

signals:
    void partnerspacesChanged();
    void excludedItemsChanged();

protected:
    bool acceptsWindow(QuilletCompositorWindow *window) override;

private:
    static void appendExcludedItem(QQmlListProperty<LauncherItem> *list, LauncherItem *item);
    static int excludedItemCount(QQmlListProperty<LauncherItem> *list);
    static LauncherItem *excludedItemAt(QQmlListProperty<LauncherItem> *list, int index);
    static void clearExcludedItems(QQmlListProperty<LauncherItem> *list);

    void handleExcludedItemDestroyed();
    void forgetRemovedWindows(const QModelIndex &parent, int first, int last);

    QPointer<QObjectListModel> m_partnerspaces;
    QVector<QPointer<LauncherItem>> m_excludedItems;
    ProcessInfo m_processInfo;
    // Per listed window: its process's command line once it has been read.
    QHash<int, std::optional<QStringList>> m_commandLines;
};

#endif
