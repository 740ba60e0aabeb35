/*
 * Reads the system-application list once, at construction, from an INI file and decides
 * uninstallability by exact path comparison against that list.
 */
#include "appcontrol.h"

#include "homepaths.h"
#include "homelogging.h"

#include <QDebug>
#include <QSettings>

AppControl::AppControl(QObject *parent)
    : AppControl(HomePaths::homeConfigurationFile(), parent)
{
}

AppControl::AppControl(const QString &configurationFile, QObject *parent)
    : QObject(parent)
{
    const QSettings settings(configurationFile, QSettings::IniFormat);
    m_systemApplications = settings.value(QStringLiteral("SystemApplications/list")).toStringList();
    // "list=" reads as one empty entry, which names no application.
    m_systemApplications.removeAll(QString());
    if (m_systemApplications.isEmpty())
        qCWarning(lcHome) << "AppControl::AppControl(QObject*)" << "List of uninstallable apps is empty";
}

AppControl::~AppControl() = default;

bool AppControl::isUninstallable(const QString &desktopPath) const
{
    // With no list at all, nothing is uninstallable; otherwise a path is uninstallable only if it
    // is not listed, compared as exact strings.
    return !m_systemApplications.isEmpty() && !m_systemApplications.contains(desktopPath);
}
