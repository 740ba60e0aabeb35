#ifndef APPCONTROL_H
#define APPCONTROL_H

#include <QObject>
#include <QStringList>

// Tells whether an application may be uninstalled: the system applications, listed under
// "SystemApplications/list" of an INI file, may not.
class AppControl : public QObject
{
    Q_OBJECT

public:
    explicit AppControl(QObject *parent = nullptr);
    AppControl(const QString &configurationFile, QObject *parent);
    ~AppControl() override;

    // False for every path while the list is empty.
    Q_INVOKABLE bool isUninstallable(const QString &desktopPath) const;

private:
    QStringList m_systemApplications;
};

#endif
