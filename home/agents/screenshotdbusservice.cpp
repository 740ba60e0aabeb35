#include "screenshotdbusservice.h"

#include "busname.h"
#include "homeapplication.h"
#include "homelogging.h"
#include "homepaths.h"
#include "policyvalue.h"
#include "privilegecheck.h"
#include "quilletnotification.h"
#include "systemnotification.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString ObjectPath = QStringLiteral("/org/tavimobile/quillet/screenshot");
const QString ServiceName = QStringLiteral("org.tavimobile.quillet");
// Enough for every request of one second; a default name is never reused.
constexpr int MaxDefaultNameSuffix = 1000;
// No file system takes longer paths; a longer request is refused before it is looked at.
constexpr int MaxPathLength = 4096;

void publishNotification(const char *icon, const QString &text)
{
    SystemNotification notification;
    notification.hints = { { QuilletNotification::HINT_TRANSIENT, true },
                           { QuilletNotification::HINT_ICON, QString::fromLatin1(icon) },
                           { QuilletNotification::HINT_URGENCY, 2 },
                           { QuilletNotification::HINT_PREVIEW_BODY, text } };
    notification.publish();
}

void publishDenied()
{
    //% "Screenshot denied due to security policy"
    publishNotification("icon-system-warning", qtTrId("quillet-korvo-home-screenshot_denied_due_to_security_policy"));
}

bool hasHiddenPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::any_of(parts.cbegin(), parts.cend(),
                       [](const QString &part) { return part.startsWith(QLatin1Char('.')); });
}

// `path` is `directory` itself or lies below it; both are clean absolute paths.
bool isWithin(const QString &path, const QString &directory)
{
    if (directory == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == directory || path.startsWith(directory + QLatin1Char('/'));
}

// Also a link, dangling or not, counts: the file would be written through it.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ScreenshotDBusService::Paths::Paths()
    : homeDirectory(HomePaths::homeDirectory())
    , picturesDirectory(HomePaths::picturesDirectory())
{
}

ScreenshotDBusService::ScreenshotDBusService(QObject *parent, const Paths &paths)
    : QObject(parent)
    , m_paths(paths)
    , m_policy(new Velmora::PolicyValue(this))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_policy->setPolicyType(Velmora::PolicyValue::ScreenshotEnabled);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(ObjectPath, ServiceName, this, QDBusConnection::ExportAllSlots)) {
        qCWarning(lcHome) << "Failed to register screenshot object";
        return;
    }
    Quillet::claimBusName(bus, ServiceName, "Failed to register quillet service for screenshot", &lcHome());
}

ScreenshotDBusService::~ScreenshotDBusService() = default;

void ScreenshotDBusService::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void ScreenshotDBusService::saveScreenshot(const QString &path)
{
    if (!Quillet::callerIsPrivileged(*this)) {
        publishDenied();
        return;
    }
    if (!m_policy->value().toBool()) {
        qCWarning(lcHome) << "Screenshot requested over D-Bus but policy disallowed";
        refuse(QDBusError::AccessDenied, QStringLiteral("Screenshot not allowed by policy"));
        publishDenied();
        return;
    }

    QString file;
    if (path.isEmpty()) {
        file = defaultPath();
        if (file.isEmpty()) {
            refuse(QDBusError::Failed, QStringLiteral("No free file name for the screenshot"));
            return;
        }
    } else {
        QString reason;
        file = acceptedPath(path, &reason);
        if (file.isEmpty()) {
            refuse(QDBusError::Failed, QStringLiteral("File path for screenshot not accepted: ") + reason);
            return;
        }
    }

    // A failed capture is an error, never a "captured" notification.
    HomeApplication *application = HomeApplication::instance();
    if (!application || !application->takeScreenshot(file)) {
        refuse(QDBusError::Failed, QStringLiteral("Screenshot could not be saved"));
        return;
    }
    //% "Screenshot captured"
    publishNotification("icon-lock-information", qtTrId("quillet_korvo-screenshot_captured"));
}

QString ScreenshotDBusService::acceptedPath(const QString &path, QString *reason) const
{
    if (path.size() > MaxPathLength) {
        *reason = QStringLiteral("path too long");
        return QString();
    }
    if (!path.endsWith(QLatin1String(".png")) && !path.endsWith(QLatin1String(".jpg"))) {
        *reason = QStringLiteral(".png/.jpg suffix not included");
        return QString();
    }
    if (hasHiddenPart(path)) {
        *reason = QStringLiteral("path includes hidden part or '..'");
        return QString();
    }

    // A relative name means the pictures directory, never the working directory of this process.
    const bool relative = !path.startsWith(QLatin1Char('/'));
    const QString cleaned = QDir::cleanPath(relative ? m_paths.picturesDirectory + QLatin1Char('/') + path : path);
    const QString underHome = QStringLiteral("path must be under home directory");
    if (!isWithin(cleaned, QDir::cleanPath(m_paths.homeDirectory))) {
        *reason = underHome;
        return QString();
    }
    if (relative)
        ensurePicturesDirectory();

    // Links inside home may lead anywhere: the directory that really receives the file must lie
    // in the real home. A directory that does not exist cannot be confirmed, so it is refused.
    const QFileInfo info(cleaned);
    const QString canonicalHome = QDir(m_paths.homeDirectory).canonicalPath();
    const QString canonicalParent = QDir(info.path()).canonicalPath();
    if (canonicalHome.isEmpty() || canonicalParent.isEmpty() || !isWithin(canonicalParent, canonicalHome)) {
        *reason = underHome;
        return QString();
    }
    const QString file = canonicalParent + QLatin1Char('/') + info.fileName();
    if (isTaken(file)) {
        *reason = QStringLiteral("File exists");
        return QString();
    }
    return file;
}

QString ScreenshotDBusService::defaultPath() const
{
    ensurePicturesDirectory();
    const QString stem = m_paths.picturesDirectory + QLatin1Char('/')
        + QLocale::c().toString(m_clock(), QStringLiteral("yyyyMMddhhmmss"));
    const QString suffix = QStringLiteral(".png");
    if (!isTaken(stem + suffix))
        return stem + suffix;
    // Another screenshot of the same second: the first free numbered name.
    for (int number = 1; number <= MaxDefaultNameSuffix; ++number) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(number) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
    return QString();
}

void ScreenshotDBusService::ensurePicturesDirectory() const
{
    QDir().mkpath(m_paths.picturesDirectory);
}

void ScreenshotDBusService::refuse(QDBusError::ErrorType type, const QString &text)
{
    if (calledFromDBus())
        sendErrorReply(type, text);
    else
        qCWarning(lcHome).noquote() << text;
}
