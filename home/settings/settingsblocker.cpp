/*
 * Computes the blocked shortcut entries from three inputs: whether a modem is present, and the
 * access policy's camera and browser switches. It writes them to the masked-settings key and
 * filters the stored lock-screen shortcut list against them. Modem and policy signals funnel into
 * blockedChanged(), which republishes the blocked list and announces the filtered shortcuts. A
 * change of the shortcuts key refreshes m_lastShortcuts before announcing.
 * storeLockscreenShortcuts() writes a reordered list back to that same key, whose change handler
 * then runs in turn.
 */
#include "settingsblocker.h"

#include "accesspolicy.h"
#include "mgconfitem.h"
#include "qofonoextmodemmanager.h"

#include <QFileInfo>

namespace {

const QStringList ModemEntries {
    QStringLiteral("system_settings/connectivity/mobile"),
    QStringLiteral("system_settings/security/pin_code"),
    QStringLiteral("system_settings/connectivity/tethering"),
    QStringLiteral("system_settings/connectivity/mobile/context0"),
    QStringLiteral("system_settings/connectivity/tethering/wlan_hotspot_switch"),
    QStringLiteral("applications/korvo-messages.desktop"),
};

const QStringList CameraEntries {
    QStringLiteral("system_settings/look_and_feel/events/flashlight/enable_switch"),
    QStringLiteral("system_settings/look_and_feel/topmenu/actions/take_a_selfie"),
    QStringLiteral("/usr/share/applications/korvo-camera-viewfinder.desktop"),
    QStringLiteral("/usr/share/applications/korvo-camera.desktop"),
};

const QStringList BrowserEntries {
    QStringLiteral("/usr/share/applications/velmora-browser.desktop"),
    QStringLiteral("system_settings/look_and_feel/topmenu/actions/search_the_web"),
};

} // namespace

SettingsBlocker::SettingsBlocker(QObject *parent)
    : QObject(parent)
    , m_policy(new Velmora::AccessPolicy(this))
    , m_modems(QOfonoExtModemManager::instance())
    , m_shortcuts(new MGConfItem(lockscreenShortcutsKey(), this))
    , m_masked(new MGConfItem(maskedSettingsKey(), this))
{
    // m_hasModem must be set before publishBlocked(); otherwise a device with a modem would first
    // publish the modem entries as blocked.
    m_hasModem = m_modems->valid() && !m_modems->availableModems().isEmpty();
    publishBlocked();
    // Taken once the blocked list is known, as the baseline that blockedChanged() compares
    // against.
    m_lastShortcuts = lockscreenShortcuts();

    connect(m_modems.data(), &QOfonoExtModemManager::availableModemsChanged, this,
            &SettingsBlocker::handleAvailableModemsChanged);
    connect(m_modems.data(), &QOfonoExtModemManager::validChanged, this, &SettingsBlocker::handleValidChanged);
    // A camera change always announces the shortcuts; a browser change announces them only when
    // the filtered list differs.
    connect(m_policy, &Velmora::AccessPolicy::cameraEnabledChanged, this, [this] { blockedChanged(true); });
    connect(m_policy, &Velmora::AccessPolicy::browserEnabledChanged, this, [this] { blockedChanged(false); });
    connect(m_shortcuts, &MGConfItem::valueChanged, this, [this] {
        m_lastShortcuts = lockscreenShortcuts();
        emit lockscreenShortcutsChanged();
    });
}

SettingsBlocker::~SettingsBlocker() = default;

QString SettingsBlocker::lockscreenShortcutsKey()
{
    return QStringLiteral("/desktop/quillet-korvo-home/lock_screen_shortcuts");
}

QString SettingsBlocker::maskedSettingsKey()
{
    return QStringLiteral("/apps/korvo-settings/maskedSettings");
}

// Joins the fixed lists that apply, in modem, camera, browser order. With a modem and both
// policies on, the result is empty.
QStringList SettingsBlocker::blockedShortcuts() const
{
    QStringList blocked;
    if (!m_hasModem)
        blocked += ModemEntries;
    if (!m_policy->cameraEnabled())
        blocked += CameraEntries;
    if (!m_policy->browserEnabled())
        blocked += BrowserEntries;
    return blocked;
}

QStringList SettingsBlocker::storedShortcuts() const
{
    const QVariant value = m_shortcuts->value();
    // An unset key gives an empty list rather than a converted invalid variant.
    return value.isValid() ? value.toStringList() : QStringList();
}

QStringList SettingsBlocker::filtered(const QStringList &entries) const
{
    const QStringList blocked = blockedShortcuts();
    QStringList kept;
    for (const QString &entry : entries) {
        if (!blocked.contains(entry))
            kept.append(entry);
    }
    return kept;
}

QStringList SettingsBlocker::lockscreenShortcuts() const
{
    return filtered(storedShortcuts());
}

bool SettingsBlocker::isDesktopFile(const QString &file) const
{
    // completeSuffix takes everything after the first dot, so "a.desktop" matches but
    // "a.b.desktop" does not.
    return QFileInfo(file).completeSuffix() == QLatin1String("desktop");
}

void SettingsBlocker::storeLockscreenShortcuts(const QStringList &watcherPaths)
{
    const QStringList stored = storedShortcuts();
    const QStringList visible = filtered(stored);

    QStringList ordered;
    // Visible entries keep their place unless they are desktop files the watcher lists; those are
    // dropped here so they can be re-added in the watcher's order.
    for (const QString &entry : visible) {
        if (!(isDesktopFile(entry) && watcherPaths.contains(entry)))
            ordered.append(entry);
    }
    // Example: visible [S, a.desktop, b.desktop] with watcher [b.desktop, a.desktop] gives ordered
    // [S, b.desktop, a.desktop]. A watcher path not yet stored is appended as well.
    for (const QString &path : watcherPaths) {
        if (!ordered.contains(path))
            ordered.append(path);
    }
    // An unchanged order causes no write to the key.
    if (ordered == visible)
        return;

    // The new order fills the places of the visible entries; blocked ones stay where they are,
    // so that they come back when the device allows them again.
    const QStringList blocked = blockedShortcuts();
    QStringList result;
    int next = 0;
    // Continuing the example with stored [S, B, a.desktop, b.desktop], where B is blocked: S takes
    // ordered[0] = S, B stays where it is, and the next two slots take b.desktop and a.desktop,
    // giving [S, B, b.desktop, a.desktop].
    for (const QString &entry : stored) {
        if (blocked.contains(entry))
            result.append(entry);
        else if (next < ordered.size())
            result.append(ordered.at(next++));
    }
    // Ordered entries beyond the stored list's non-blocked slots, such as newly added watcher
    // paths, go to the end.
    result += ordered.mid(next);
    m_shortcuts->set(result);
}

void SettingsBlocker::publishBlocked()
{
    // sync() flushes the write at once rather than leaving it pending.
    m_masked->set(blockedShortcuts());
    m_masked->sync();
}

void SettingsBlocker::blockedChanged(bool alwaysAnnounceShortcuts)
{
    publishBlocked();
    emit blockedShortcutsChanged();
    // Every change of the blocked list can change the filtered shortcuts.
    const QStringList shortcuts = lockscreenShortcuts();
    // The shortcuts are announced only when forced or when the filtered list actually changed;
    // m_lastShortcuts is updated only when they are announced.
    if (!alwaysAnnounceShortcuts && shortcuts == m_lastShortcuts)
        return;
    m_lastShortcuts = shortcuts;
    emit lockscreenShortcutsChanged();
}

void SettingsBlocker::handleAvailableModemsChanged(const QStringList &modems)
{
    // Only the list is checked here, not validity; a repeat of the current state does nothing.
    const bool hasModem = !modems.isEmpty();
    if (hasModem == m_hasModem)
        return;
    m_hasModem = hasModem;
    blockedChanged(false);
}

void SettingsBlocker::handleValidChanged(bool valid)
{
    // Validity alone does not mean there is a modem, so the current modem list is read again.
    const bool hasModem = valid && !m_modems->availableModems().isEmpty();
    if (hasModem == m_hasModem)
        return;
    m_hasModem = hasModem;
    blockedChanged(false);
}
