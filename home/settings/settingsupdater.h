#ifndef SETTINGSUPDATER_H
#define SETTINGSUPDATER_H

#include <QObject>
#include <QStringList>

class SettingsBlocker;

// Keeps the top-menu shortcut keys: until the user chooses the shortcuts, they are the defaults
// without the entries this device blocks, updated whenever the blocked entries change.
class SettingsUpdater : public QObject
{
    Q_OBJECT

public:
    explicit SettingsUpdater(QObject *parent = nullptr);
    ~SettingsUpdater() override;

    static QString groupPath();
    static QStringList defaultTopMenuShortcuts();

private:
    void updateTopMenu();

    SettingsBlocker *m_blocker;
};

#endif
