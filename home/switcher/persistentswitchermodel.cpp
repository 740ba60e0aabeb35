/*
 * Lists the switcher's entries: one per window of a SwitcherModel, plus entries that have no
 * window, either launcher items appended as pending before their window appears or covers kept
 * after their window closed. Each Entry holds its window id, its source row (-1 when not running),
 * a pending flag, its launcher item and whether this model owns that item. When the source appends
 * a window, handleRowsInserted() pairs it with a waiting entry, trying the best command match,
 * then a matching desktop file, then the package name, and appends a new entry when none fits.
 * Only move() reorders rows; resets and other source changes rebuild from the source, which drops
 * every windowless entry.
 */
#include "persistentswitchermodel.h"

#include "launchermatching.h"
#include "launcheritem.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"

#include <algorithm>

PersistentSwitcherModel::PersistentSwitcherModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

PersistentSwitcherModel::~PersistentSwitcherModel() = default;

int PersistentSwitcherModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.count();
}

QVariant PersistentSwitcherModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    // An entry runs while it is tied to a source row.
    const bool running = entry.sourceRow != -1;
    switch (role) {
    case WindowRole:
        return entry.window;
    case ProcessIdRole:
        // Process id and title come from the source through the stored source row; entries without
        // a window report -1 and an empty title.
        return running ? sourceData(entry, WindowModel::ProcessIdRole) : QVariant(-1);
    case TitleRole:
        return running ? sourceData(entry, WindowModel::TitleRole) : QVariant(QString());
    case RunningRole:
        return running;
    case PendingRole:
        return entry.pending;
    case LauncherItemRole:
        // The item is held by QPointer, so a destroyed item reads as null.
        return QVariant::fromValue<QObject *>(entry.launcherItem.data());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PersistentSwitcherModel::roleNames() const
{
    return { { WindowRole, QByteArrayLiteral("window") },
             { ProcessIdRole, QByteArrayLiteral("processId") },
             { TitleRole, QByteArrayLiteral("title") },
             { RunningRole, QByteArrayLiteral("running") },
             { PendingRole, QByteArrayLiteral("pending") },
             { LauncherItemRole, QByteArrayLiteral("launcherItem") } };
}

QObject *PersistentSwitcherModel::model() const
{
    return m_model;
}

void PersistentSwitcherModel::setModel(QObject *model)
{
    if (model == m_model.data())
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);

    m_model = qobject_cast<SwitcherModel *>(model);
    // Any other object leaves m_model null, and the rebuild below then empties this model.
    if (model && !m_model)
        qWarning("PersistentSwitcherModel expects a SwitcherModel model type");
    if (m_model) {
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &PersistentSwitcherModel::handleRowsInserted);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &PersistentSwitcherModel::handleRowsMoved);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &PersistentSwitcherModel::handleRowsRemoved);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &PersistentSwitcherModel::handleDataChanged);
        connect(m_model, &QAbstractItemModel::modelReset, this, &PersistentSwitcherModel::rebuildFromSource);
        connect(m_model, &QObject::destroyed, this, &PersistentSwitcherModel::handleSourceDestroyed);
    }
    // Runs even with no model, discarding every entry, pending ones included.
    rebuildFromSource();
    emit modelChanged();
}

int PersistentSwitcherModel::itemCount() const
{
    return m_entries.count();
}

int PersistentSwitcherModel::windowId(int index) const
{
    return isValidRow(index) ? m_entries.at(index).window : 0;
}

void PersistentSwitcherModel::append(LauncherItem *item)
{
    Entry entry;
    // Pending marks an entry added for an item whose window has not appeared yet; cleanupPending()
    // and handleRowsInserted() look for it.
    entry.pending = true;
    entry.launcherItem = item;
    appendEntry(entry);
}

void PersistentSwitcherModel::move(int oldRow, int newRow)
{
    if (!isValidRow(oldRow) || !isValidRow(newRow) || oldRow == newRow)
        return;
    // The destination counts rows before the move, so moving down lands one further.
    beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(), newRow > oldRow ? newRow + 1 : newRow);
    m_entries.move(oldRow, newRow);
    endMoveRows();
}

void PersistentSwitcherModel::remove(int index)
{
    if (!isValidRow(index))
        return;
    removeEntry(index);
    emit itemCountChanged();
}

void PersistentSwitcherModel::setLauncherItem(int idx, LauncherItem *item)
{
    if (!isValidRow(idx))
        return;
    Entry &entry = m_entries[idx];
    // An item of our own that is replaced goes now; the new one belongs to its giver.
    if (entry.launcherItem != item)
        releaseLauncherItem(entry);
    entry.launcherItem = item;
    const QModelIndex changed = index(idx);
    emit dataChanged(changed, changed, { LauncherItemRole });
}

void PersistentSwitcherModel::setRetainCover(int idx, bool retain)
{
    if (isValidRow(idx))
        m_entries[idx].retainCover = retain;
}

int PersistentSwitcherModel::findInactiveCover(LauncherItem *item) const
{
    if (!item)
        return -1;
    const QString fileId = item->fileID();
    return firstEntryWhere([&](const Entry &entry) {
        // Matches by file id, and only among entries without a window; the first such row wins.
        return entry.sourceRow == -1 && entry.launcherItem && entry.launcherItem->fileID() == fileId;
    });
}

int PersistentSwitcherModel::findCover(LauncherItem *item) const
{
    if (!item)
        return -1;
    const QString filePath = item->filePath();
    return firstEntryWhere([&](const Entry &entry) {
        // Matches by file path among all entries, running or not.
        return entry.launcherItem && entry.launcherItem->filePath() == filePath;
    });
}

void PersistentSwitcherModel::cleanupPending()
{
    const int countBefore = m_entries.count();
    for (int row = 0; row < m_entries.count();) {
        const Entry &entry = m_entries.at(row);
        // A pending entry is dropped when its item is gone or has no command to run.
        if (entry.pending && (!entry.launcherItem || entry.launcherItem->exec().isEmpty()))
            removeEntry(row);
        else
            ++row;
    }
    if (m_entries.count() != countBefore)
        emit itemCountChanged();
}

void PersistentSwitcherModel::handleRowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    // A SwitcherModel appends its windows one at a time; anything else is taken afresh.
    if (start != end || end != m_model->rowCount() - 1) {
        qWarning("PersistentSwitcherModel only handles appending windows");
        rebuildFromSource();
        return;
    }

    const int windowId = m_model->index(start).data(WindowModel::WindowIdRole).toInt();
    // Read once here and consulted for every waiting entry below.
    const QStringList commandLine = m_model->commandLineForWindow(windowId);
    const QString desktopFile = m_model->processInfo().desktopFileForCommandLine(commandLine);

    // No waiting entry fits, so the window gets an entry of its own at the end.
    const int waiting = entryWaitingFor(windowId, commandLine, desktopFile);
    if (waiting < 0) {
        appendWindowEntry(windowId, start, desktopFile);
        return;
    }
    Entry &entry = m_entries[waiting];
    entry.window = windowId;
    entry.sourceRow = start;
    // The waiting entry takes the window in place: its row does not move.
    entry.pending = false;
    const QModelIndex changed = index(waiting);
    emit dataChanged(changed, changed);
}

void PersistentSwitcherModel::handleRowsMoved()
{
    qWarning("PersistentSwitcherModel::handleRowsMoved is unimplmented");
    rebuildFromSource();
}

void PersistentSwitcherModel::handleRowsRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    const int count = end - start + 1;

    // Source rows after the removed ones move up first, so that every entry reads its own window
    // while the signals below go out.
    QVector<bool> lostWindow(m_entries.count(), false);
    for (int row = 0; row < m_entries.count(); ++row) {
        int &sourceRow = m_entries[row].sourceRow;
        if (sourceRow > end)
            sourceRow -= count;
        else if (sourceRow >= start)
            lostWindow[row] = true;
    }

    // row is the entry's current position, original its position before removals; each removal
    // makes row fall one further behind. Example: entries with source rows [0,-1,2,1] and source
    // row 1 removed become [0,-1,1,lost], and only the last row is handled.
    for (int row = 0, original = 0; original < lostWindow.count(); ++original) {
        if (!lostWindow.at(original)) {
            ++row;
            continue;
        }
        Entry &entry = m_entries[row];
        // Only an entry with a launcher item and retainCover set stays, as an inactive cover.
        if (entry.launcherItem && entry.retainCover) {
            entry.sourceRow = -1;
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed);
            ++row;
        } else {
            removeEntry(row);
            emit itemCountChanged();
        }
    }
}

void PersistentSwitcherModel::handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                const QVector<int> &roles)
{
    if (topLeft.parent().isValid())
        return;
    // Every entry in the changed source range gets a signal of its own, with the source's roles.
    for (int row = 0; row < m_entries.count(); ++row) {
        const int sourceRow = m_entries.at(row).sourceRow;
        if (sourceRow >= topLeft.row() && sourceRow <= bottomRight.row()) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, roles);
        }
    }
}

void PersistentSwitcherModel::handleSourceDestroyed()
{
    rebuildFromSource();
    emit modelChanged();
}

void PersistentSwitcherModel::rebuildFromSource()
{
    beginResetModel();
    // Owned items are deleted here; the rebuilt entries carry no launcher items.
    for (Entry &entry : m_entries)
        releaseLauncherItem(entry);
    m_entries.clear();
    const int sourceRows = m_model ? m_model->rowCount() : 0;
    m_entries.reserve(sourceRows);
    for (int row = 0; row < sourceRows; ++row) {
        Entry entry;
        entry.window = m_model->index(row).data(WindowModel::WindowIdRole).toInt();
        entry.sourceRow = row;
        m_entries.append(entry);
    }
    endResetModel();
    emit itemCountChanged();
}

int PersistentSwitcherModel::entryWaitingFor(int windowId, const QStringList &commandLine,
                                             const QString &desktopFile) const
{
    // The rules are tried in this order, and each later one only when the earlier found nothing.
    int found = entryWithBestCommandMatch(commandLine);
    if (found < 0 && !desktopFile.isEmpty())
        found = inactiveEntryForDesktopFile(desktopFile);
    if (found < 0)
        found = entryForPackage(windowId);
    return found;
}

int PersistentSwitcherModel::entryWithBestCommandMatch(const QStringList &commandLine) const
{
    int best = -1;
    int bestScore = 0;
    for (int row = 0; row < m_entries.count(); ++row) {
        const Entry &entry = m_entries.at(row);
        // Only entries without a window and with an item compete. A score must exceed 0, and on a
        // tie the first row wins.
        if (entry.sourceRow != -1 || !entry.launcherItem)
            continue;
        const int score = ProcessInfo::commandMatchScore(commandLine, entry.launcherItem->exec(), false);
        if (score > bestScore) {
            best = row;
            bestScore = score;
        }
    }
    return best;
}

int PersistentSwitcherModel::inactiveEntryForDesktopFile(const QString &desktopFile) const
{
    return firstEntryWhere([&](const Entry &entry) {
        // The desktop file is compared with the item's file path, among entries without a window.
        return entry.sourceRow == -1 && entry.launcherItem && entry.launcherItem->filePath() == desktopFile;
    });
}

int PersistentSwitcherModel::entryForPackage(int windowId) const
{
    QuilletCompositor *compositor = QuilletCompositor::instance();
    const QuilletCompositorWindow *window = compositor ? compositor->windowForId(windowId) : nullptr;
    const QWaylandSurface *surface = window ? window->surface() : nullptr;
    // A window without a surface cannot be matched by class name.
    if (!surface)
        return -1;
    const QString className = surface->className();
    return firstEntryWhere([&](const Entry &entry) {
        // This rule also considers entries that already have a window.
        if (!entry.launcherItem)
            return false;
        const QString packageName = LauncherMatching::packageName(entry.launcherItem);
        return !packageName.isEmpty() && packageName == className;
    });
}

int PersistentSwitcherModel::firstEntryWhere(const std::function<bool(const Entry &)> &matches) const
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), matches);
    return found == m_entries.cend() ? -1 : int(found - m_entries.cbegin());
}

void PersistentSwitcherModel::appendWindowEntry(int windowId, int sourceRow, const QString &desktopFile)
{
    Entry entry;
    entry.window = windowId;
    entry.sourceRow = sourceRow;
    // An application started over D-Bus to open a document shows as launching until it draws.
    if (!desktopFile.isEmpty()) {
        // The item is parented to this model and deleted right away when it does not qualify.
        auto *item = new LauncherItem(desktopFile, this);
        // Only a valid entry with a MIME type that is started over D-Bus is kept, marked as
        // launching.
        if (item->isValid() && !item->mimeType().isEmpty() && item->dBusActivated()) {
            item->setIsLaunching(true);
            entry.launcherItem = item;
            entry.ownsLauncherItem = true;
        } else {
            delete item;
        }
    }
    appendEntry(entry);
}

void PersistentSwitcherModel::appendEntry(const Entry &entry)
{
    const int row = m_entries.count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
    // itemAdded reports the new row only after the insertion is complete.
    emit itemAdded(row);
    emit itemCountChanged();
}

void PersistentSwitcherModel::removeEntry(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    // The item is released only after endRemoveRows, so it exists throughout the removal signals.
    Entry entry = m_entries.takeAt(row);
    endRemoveRows();
    releaseLauncherItem(entry);
}

void PersistentSwitcherModel::releaseLauncherItem(Entry &entry)
{
    // Items from callers are never deleted; only the flag is cleared.
    if (entry.ownsLauncherItem)
        delete entry.launcherItem.data();
    entry.ownsLauncherItem = false;
}

QVariant PersistentSwitcherModel::sourceData(const Entry &entry, int role) const
{
    // The stored source row is used as is; data() calls this only for entries that have one.
    return m_model ? m_model->index(entry.sourceRow).data(role) : QVariant();
}

bool PersistentSwitcherModel::isValidRow(int row) const
{
    return row >= 0 && row < m_entries.count();
}
