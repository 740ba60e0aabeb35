/*
 * Chooses which compositor windows the application switcher lists, and caches the command line of
 * each listed window. acceptsWindow gives every accepted window a slot in m_commandLines. The slot
 * stays empty, or holds the command line if it was already read while matching against launcher
 * items. commandLineForWindow fills an empty slot on first use. forgetRemovedWindows drops the
 * slot while the window's row can still be read. The excluded items reach QML through a list
 * property that is backed by static callbacks, and each item leaves the list when it is destroyed.
 */
#include "switchermodel.h"

#include "launchermatching.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"

#include <algorithm>

namespace {

// Application covers: shown whoever draws them.
const QLatin1String CoverCategory("ferrin-cover");

} // namespace

SwitcherModel::SwitcherModel(QObject *parent)
    : WindowModel(parent)
{
    // Uses the about-to-be-removed signal because the removed rows must still exist to give their
    // window ids.
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SwitcherModel::forgetRemovedWindows);
}

SwitcherModel::~SwitcherModel() = default;

QObjectListModel *SwitcherModel::partnerspaces() const
{
    return m_partnerspaces;
}

void SwitcherModel::setPartnerspaces(QObjectListModel *partnerspaces)
{
    if (m_partnerspaces == partnerspaces)
        return;
    m_partnerspaces = partnerspaces;
    emit partnerspacesChanged();
}

QQmlListProperty<LauncherItem> SwitcherModel::excludedItems()
{
    return QQmlListProperty<LauncherItem>(this, nullptr, &SwitcherModel::appendExcludedItem,
                                          &SwitcherModel::excludedItemCount, &SwitcherModel::excludedItemAt,
                                          &SwitcherModel::clearExcludedItems);
}

const ProcessInfo &SwitcherModel::processInfo() const
{
    return m_processInfo;
}

void SwitcherModel::setProcessInfo(const ProcessInfo &processInfo)
{
    m_processInfo = processInfo;
}

QStringList SwitcherModel::commandLineForWindow(int windowId)
{
    QuilletCompositor *compositor = QuilletCompositor::instance();
    QuilletCompositorWindow *window = compositor ? compositor->windowForId(windowId) : nullptr;
    if (!window)
        return QStringList();

    // A window without a slot, such as one that was never accepted, has its command line read on
    // every call and never cached.
    const auto listed = m_commandLines.find(windowId);
    if (listed == m_commandLines.end())
        return m_processInfo.commandLineForPid(int(window->processId()));
    if (!listed->has_value())
        *listed = m_processInfo.commandLineForPid(int(window->processId()));
    return **listed;
}

bool SwitcherModel::acceptsWindow(QuilletCompositorWindow *window)
{
    const QString category = window->category();
    std::optional<QStringList> commandLine;
    // Every accepting path goes through accept, so each listed window has a slot, holding the
    // command line if matching read it.
    const auto accept = [&] {
        m_commandLines.insert(window->windowId(), commandLine);
        return true;
    };

    // Covers are accepted before the category check below, which would otherwise reject them
    // because they have a category.
    if (category == CoverCategory)
        return accept();
    if (window->isOwnWindow() || !category.isEmpty())
        return false;
    const QWaylandSurface *surface = window->surface();
    if (!surface || surface->transientParent())
        return false;
    if (!m_partnerspaces)
        return accept();

    // Reads the command line lazily, at most once for all the items below, and only if a matcher
    // asks for it.
    const auto readCommandLine = [&] {
        if (!commandLine)
            commandLine = m_processInfo.commandLineForPid(int(window->processId()));
        return *commandLine;
    };
    for (int i = 0; i < m_partnerspaces->itemCount(); ++i) {
        // A list entry that is not a launcher item casts to null and is passed on as null.
        const auto *item = qobject_cast<LauncherItem *>(m_partnerspaces->get(i));
        if (LauncherMatching::isWindowForLauncherItem(window, item, readCommandLine))
            return false;
    }
    for (const QPointer<LauncherItem> &item : qAsConst(m_excludedItems)) {
        if (LauncherMatching::isWindowForLauncherItem(window, item, readCommandLine))
            return false;
    }
    return accept();
}

void SwitcherModel::appendExcludedItem(QQmlListProperty<LauncherItem> *list, LauncherItem *item)
{
    auto *model = static_cast<SwitcherModel *>(list->object);
    // A null item is ignored, so the list holds only items that existed when they were added.
    if (!item)
        return;
    model->m_excludedItems.append(item);
    // This connection lets the list drop the item when it is destroyed; clearExcludedItems
    // disconnects it again.
    connect(item, &QObject::destroyed, model, &SwitcherModel::handleExcludedItemDestroyed);
    emit model->excludedItemsChanged();
}

int SwitcherModel::excludedItemCount(QQmlListProperty<LauncherItem> *list)
{
    return static_cast<SwitcherModel *>(list->object)->m_excludedItems.count();
}

LauncherItem *SwitcherModel::excludedItemAt(QQmlListProperty<LauncherItem> *list, int index)
{
    const auto &items = static_cast<SwitcherModel *>(list->object)->m_excludedItems;
    // Indices out of range give null, and so does an item that is destroyed but not yet erased.
    return index >= 0 && index < items.count() ? items.at(index).data() : nullptr;
}

void SwitcherModel::clearExcludedItems(QQmlListProperty<LauncherItem> *list)
{
    auto *model = static_cast<SwitcherModel *>(list->object);
    for (const QPointer<LauncherItem> &item : qAsConst(model->m_excludedItems)) {
        if (item)
            disconnect(item, &QObject::destroyed, model, &SwitcherModel::handleExcludedItemDestroyed);
    }
    model->m_excludedItems.clear();
    emit model->excludedItemsChanged();
}

void SwitcherModel::handleExcludedItemDestroyed()
{
    // The destroyed item already reads as null.
    const auto gone = std::remove_if(m_excludedItems.begin(), m_excludedItems.end(),
                                     [](const QPointer<LauncherItem> &item) { return item.isNull(); });
    // When no pointer is null, nothing changed, so no signal is sent.
    if (gone == m_excludedItems.end())
        return;
    m_excludedItems.erase(gone, m_excludedItems.end());
    emit excludedItemsChanged();
}

void SwitcherModel::forgetRemovedWindows(const QModelIndex &parent, int first, int last)
{
    // Rows of this model have no parent, so only top-level removals concern the cache.
    if (parent.isValid())
        return;
    for (int row = first; row <= last; ++row)
        m_commandLines.remove(index(row).data(WindowIdRole).toInt());
}
