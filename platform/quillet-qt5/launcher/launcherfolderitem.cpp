/*
 * Holds a folder's title and icon id beside the list of items it inherits; each setter emits its
 * signal only when the value differs, so repeated assignments do not wake bindings.
 */
#include "launcherfolderitem.h"

LauncherFolderItem::LauncherFolderItem(QObject *parent)
    : QObjectListModel(parent)
{
}

LauncherFolderItem::~LauncherFolderItem() = default;

QString LauncherFolderItem::title() const
{
    return m_title;
}

void LauncherFolderItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

QString LauncherFolderItem::iconId() const
{
    return m_iconId;
}

void LauncherFolderItem::setIconId(const QString &iconId)
{
    if (m_iconId == iconId)
        return;
    m_iconId = iconId;
    emit iconIdChanged();
}
