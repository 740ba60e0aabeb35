#include "launcheritem.h"

#include <QFileInfo>

LauncherItem::LauncherItem(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath.isEmpty() ? QString() : QFileInfo(filePath).absoluteFilePath())
    , m_entry(m_filePath)
{
}

LauncherItem::~LauncherItem() = default;

QString LauncherItem::filePath() const
{
    return m_filePath;
}

QString LauncherItem::fileID() const
{
    return QFileInfo(m_filePath).fileName();
}

bool LauncherItem::isValid() const
{
    return m_entry.isValid() && m_entry.type() == QLatin1String("Application") && !m_entry.hidden();
}

QString LauncherItem::title() const { return m_entry.name(); }
QString LauncherItem::iconId() const { return m_entry.icon(); }
QString LauncherItem::exec() const { return m_entry.exec(); }
QStringList LauncherItem::mimeType() const { return m_entry.mimeType(); }
bool LauncherItem::dBusActivated() const { return m_entry.dbusActivatable(); }
bool LauncherItem::shouldDisplay() const { return !m_entry.noDisplay(); }
bool LauncherItem::isLaunching() const { return m_isLaunching; }

void LauncherItem::setIsLaunching(bool launching)
{
    if (m_isLaunching == launching)
        return;
    m_isLaunching = launching;
    emit isLaunchingChanged();
}

QString LauncherItem::readValue(const QString &key) const
{
    return m_entry.value(key);
}

void LauncherItem::reload()
{
    m_entry = MDesktopEntry(m_filePath);
    emit itemChanged();
}
