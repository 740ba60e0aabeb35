#ifndef PERSISTENTSWITCHERMODEL_H
#define PERSISTENTSWITCHERMODEL_H

#include "switchermodel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

#include <functional>

class LauncherItem;

// The switcher's entries in an order that changes only when QML moves them. It follows a
// SwitcherModel: a new window goes to the entry waiting for it (a launching placeholder or the
// retained cover of its application) or to a new entry at the end; an entry with a launcher item
// can outlive its window as a cover. Launcher items the model creates for new windows are its
// own and are deleted with their entry.
class PersistentSwitcherModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)

public:
    enum Roles { WindowRole = Qt::UserRole + 1, ProcessIdRole, TitleRole, RunningRole, PendingRole, LauncherItemRole };

    explicit PersistentSwitcherModel(QObject *parent = nullptr);
    ~PersistentSwitcherModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The source, a SwitcherModel; anything else leaves the model without a source.
    QObject *model() const;
    void setModel(QObject *model);
    int itemCount() const;

    Q_INVOKABLE int windowId(int index) const;
    // Adds a placeholder for an application being launched; its first window will take it.
    Q_INVOKABLE void append(LauncherItem *item);
    Q_INVOKABLE void move(int oldRow, int newRow);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void setLauncherItem(int idx, LauncherItem *item);
    // Whether the entry stays as a cover when its window closes (it needs a launcher item).
    Q_INVOKABLE void setRetainCover(int idx, bool retain);
    // The first entry without a window for the same desktop file name; -1 if none.
    Q_INVOKABLE int findInactiveCover(LauncherItem *item) const;
    // The first entry, with or without a window, for the same desktop file; -1 if none.
    Q_INVOKABLE int findCover(LauncherItem *item) const;
    // Removes the placeholders whose application is gone or has no command to launch.
    Q_INVOKABLE void cleanupPending();

signals:
    void modelChanged();
    void itemCountChanged();
    void itemAdded(int index);

private:
    struct Entry
    {
        int window = 0;
        int sourceRow = -1;
        bool pending = false;
        bool retainCover = true;
        bool ownsLauncherItem = false;
        QPointer<LauncherItem> launcherItem;
    };

    void handleRowsInserted(const QModelIndex &parent, int start, int end);
    void handleRowsMoved();
    void handleRowsRemoved(const QModelIndex &parent, int start, int end);
    void handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void handleSourceDestroyed();
    void rebuildFromSource();

    // The entry waiting for a new window, by command, desktop file or package; -1 if none.
    int entryWaitingFor(int windowId, const QStringList &commandLine, const QString &desktopFile) const;
    int entryWithBestCommandMatch(const QStringList &commandLine) const;
    int inactiveEntryForDesktopFile(const QString &desktopFile) const;
    int entryForPackage(int windowId) const;
    int firstEntryWhere(const std::function<bool(const Entry &)> &matches) const;
    void appendWindowEntry(int windowId, int sourceRow, const QString &desktopFile);
    void appendEntry(const Entry &entry);
    void removeEntry(int row);
    void releaseLauncherItem(Entry &entry);
    QVariant sourceData(const Entry &entry, int role) const;
    bool isValidRow(int row) const;

    QPointer<SwitcherModel> m_model;
    QVector<Entry> m_entries;
};

#endif
