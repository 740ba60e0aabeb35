/*
 * Implements the wrapper for one application. The constructor looks up the settings section once,
 * by the desktop file's name under the applications section. Every getter returns an empty value
 * once the launcher item is gone.
 */
#include "applicationitem.h"

#include "launcheritem.h"
#include "treeitem.h"

#include <QFileInfo>

ApplicationItem::ApplicationItem(LauncherItem *item, TreeItem *applicationsSection, QObject *parent)
    : QObject(parent)
    , m_item(item)
{
    // If either argument is null, the section stays unset and section returns an invalid QVariant.
    if (item && applicationsSection)
        m_section = applicationsSection->find({ QFileInfo(item->filePath()).fileName() });
}

ApplicationItem::~ApplicationItem() = default;

QVariant ApplicationItem::section() const
{
    return m_section ? QVariant::fromValue<QObject *>(m_section.data()) : QVariant();
}

QString ApplicationItem::iconId() const
{
    return m_item ? m_item->iconId() : QString();
}

QString ApplicationItem::name() const
{
    return m_item ? m_item->title() : QString();
}

QString ApplicationItem::fileName() const
{
    return m_item ? m_item->filePath() : QString();
}

bool ApplicationItem::isValid() const
{
    return m_item && m_item->isValid();
}
