/*
 * Writes the top-menu keys under the home group: whether the user owns the shortcut list, the list
 * itself, and whether shortcuts are enabled. updateTopMenu() runs once at construction and again
 * on every blocked-list change of its own SettingsBlocker. While the user flag is false, it
 * overwrites the list with the defaults minus the blocked entries. Each run ends by syncing the
 * group.
 */
#include "settingsupdater.h"

#include "mdconfgroup.h"
#include "settingsblocker.h"

namespace {

const QString ShortcutsName = QStringLiteral("topmenu_shortcuts");
const QString UserName = QStringLiteral("topmenu_shortcuts_user");
const QString EnabledName = QStringLiteral("topmenu_shortcuts_enabled");

} // namespace

SettingsUpdater::SettingsUpdater(QObject *parent)
    : QObject(parent)
    , m_blocker(new SettingsBlocker(this))
{
    updateTopMenu();
    connect(m_blocker, &SettingsBlocker::blockedShortcutsChanged, this, &SettingsUpdater::updateTopMenu);
}

SettingsUpdater::~SettingsUpdater() = default;

QString SettingsUpdater::groupPath()
{
    return QStringLiteral("/desktop/quillet-korvo-home");
}

QStringList SettingsUpdater::defaultTopMenuShortcuts()
{
    return {
        QStringLiteral("system_settings/connectivity/mobile/context0"),
        QStringLiteral("system_settings/connectivity/wlan/enable_switch"),
        QStringLiteral("system_settings/connectivity/bluetooth/enable_switch"),
        QStringLiteral("system_settings/connectivity/flight/enable_switch"),
        QStringLiteral("system_settings/look_and_feel/events/flashlight/enable_switch"),
        QStringLiteral("system_settings/look_and_feel/display/orientation_lock"),
        QStringLiteral("system_settings/connectivity/gps_and_location/enable_location"),
        QStringLiteral("system_settings/connectivity/tethering/wlan_hotspot_switch"),
        QStringLiteral("system_settings/look_and_feel/display/brightness_slider"),
        QStringLiteral("system_settings/look_and_feel/topmenu/actions/connect_to_internet"),
        QStringLiteral("system_settings/look_and_feel/topmenu/actions/make_a_note"),
        QStringLiteral("system_settings/look_and_feel/topmenu/actions/set_an_alarm"),
        QStringLiteral("system_settings/look_and_feel/topmenu/actions/take_a_selfie"),
    };
}

void SettingsUpdater::updateTopMenu()
{
    MDConfGroup group;
    group.setPath(groupPath());

    // A device that already has a stored list keeps it as the user's choice.
    if (!group.value(UserName).isValid())
        group.setValue(UserName, group.value(ShortcutsName).isValid());

    // A missing flag reads as false. Example: without a modem, the mobile context and hotspot
    // switches drop out, leaving 11 of the 13 defaults.
    if (!group.value(UserName, false).toBool()) {
        const QStringList blocked = m_blocker->blockedShortcuts();
        QStringList shortcuts;
        for (const QString &entry : defaultTopMenuShortcuts()) {
            if (!blocked.contains(entry))
                shortcuts.append(entry);
        }
        group.setValue(ShortcutsName, shortcuts);
    }

    // Enabled is defaulted to true once and is never changed here afterwards.
    if (!group.value(EnabledName).isValid())
        group.setValue(EnabledName, true);

    group.sync();
}
