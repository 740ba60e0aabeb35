/*
 * Wraps one desktop entry file. The path is made absolute once, and each property reads the parsed
 * entry. reload() parses the file again and signals every property at once through itemChanged.
 * launchApplication() chooses between D-Bus activation and running the Exec line by the entry's
 * DBusActivatable flag, and reports only whether the request was sent or the process started.
 */
#include "launcheritem.h"

#include "applicationspawner.h"

#include <desktopexec.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {
Q_LOGGING_CATEGORY(lcLauncher, "org.velmoraos.quillet.launcher", QtWarningMsg)

// The bus name of a D-Bus activated application: its desktop file's name without the suffix,
// when that is a well-formed bus name of at least two elements.
QString busNameOf(const QString &fileId)
{
    // Each dot-separated element starts with a letter, underscore or hyphen, and at least one dot
    // is needed: org.example.Mail.desktop gives org.example.Mail, while mail.desktop gives an
    // empty string. Names over 255 characters are refused.
    static const QRegularExpression busName(
        QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    const QString name = fileId.endsWith(QLatin1String(".desktop")) ? fileId.chopped(8) : QString();
    return name.size() <= 255 && busName.match(name).hasMatch() ? name : QString();
}
} // namespace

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

bool LauncherItem::launchApplication()
{
    if (!isValid())
        return false;
    if (dBusActivated()) {
        const QString name = busNameOf(fileID());
        if (name.isEmpty()) {
            qCWarning(lcLauncher) << "Not launching" << fileID() << ": its name is no D-Bus name";
            return false;
        }
        // The object path is the bus name with dots turned into slashes and hyphens into
        // underscores: org.ex-ample.Mail gives /org/ex_ample/Mail.
        QString path = QLatin1Char('/') + name;
        path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
        QDBusMessage activate = QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.Application"),
                                                               QStringLiteral("Activate"));
        // Activate takes a dictionary of platform data; an empty one is sent.
        activate << QVariantMap();
        // send() only queues the call and waits for no reply, so true means the request went out,
        // not that the application started.
        if (!QDBusConnection::sessionBus().send(activate))
            return false;
    } else {
        QStringList command = DesktopExec::commandLine(exec(), QUrl());
        if (command.isEmpty())
            return false;
        // The first word is the program and the rest are its arguments; the program starts in the
        // home directory.
        const QString program = command.takeFirst();
        if (!ApplicationSpawner::startDetached(program, command, QDir::homePath())) {
            qCWarning(lcLauncher) << "Could not start" << program << "for" << fileID();
            return false;
        }
    }
    return true;
}

void LauncherItem::reload()
{
    // The entry is parsed afresh rather than patched, and one itemChanged tells bindings to
    // re-read every property.
    m_entry = MDesktopEntry(m_filePath);
    emit itemChanged();
}
