/*
 * Shows a flat source model's rows in its own order, kept as m_proxyToSource (the source row at
 * each proxy row) and its inverse m_sourceToProxy, which updateProxyRows() rebuilds after every
 * change to the first. Source signals are translated: inserted rows go to the top, moves and
 * removals only renumber the stored source rows, data changes are regrouped into runs of proxy
 * rows, and a reset falls back to source order. touch() is the only call that reorders existing
 * rows.
 */
#include "mrusortedmodel.h"

#include <algorithm>
#include <numeric>

MruSortedModel::MruSortedModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

MruSortedModel::~MruSortedModel() = default;

QObject *MruSortedModel::model() const
{
    return m_source;
}

void MruSortedModel::setModel(QObject *model)
{
    // Setting the same model again does nothing and emits no reset.
    if (model == m_source.data())
        return;

    beginResetModel();
    // Drops every connection from the old source to this object, whatever the signal.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_proxyToSource.clear();
    m_sourceToProxy.clear();

    m_source = qobject_cast<QAbstractItemModel *>(model);
    // A non-model object leaves m_source null, so the proxy shows no rows.
    if (model && !m_source)
        qWarning("MruSortedModel expects a QAbstractItemModel model type");
    if (m_source) {
        fillInSourceOrder();
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &MruSortedModel::handleRowsInserted);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, &MruSortedModel::handleRowsMoved);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &MruSortedModel::handleRowsRemoved);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &MruSortedModel::handleDataChanged);
        connect(m_source, &QAbstractItemModel::modelReset, this, &MruSortedModel::handleModelReset);
        connect(m_source, &QObject::destroyed, this, &MruSortedModel::handleSourceDestroyed);
    }
    setSourceModel(m_source);
    endResetModel();

    emit modelChanged();
    emit countChanged();
}

int MruSortedModel::count() const
{
    return m_proxyToSource.count();
}

void MruSortedModel::touch(int index)
{
    // Row 0 is already the top, and rows outside the model are ignored.
    if (!m_source || index <= 0 || index >= m_proxyToSource.count())
        return;
    beginMoveRows(QModelIndex(), index, index, QModelIndex(), 0);
    m_proxyToSource.move(index, 0);
    // Only rows 0 to index change places. Example: [5,3,7,1] with touch(2) becomes [7,5,3,1], and
    // only the three first rows need their inverse updated.
    updateProxyRows(0, index);
    endMoveRows();
}

int MruSortedModel::mapRowToSource(int row) const
{
    return row >= 0 && row < m_proxyToSource.count() ? m_proxyToSource.at(row) : -1;
}

QModelIndex MruSortedModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model is flat: children and columns beyond the source's get no index.
    if (parent.isValid() || row < 0 || row >= m_proxyToSource.count() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex MruSortedModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int MruSortedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_proxyToSource.count();
}

int MruSortedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

bool MruSortedModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_proxyToSource.isEmpty();
}

QModelIndex MruSortedModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_source || !proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const int sourceRow = mapRowToSource(proxyIndex.row());
    return sourceRow < 0 ? QModelIndex() : m_source->index(sourceRow, proxyIndex.column());
}

QModelIndex MruSortedModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Only top-level source rows of this proxy's source have a proxy row.
    if (!m_source || !sourceIndex.isValid() || sourceIndex.model() != m_source || sourceIndex.parent().isValid())
        return QModelIndex();
    // The default of -1 also covers source rows beyond the inverse.
    const int proxyRow = m_sourceToProxy.value(sourceIndex.row(), -1);
    return proxyRow < 0 ? QModelIndex() : createIndex(proxyRow, sourceIndex.column());
}

void MruSortedModel::handleRowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    const int count = end - start + 1;

    // The rows already shown follow their items to the new source rows before the new rows
    // appear on top, so that they read the right data throughout the signals.
    for (int &sourceRow : m_proxyToSource) {
        // Example: proxy [2,0,1] and two rows inserted at source row 1 give [4,0,3] here, then
        // [1,2,4,0,3] once the new rows are put on top.
        if (sourceRow >= start)
            sourceRow += count;
    }
    updateProxyRows();

    beginInsertRows(QModelIndex(), 0, count - 1);
    m_proxyToSource.insert(0, count, 0);
    // The new rows take the top in their source order.
    std::iota(m_proxyToSource.begin(), m_proxyToSource.begin() + count, start);
    updateProxyRows();
    endInsertRows();
    emit countChanged();
}

void MruSortedModel::handleRowsMoved(const QModelIndex &sourceParent, int start, int end,
                                     const QModelIndex &destinationParent, int destination)
{
    if (sourceParent.isValid() || destinationParent.isValid())
        return;
    // The order stays; each proxy row follows its item to its new source row. The destination
    // counts rows before the move.
    const int count = end - start + 1;
    // Example: moving source rows 1 to 2 to destination 5 gives count 2 and first moved row 3; old
    // rows 1 and 2 become 3 and 4, and old rows 3 and 4 become 1 and 2.
    const int firstMovedRow = destination > end ? destination - count : destination;
    for (int &sourceRow : m_proxyToSource) {
        if (sourceRow >= start && sourceRow <= end)
            sourceRow = firstMovedRow + sourceRow - start;
        else if (destination > end && sourceRow > end && sourceRow < destination)
            sourceRow -= count;
        else if (destination < start && sourceRow >= destination && sourceRow < start)
            sourceRow += count;
    }
    // Proxy order is unchanged, so no move signals are emitted.
    updateProxyRows();
}

void MruSortedModel::handleRowsRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    const int count = end - start + 1;

    // The rows that stay follow their items first; the removed ones point nowhere and then go,
    // each with its own signals, in proxy order.
    for (int &sourceRow : m_proxyToSource) {
        // Example: proxy [3,1,4,0,2] with source rows 1 to 2 removed becomes [1,-1,2,0,-1]; the
        // two -1 rows then go, leaving [1,2,0].
        if (sourceRow > end)
            sourceRow -= count;
        else if (sourceRow >= start)
            sourceRow = -1;
    }
    updateProxyRows();

    // The row index stays put after a removal, since the next row slides into its place.
    for (int proxyRow = 0; proxyRow < m_proxyToSource.count();) {
        if (m_proxyToSource.at(proxyRow) != -1) {
            ++proxyRow;
            continue;
        }
        beginRemoveRows(QModelIndex(), proxyRow, proxyRow);
        m_proxyToSource.remove(proxyRow);
        // The row count changed, so this rebuilds the whole inverse on each removed row.
        updateProxyRows();
        endRemoveRows();
    }
    emit countChanged();
}

void MruSortedModel::handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QVector<int> &roles)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;

    // Changed source rows are scattered over the proxy: announce each run of adjacent proxy rows.
    QVector<int> proxyRows;
    proxyRows.reserve(bottomRight.row() - topLeft.row() + 1);
    for (int sourceRow = topLeft.row(); sourceRow <= bottomRight.row(); ++sourceRow) {
        const int proxyRow = m_sourceToProxy.value(sourceRow, -1);
        if (proxyRow >= 0)
            proxyRows.append(proxyRow);
    }
    // Example: source rows 2 to 4 shown at proxy rows 5, 0 and 1 sort to [0,1,5] and yield two
    // signals, rows 0 to 1 and row 5.
    std::sort(proxyRows.begin(), proxyRows.end());

    for (int first = 0; first < proxyRows.count();) {
        int last = first;
        while (last + 1 < proxyRows.count() && proxyRows.at(last + 1) == proxyRows.at(last) + 1)
            ++last;
        // The columns are taken unchanged from the source range.
        emit dataChanged(createIndex(proxyRows.at(first), topLeft.column()),
                         createIndex(proxyRows.at(last), bottomRight.column()), roles);
        first = last + 1;
    }
}

void MruSortedModel::handleModelReset()
{
    beginResetModel();
    // The most-recently-used order is lost: rows return to source order.
    fillInSourceOrder();
    endResetModel();
    emit countChanged();
}

void MruSortedModel::handleSourceDestroyed()
{
    beginResetModel();
    m_proxyToSource.clear();
    m_sourceToProxy.clear();
    // The proxy base still points at the dying model, and ending the reset would ask it for
    // its role names.
    setSourceModel(nullptr);
    endResetModel();
    emit modelChanged();
    emit countChanged();
}

void MruSortedModel::fillInSourceOrder()
{
    // With no source this empties both mappings.
    m_proxyToSource.resize(m_source ? m_source->rowCount() : 0);
    std::iota(m_proxyToSource.begin(), m_proxyToSource.end(), 0);
    updateProxyRows();
}

void MruSortedModel::updateProxyRows(int first, int last)
{
    // The inverse has one slot per proxy row, which equals the number of source rows; when that
    // count differs it is refilled with -1 and rebuilt in full.
    if (last < 0 || m_sourceToProxy.count() != m_proxyToSource.count()) {
        m_sourceToProxy.fill(-1, m_proxyToSource.count());
        first = 0;
        last = m_proxyToSource.count() - 1;
    }
    for (int proxyRow = first; proxyRow <= last; ++proxyRow) {
        const int sourceRow = m_proxyToSource.at(proxyRow);
        // Skips the -1 of rows about to be removed and any row beyond the inverse.
        if (sourceRow >= 0 && sourceRow < m_sourceToProxy.count())
            m_sourceToProxy[sourceRow] = proxyRow;
    }
}
