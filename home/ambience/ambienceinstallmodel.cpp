/*
 * Presents a source ambience model followed by placeholder rows for ambiences the store client
 * reports as installing. Rows 0 to m_count-1 map onto the source and the rows after them onto
 * m_pending. Extra roles give the installing flag, a cover image and two colours derived from the
 * highlight colour. Store client signals append or remove placeholders. When the source gains a
 * row whose url matches a placeholder, the placeholder is moved into that row instead of the row
 * being inserted fresh. All other source changes are relayed with matching begin and end calls so
 * that views keep in step.
 */
#include "ambienceinstallmodel.h"
#include "homelogging.h"

#include <QColor>
#include <QDBusConnection>
#include <QDebug>
#include <QUrl>

namespace {

// A linear search over the role names. It returns -1 when the source has no such role, and callers
// treat -1 as missing.
int roleNamed(const QHash<int, QByteArray> &names, const QByteArray &name)
{
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}

// Keeps the highlight's hue and builds an opaque, fully saturated colour at the given brightness;
// for example, red at value 0.9 gives RGB (0.9, 0, 0). A value that is not a colour is parsed from
// its string form, and anything unusable yields an invalid QColor.
QColor derivedColor(const QVariant &highlight, qreal value)
{
    QColor colour = highlight.value<QColor>();
    if (highlight.userType() != QMetaType::QColor) {
        if (!highlight.canConvert<QColor>())
            return QColor();
        colour = QColor(highlight.toString());
    }
    if (!colour.isValid())
        return QColor();
    return QColor::fromHsvF(colour.hsvHueF(), 1.0, value, 1.0).toRgb();
}

} // namespace

QString AmbienceInstallModel::storePath()
{
    return QStringLiteral("/StoreClient");
}

QString AmbienceInstallModel::storeInterface()
{
    return QStringLiteral("com.korvo.korvostore");
}

AmbienceInstallModel::AmbienceInstallModel(QObject *parent)
    : QAbstractListModel(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No bus name is fixed for the store client: its signals count from any sender.
    if (!bus.connect(QString(), storePath(), storeInterface(), QStringLiteral("installingAmbience"), this,
                     SLOT(_q_ambienceInstalling(QString, QString, QString)))) {
        qCWarning(lcHome) << "AmbienceInstallModel::AmbienceInstallModel(QObject*)";
        qCWarning(lcHome) << "Unable to connect to store client install signal";
        // When the install signal cannot be connected, the cancel signal is not connected either.
        return;
    }
    if (!bus.connect(QString(), storePath(), storeInterface(), QStringLiteral("cancelledAmbience"), this,
                     SLOT(_q_ambienceCanceled(QString)))) {
        qCWarning(lcHome) << "AmbienceInstallModel::AmbienceInstallModel(QObject*)";
        qCWarning(lcHome) << "Unable to connect to store client abort signal";
    }
}

AmbienceInstallModel::~AmbienceInstallModel() = default;

QObject *AmbienceInstallModel::source() const
{
    return m_source.data();
}

// Replacing the source removes all current source rows first, then inserts the new source's rows
// as one batch, with the pending placeholders staying after them. Any object that is not a model
// leaves the source empty.
void AmbienceInstallModel::setSource(QObject *source)
{
    if (source == m_source.data())
        return;

    forgetSource();

    if (auto *model = qobject_cast<QAbstractItemModel *>(source)) {
        const int count = model->rowCount();
        // The rows are announced before m_count changes, so views see the old count at
        // beginInsertRows and the new count by endInsertRows.
        if (count > 0)
            beginInsertRows(QModelIndex(), 0, count - 1);
        m_source = model;
        m_sourceObject = model;
        m_count = count;
        readRoles();
        connect(model, &QAbstractItemModel::rowsInserted, this, &AmbienceInstallModel::sourceRowsInserted);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &AmbienceInstallModel::sourceRowsAboutToBeRemoved);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &AmbienceInstallModel::sourceRowsRemoved);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &AmbienceInstallModel::sourceRowsAboutToBeMoved);
        connect(model, &QAbstractItemModel::rowsMoved, this, &AmbienceInstallModel::sourceRowsMoved);
        connect(model, &QAbstractItemModel::dataChanged, this, &AmbienceInstallModel::sourceDataChanged);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &AmbienceInstallModel::sourceAboutToBeReset);
        connect(model, &QAbstractItemModel::modelReset, this, &AmbienceInstallModel::sourceReset);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &AmbienceInstallModel::sourceLayoutAboutToBeChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &AmbienceInstallModel::sourceLayoutChanged);
        // destroyed is connected so that the rows get dropped; the QPointer alone would only go
        // null.
        connect(model, &QObject::destroyed, this, &AmbienceInstallModel::sourceDestroyed);
        if (count > 0)
            endInsertRows();
    }
    emit sourceChanged();
}

void AmbienceInstallModel::forgetSource()
{
    // Only source rows are removed here; the pending placeholders stay and move up to row 0.
    const bool removing = m_count > 0;
    if (removing)
        beginRemoveRows(QModelIndex(), 0, m_count - 1);
    if (m_sourceObject)
        disconnect(m_sourceObject, nullptr, this, nullptr);
    m_source.clear();
    m_sourceObject = nullptr;
    m_count = 0;
    m_hiddenCount = 0;
    m_urlRole = m_displayNameRole = m_highlightColorRole = -1;
    if (removing)
        endRemoveRows();
}

void AmbienceInstallModel::readRoles()
{
    // Role ids are looked up by name, because each source can number its roles its own way.
    const QHash<int, QByteArray> names = m_source->roleNames();
    m_urlRole = roleNamed(names, "url");
    m_displayNameRole = roleNamed(names, "displayName");
    m_highlightColorRole = roleNamed(names, "highlightColor");
}

int AmbienceInstallModel::rowCount(const QModelIndex &parent) const
{
    // Source rows come first, then one row for each pending install.
    return parent.isValid() ? 0 : m_count + m_pending.size();
}

QModelIndex AmbienceInstallModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex AmbienceInstallModel::sourceIndex(int row) const
{
    if (!m_source)
        return QModelIndex();
    // Rows of an insertion still being announced are skipped.
    const int sourceRow = row < m_hiddenFirst ? row : row + m_hiddenCount;
    // For example, with three source rows being announced from row 2 (m_hiddenFirst 2,
    // m_hiddenCount 3), own row 2 maps to source row 5.
    return m_source->index(sourceRow, 0);
}

QVariant AmbienceInstallModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();

    const int row = index.row();
    // Placeholder rows answer from their Install record: the url role gives a local file url, and
    // the display name role gives the name the store client reported.
    if (row >= m_count) {
        const Install &install = m_pending.at(row - m_count);
        switch (role) {
        case InstallingRole:
            return true;
        case CoverImageRole:
            return QUrl::fromUserInput(install.coverImage);
        case HighlightBackgroundColorRole:
        // No highlight colours are known for an ambience that is still installing.
        case HighlightDimmerColorRole:
            return QVariant();
        default:
            break;
        }
        if (role == m_urlRole)
            return QUrl::fromLocalFile(install.filePath);
        if (role == m_displayNameRole)
            return install.displayName;
        return QVariant();
    }

    const QModelIndex source = sourceIndex(row);
    if (!source.isValid())
        return QVariant();
    switch (role) {
    case InstallingRole:
        return false;
    case HighlightBackgroundColorRole:
    case HighlightDimmerColorRole:
        // The background colour uses brightness 0.9 and the dimmer colour 0.2, both on the
        // highlight's hue. Without a highlightColor role the colour is invalid.
        if (m_highlightColorRole < 0)
            return QColor();
        return derivedColor(source.data(m_highlightColorRole), role == HighlightBackgroundColorRole ? 0.9 : 0.2);
    default:
        return source.data(role);
    }
}

QHash<int, QByteArray> AmbienceInstallModel::roleNames() const
{
    if (!m_source)
        return {};
    // The added role ids overwrite any source roles that use the same numbers.
    QHash<int, QByteArray> names = m_source->roleNames();
    names.insert(InstallingRole, "installing");
    names.insert(CoverImageRole, "coverImage");
    names.insert(HighlightBackgroundColorRole, "highlightBackgroundColor");
    names.insert(HighlightDimmerColorRole, "highlightDimmerColor");
    return names;
}

// Searches from the end. A second report of the same file is refused on insert, so there is at
// most one match.
int AmbienceInstallModel::pendingIndexOf(const QString &filePath) const
{
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i).filePath == filePath)
            return i;
    }
    return -1;
}

void AmbienceInstallModel::_q_ambienceInstalling(const QString &filePath, const QString &displayName,
                                                 const QString &coverImage)
{
    // Empty paths and any text longer than MaxTextLength are dropped before anything else is
    // checked.
    if (filePath.isEmpty() || filePath.size() > MaxTextLength || displayName.size() > MaxTextLength
        || coverImage.size() > MaxTextLength)
        return;

    const QUrl url = QUrl::fromLocalFile(filePath);
    // An ambience already in the source, matched by url, gets no placeholder, and neither does a
    // second report of the same file.
    if (m_source && m_urlRole >= 0) {
        for (int row = m_count - 1; row >= 0; --row) {
            if (sourceIndex(row).data(m_urlRole).toUrl() == url)
                return;
        }
    }
    if (pendingIndexOf(filePath) >= 0)
        return;

    // The new row goes after all existing rows; for example, with 4 source rows and 1 pending
    // install it becomes row 5.
    const int row = m_count + m_pending.size();
    beginInsertRows(QModelIndex(), row, row);
    m_pending.append({ filePath, displayName, coverImage });
    endInsertRows();
    emit ambienceInstalling(displayName, coverImage);
}

void AmbienceInstallModel::_q_ambienceCanceled(const QString &filePath)
{
    // Unknown paths are ignored, so cancelling a file that has already moved into the source
    // changes nothing.
    const int position = pendingIndexOf(filePath);
    if (position < 0)
        return;
    const int row = m_count + position;
    beginRemoveRows(QModelIndex(), row, row);
    m_pending.removeAt(position);
    endRemoveRows();
    emit ambienceInstallationCanceled();
}

void AmbienceInstallModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || !m_source)
        return;

    // The new rows are shown in parts: plain rows as insertions, rows that complete an install
    // by moving the placeholder there.
    m_hiddenFirst = first;
    // While rows are being announced, sourceIndex skips the source rows from m_hiddenFirst that
    // are not yet counted, so the rows already shown keep their mapping.
    m_hiddenCount = last - first + 1;
    int unannounced = first;
    // Example: m_count is 3, one install is pending at row 3, and the source gains rows 3 to 5, of
    // which row 4 matches. Row 3 is inserted plainly (m_count 4), which pushes the placeholder to
    // 4+0=4. That equals row 4, so no move is needed; the pending entry goes and m_count becomes
    // 5. Finally row 5 is inserted and m_count becomes 6.
    for (int row = first; row <= last; ++row) {
        const QString path = m_urlRole >= 0 ? m_source->index(row, 0).data(m_urlRole).toUrl().toLocalFile() : QString();
        if (path.isEmpty())
            continue;
        const int position = pendingIndexOf(path);
        if (position < 0)
            continue;
        if (unannounced < row) {
            beginInsertRows(QModelIndex(), unannounced, row - 1);
            m_count += row - unannounced;
            m_hiddenFirst = row;
            m_hiddenCount = last - row + 1;
            endInsertRows();
        }
        // m_count already covers every announced source row below row, so the placeholder sits at
        // row or after it, and the move only ever goes upward.
        const int placeholder = m_count + position;
        const bool moving = placeholder != row && beginMoveRows(QModelIndex(), placeholder, placeholder, QModelIndex(), row);
        // m_count and the hidden window change between beginMoveRows and endMoveRows, so
        // afterwards the row maps to the newly inserted source row.
        m_pending.removeAt(position);
        m_count += 1;
        m_hiddenFirst = row + 1;
        m_hiddenCount = last - row;
        if (moving)
            endMoveRows();
        unannounced = row + 1;
        // Views re-read the row, which now answers from the source and reports installing as
        // false.
        emit dataChanged(index(row), index(row));
        emit ambienceInstalled(row);
    }
    // Rows after the last match go in as one plain insertion.
    if (unannounced <= last) {
        beginInsertRows(QModelIndex(), unannounced, last);
        m_count += last - unannounced + 1;
        m_hiddenCount = 0;
        endInsertRows();
    }
    // Reset so that sourceIndex maps rows straight through again.
    m_hiddenFirst = 0;
    m_hiddenCount = 0;
}

void AmbienceInstallModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // Own row numbers equal source row numbers here, since placeholders only follow the source
    // rows. m_removing pairs this call with sourceRowsRemoved.
    beginRemoveRows(QModelIndex(), first, last);
    m_removing = true;
}

void AmbienceInstallModel::sourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || !m_removing)
        return;
    // m_count is lowered only once the source has removed its rows, between the begin and end
    // calls.
    m_count -= last - first + 1;
    m_removing = false;
    endRemoveRows();
}

void AmbienceInstallModel::sourceRowsAboutToBeMoved(const QModelIndex &parent, int first, int last,
                                                    const QModelIndex &destination, int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    // Top-level moves are mirrored one to one. beginMoveRows refuses a move that changes nothing,
    // and m_moving then keeps endMoveRows from being called.
    m_moving = beginMoveRows(QModelIndex(), first, last, QModelIndex(), row);
}

void AmbienceInstallModel::sourceRowsMoved(const QModelIndex &parent)
{
    if (parent.isValid() || !m_moving)
        return;
    m_moving = false;
    endMoveRows();
}

void AmbienceInstallModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                             const QVector<int> &roles)
{
    if (topLeft.parent().isValid() || topLeft.column() != 0)
        return;
    // Only column 0 of top-level rows is relayed, clipped to the rows already counted.
    const int last = qMin(bottomRight.row(), m_count - 1);
    if (topLeft.row() > last)
        return;
    emit dataChanged(index(topLeft.row()), index(last), roles);
}

void AmbienceInstallModel::sourceAboutToBeReset()
{
    beginResetModel();
}

void AmbienceInstallModel::sourceReset()
{
    // Roles are read again because a reset source may bring new role names. The pending
    // placeholders stay after the new source rows.
    m_count = m_source ? m_source->rowCount() : 0;
    if (m_source)
        readRoles();
    endResetModel();
}

void AmbienceInstallModel::sourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    m_layoutOwn.clear();
    m_layoutSource.clear();
    // Each persistent index on a source row is paired with a persistent source index, so after the
    // change it can follow its source row. Placeholder rows are left as they are.
    for (const QModelIndex &own : persistentIndexList()) {
        if (own.row() < m_count) {
            m_layoutOwn.append(own);
            m_layoutSource.append(QPersistentModelIndex(sourceIndex(own.row())));
        }
    }
}

void AmbienceInstallModel::sourceLayoutChanged()
{
    QModelIndexList moved;
    for (const QPersistentModelIndex &source : qAsConst(m_layoutSource))
        moved.append(source.isValid() && !source.parent().isValid() ? index(source.row()) : QModelIndex());
    changePersistentIndexList(m_layoutOwn, moved);
    m_layoutOwn.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}

void AmbienceInstallModel::sourceDestroyed()
{
    // The source is half gone: it is no longer asked anything.
    forgetSource();
    // Emitted because the source property now reads null.
    emit sourceChanged();
}
