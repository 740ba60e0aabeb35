#ifndef SCREENSHOTDBUSSERVICE_H
#define SCREENSHOTDBUSSERVICE_H

#include "screenshotdirectory.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QQuickItemGrabResult;

namespace Velmora {
class PolicyValue;
}

// Saves screenshots of the home window for privileged processes, on the session bus as
// "org.tavimobile.quillet" at "/org/tavimobile/quillet/screenshot". A requested path must name
// a new ".png" or ".jpg" file below the user's home directory, reached without links; a relative
// one is taken in the pictures directory, an empty one gets a time-stamped name there, and the
// pictures directory must lie in home too. Accepted requests wait in a short queue and are
// captured one after the other, each answered once its file is written; a full queue refuses.
class ScreenshotDBusService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tavimobile.quillet")

public:
    struct Paths
    {
        Paths();
        QString homeDirectory;
        QString picturesDirectory;
    };

    explicit ScreenshotDBusService(QObject *parent = nullptr, const Paths &paths = Paths());
    ~ScreenshotDBusService() override;

    // Requests waiting for their capture, the one being captured included.
    static constexpr int MaximumQueuedRequests = 16;

    // Seam for tests: the clock that names default files.
    void setClock(std::function<QDateTime()> clock);

public slots:
    void saveScreenshot(const QString &path);

private:
    struct Request
    {
        ScreenshotDirectory directory;
        QString fileName;
        bool fromDBus = false;
        QDBusConnection connection { QString() };
        QDBusMessage message;
    };

    // The directory and name to write for a requested path; false with `reason` set.
    bool acceptPath(const QString &path, Request *request, QString *reason) const;
    bool acceptDefaultPath(Request *request, QString *reason) const;
    void refuse(QDBusError::ErrorType type, const QString &text);
    void startNextCapture();
    void finishCapture();
    // Writes the captured image; the error text for the caller, empty on success.
    QString writeImage(const Request &request) const;
    void answer(const Request &request, QDBusError::ErrorType type, const QString &error);

    Paths m_paths;
    Velmora::PolicyValue *m_policy;
    std::function<QDateTime()> m_clock;
    std::deque<Request> m_queue; // the front one is being captured while m_grab is set
    QSharedPointer<QQuickItemGrabResult> m_grab;
    QTimer m_grabTimeout;
};

#endif
