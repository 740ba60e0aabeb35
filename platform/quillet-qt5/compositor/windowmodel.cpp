/*
 * Lists compositor windows by id for QML. componentComplete() subscribes to the compositor's added
 * and removed signals and offers every window that exists already. offerWindow() appends each
 * accepted window once, and the removal and title handlers find its row by id. Only ids are
 * stored: data() asks the compositor for the window each time, and falls back to 0 or an empty
 * string when it cannot be found.
 */
#include "windowmodel.h"

#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"

WindowModel::WindowModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

WindowModel::~WindowModel() = default;

int WindowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_windowIds.count();
}

QVariant WindowModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models and rows out of range before m_windowIds.at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int id = m_windowIds.at(index.row());
    QuilletCompositorWindow *window = QuilletCompositor::instance() ? QuilletCompositor::instance()->windowForId(id) : nullptr;
    switch (role) {
    case WindowIdRole:
        return id;
    case ProcessIdRole:
        return window ? int(window->processId()) : 0;
    case TitleRole:
        return window ? window->title() : QString();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> WindowModel::roleNames() const
{
    return { { WindowIdRole, QByteArrayLiteral("window") },
             { ProcessIdRole, QByteArrayLiteral("processId") },
             { TitleRole, QByteArrayLiteral("title") } };
}

// Nothing is needed before QML sets properties; the model fills only in componentComplete().
void WindowModel::classBegin()
{
}

void WindowModel::componentComplete()
{
    // The set-up runs once even if this is called again.
    if (m_completed)
        return;
    m_completed = true;
    QuilletCompositor *compositor = QuilletCompositor::instance();
    if (!compositor)
        return;
    // The connections come before the existing windows are offered, and offerWindow() skips ids
    // already listed, so a window reached both ways gets one row.
    connect(compositor, &QuilletCompositor::windowAdded, this, &WindowModel::offerWindow);
    connect(compositor, &QuilletCompositor::windowRemoved, this, &WindowModel::handleWindowRemoved);
    const QList<int> ids = compositor->windowIds();
    for (int id : ids)
        offerWindow(compositor->windowForId(id));
}

bool WindowModel::acceptsWindow(QuilletCompositorWindow *)
{
    return true;
}

void WindowModel::offerWindow(QuilletCompositorWindow *window)
{
    // acceptsWindow() is asked only for windows not listed yet, so a subclass filter runs once per
    // window.
    if (!window || m_windowIds.contains(window->windowId()) || !acceptsWindow(window))
        return;
    const int id = window->windowId();
    // The lambda captures the id, not the window, and handleTitleChanged() looks the row up again,
    // so a title change after the row has gone does nothing.
    connect(window, &QuilletCompositorWindow::titleChanged, this, [this, id] { handleTitleChanged(id); });
    beginInsertRows(QModelIndex(), m_windowIds.count(), m_windowIds.count());
    m_windowIds.append(id);
    endInsertRows();
    emit itemCountChanged();
}

void WindowModel::handleWindowRemoved(QuilletCompositorWindow *window)
{
    const int row = m_windowIds.indexOf(window->windowId());
    if (row < 0)
        return;
    // Drops every connection from this window to the model, the title lambda included, because
    // that lambda's context object is this model.
    disconnect(window, nullptr, this, nullptr);
    beginRemoveRows(QModelIndex(), row, row);
    m_windowIds.removeAt(row);
    endRemoveRows();
    emit itemCountChanged();
}

void WindowModel::handleTitleChanged(int windowId)
{
    const int row = m_windowIds.indexOf(windowId);
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    // Only the title role changed, so views refresh just that.
    emit dataChanged(changed, changed, { TitleRole });
}
