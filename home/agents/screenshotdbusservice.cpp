/*
 * Serves the saveScreenshot D-Bus slot. A call must pass the privilege and policy checks, then its
 * path is turned into an opened ScreenshotDirectory and a file name, and the request joins a
 * queue. startNextCapture grabs the scene image for the front request without blocking.
 * finishCapture is reached from the grab's ready signal or from the timeout: it writes the file,
 * answers, and schedules the next start. m_queue and m_grab are the shared state: while m_grab is
 * set the front request is the one in capture, and only one grab runs at a time.
 */
#include "screenshotdbusservice.h"

#include "busname.h"
#include "homeapplication.h"
#include "homelogging.h"
#include "homepaths.h"
#include "homewindow.h"
#include "policyvalue.h"
#include "privilegecheck.h"
#include "quilletnotification.h"
#include "systemnotification.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QQuickItem>
#include <QQuickItemGrabResult>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString ObjectPath = QStringLiteral("/org/tavimobile/quillet/screenshot");
const QString ServiceName = QStringLiteral("org.tavimobile.quillet");
// Enough for every request of one second; a default name is never reused.
constexpr int MaxDefaultNameSuffix = 1000;
// No file system takes longer paths; a longer request is refused before it is looked at.
constexpr int MaxPathLength = 4096;
// A scene that has not rendered by then will not: the request fails instead of holding the queue.
constexpr int GrabTimeoutMs = 5000;

// The denial and the success notice both go through here, as transient notifications with urgency
// 2 and the text as the preview body.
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

// Splits on '/' and reports any component that starts with a dot. This catches '.' and '..' as
// well as hidden names: 'a/../b.png' and '.cache/x.png' both match. An empty component, as in
// 'a//b.png', does not.
bool hasHiddenPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::any_of(parts.cbegin(), parts.cend(),
                       [](const QString &part) { return part.startsWith(QLatin1Char('.')); });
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
    m_grabTimeout.setSingleShot(true);
    m_grabTimeout.setInterval(GrabTimeoutMs);
    connect(&m_grabTimeout, &QTimer::timeout, this, &ScreenshotDBusService::finishCapture);

    QDBusConnection bus = QDBusConnection::sessionBus();
    // When the object cannot be registered, the bus name is not claimed either.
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
    // The privilege check runs before the policy check; a refused caller gets the denial
    // notification.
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

    Request request;
    QString reason;
    // An empty path takes a generated name in the pictures directory; any other path goes through
    // acceptPath. Either one fills `request` with the opened directory and the file name.
    const bool accepted = path.isEmpty() ? acceptDefaultPath(&request, &reason) : acceptPath(path, &request, &reason);
    if (!accepted) {
        refuse(QDBusError::Failed, QStringLiteral("File path for screenshot not accepted: ") + reason);
        return;
    }
    // This is checked after acceptance. The queue holds at most MaximumQueuedRequests, the one in
    // capture included, so with 16 pending the next call is refused.
    if (int(m_queue.size()) >= MaximumQueuedRequests) {
        refuse(QDBusError::LimitsExceeded, QStringLiteral("Too many screenshot requests"));
        return;
    }

    // Answered once the file is written: the capture waits for the scene graph, and meanwhile
    // the event loop goes on serving other calls, which queue behind this one.
    if (calledFromDBus()) {
        // Tells QtDBus not to reply when this slot returns; answer sends the reply when the
        // request ends.
        setDelayedReply(true);
        request.fromDBus = true;
        request.connection = connection();
        // The connection and message are kept so that answer can reply after this slot has
        // returned.
        request.message = message();
    }
    m_queue.push_back(std::move(request));
    // Only a request that finds the queue empty starts a capture; later ones are started one after
    // the other from finishCapture.
    if (m_queue.size() == 1)
        startNextCapture();
}

bool ScreenshotDBusService::acceptPath(const QString &path, Request *request, QString *reason) const
{
    if (path.size() > MaxPathLength) {
        *reason = QStringLiteral("path too long");
        return false;
    }
    // The suffix test is case-sensitive, so 'shot.PNG' is refused.
    if (!path.endsWith(QLatin1String(".png")) && !path.endsWith(QLatin1String(".jpg"))) {
        *reason = QStringLiteral(".png/.jpg suffix not included");
        return false;
    }
    if (hasHiddenPart(path)) {
        *reason = QStringLiteral("path includes hidden part or '..'");
        return false;
    }

    // A relative name means the pictures directory, never the working directory of this process.
    const bool relative = !path.startsWith(QLatin1Char('/'));
    // For example, 'shots/a.png' becomes the pictures directory plus '/shots/a.png', cleaned. An
    // absolute path is only cleaned.
    const QFileInfo file(
        QDir::cleanPath(relative ? m_paths.picturesDirectory + QLatin1Char('/') + path : path));
    // Only the pictures directory is made when missing; a directory named in a request must be
    // there, or the place could not be confirmed.
    if (relative)
        ScreenshotDirectory::open(m_paths.homeDirectory, QDir::cleanPath(m_paths.picturesDirectory), true);
    // Opened without creating, so for 'shots/a.png' the 'shots' directory must already exist. A
    // directory outside home, or one reached through a link, fails here.
    request->directory = ScreenshotDirectory::open(m_paths.homeDirectory, file.path(), false);
    if (!request->directory.isValid()) {
        *reason = QStringLiteral("path must be under home directory");
        return false;
    }
    request->fileName = file.fileName();
    // Checked now so the request is refused early. createFile checks again with O_EXCL when the
    // image is written, since the name may be taken in the meantime.
    if (request->directory.contains(request->fileName)) {
        *reason = QStringLiteral("File exists");
        return false;
    }
    return true;
}

bool ScreenshotDBusService::acceptDefaultPath(Request *request, QString *reason) const
{
    request->directory = ScreenshotDirectory::open(m_paths.homeDirectory, QDir::cleanPath(m_paths.picturesDirectory), true);
    if (!request->directory.isValid()) {
        *reason = QStringLiteral("path must be under home directory");
        return false;
    }
    // The C locale keeps the digits the same whatever the user's locale. The stem is fourteen
    // digits, from the year down to the second.
    const QString stem = QLocale::c().toString(m_clock(), QStringLiteral("yyyyMMddhhmmss"));
    const QString suffix = QStringLiteral(".png");
    // Another screenshot of the same second, also one still in the queue, takes the first free
    // numbered name.
    const auto isFree = [this, request](const QString &name) {
        return !request->directory.contains(name)
            && std::none_of(m_queue.cbegin(), m_queue.cend(), [&name](const Request &queued) {
                   return queued.fileName == name;
               });
    };
    // Tries the stem itself, then stem_1 up to stem_1000, which is 1001 names in all. Because
    // queued names count as taken, two calls in the same second get stem.png and stem_1.png.
    for (int number = 0; number <= MaxDefaultNameSuffix; ++number) {
        const QString name = number == 0 ? stem + suffix : stem + QLatin1Char('_') + QString::number(number) + suffix;
        if (isFree(name)) {
            request->fileName = name;
            return true;
        }
    }
    *reason = QStringLiteral("no free file name");
    return false;
}

void ScreenshotDBusService::startNextCapture()
{
    // Each pass either starts one grab and returns, or fails the front request and tries the next
    // one. The queue therefore never stalls on a request that cannot be grabbed.
    while (!m_queue.empty()) {
        // Grab the scene itself: a window grab gives nothing on platforms without a frame buffer.
        HomeApplication *application = HomeApplication::instance();
        HomeWindow *window = application ? application->mainWindowInstance() : nullptr;
        QQuickItem *scene = window ? window->contentItem() : nullptr;
        // The window's size is used unless it is empty; then the scene item's size is used. With
        // no scene the size is empty and no grab is made. A 0x0 window with a 720x1280 scene is
        // grabbed at 720x1280.
        const QSize size = !scene ? QSize() : window->size().isEmpty() ? scene->size().toSize() : window->size();
        if (!size.isEmpty())
            m_grab = scene->grabToImage(size);
        if (m_grab) {
            connect(m_grab.data(), &QQuickItemGrabResult::ready, this, &ScreenshotDBusService::finishCapture);
            // Whichever of the timeout and the ready signal comes first reaches finishCapture and
            // finishes the request.
            m_grabTimeout.start();
            return;
        }
        qCWarning(lcHome) << "Could not grab the home window for a screenshot";
        answer(m_queue.front(), QDBusError::Failed, QStringLiteral("Screenshot could not be saved"));
        m_queue.pop_front();
    }
}

void ScreenshotDBusService::finishCapture()
{
    // Returns when no grab is running, so a late signal or timeout after the request has ended
    // does nothing.
    if (!m_grab || m_queue.empty())
        return;
    m_grabTimeout.stop();
    // Taken off the queue before the write; answer then uses this local copy, which still holds
    // the reply message.
    const Request request = std::move(m_queue.front());
    m_queue.pop_front();
    const QString error = writeImage(request);
    // A grab that timed out may still report later: it must not finish the next request.
    m_grab->disconnect(this);
    m_grab.reset();
    if (error.isEmpty()) {
        answer(request, QDBusError::NoError, QString());
        //% "Screenshot captured"
        publishNotification("icon-lock-information", qtTrId("quillet_korvo-screenshot_captured"));
    } else {
        answer(request, QDBusError::Failed, error);
    }
    // The next capture starts from the event loop, not from inside the grab's signal.
    if (!m_queue.empty())
        QMetaObject::invokeMethod(this, &ScreenshotDBusService::startNextCapture, Qt::QueuedConnection);
}

QString ScreenshotDBusService::writeImage(const Request &request) const
{
    const QString failed = QStringLiteral("Screenshot could not be saved");
    const QImage image = m_grab->image();
    if (image.isNull()) {
        qCWarning(lcHome) << "Could not grab the home window for a screenshot";
        return failed;
    }
    const int descriptor = request.directory.createFile(request.fileName);
    if (descriptor < 0) {
        // createFile uses O_EXCL, so a file made under this name after acceptance gives EEXIST.
        // The caller then gets the same message that acceptance would have given.
        if (errno == EEXIST)
            return QStringLiteral("File path for screenshot not accepted: File exists");
        qCWarning(lcHome) << "Cannot create the screenshot file" << request.fileName << strerror(errno);
        return failed;
    }
    QFile file;
    // AutoCloseHandle makes the QFile own the descriptor, so it is closed together with `file`.
    file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    // The format comes from the name's suffix, 'png' or 'jpg'. Default names always end in png.
    QImageWriter writer(&file, QFileInfo(request.fileName).suffix().toLatin1());
    if (!writer.write(image) || !file.flush()) {
        qCWarning(lcHome) << "Cannot write the screenshot" << request.fileName << writer.errorString();
        file.close();
        // A half-written file is removed, so the name is free again.
        request.directory.removeFile(request.fileName);
        return failed;
    }
    return QString();
}

void ScreenshotDBusService::answer(const Request &request, QDBusError::ErrorType type, const QString &error)
{
    // A request made without D-Bus has no caller to answer, so a failure is only logged.
    if (!request.fromDBus) {
        if (type != QDBusError::NoError)
            qCWarning(lcHome).noquote() << error;
        return;
    }
    request.connection.send(type == QDBusError::NoError ? request.message.createReply()
                                                        : request.message.createErrorReply(type, error));
}

void ScreenshotDBusService::refuse(QDBusError::ErrorType type, const QString &text)
{
    // sendErrorReply applies only inside a D-Bus call; a direct call logs the text instead.
    if (calledFromDBus())
        sendErrorReply(type, text);
    else
        qCWarning(lcHome).noquote() << text;
}
