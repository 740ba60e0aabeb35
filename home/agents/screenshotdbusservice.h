#ifndef SCREENSHOTDBUSSERVICE_H
#define SCREENSHOTDBUSSERVICE_H

#include <QDBusContext>
#include <QDBusError>
#include <QDateTime>
#include <QObject>

#include <functional>

namespace Velmora {
class PolicyValue;
}

// Saves screenshots of the home window for privileged processes, on the session bus as
// "org.tavimobile.quillet" at "/org/tavimobile/quillet/screenshot". A requested path must name
// a new ".png" or ".jpg" file below the user's home directory, also after links are followed; a
// relative one is taken in the pictures directory, an empty one gets a time-stamped name there.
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

    // Seam for tests: the clock that names default files.
    void setClock(std::function<QDateTime()> clock);

public slots:
    void saveScreenshot(const QString &path);

private:
    // The file to write for a requested path, or an empty string with `reason` set.
    QString acceptedPath(const QString &path, QString *reason) const;
    QString defaultPath() const;
    void ensurePicturesDirectory() const;
    void refuse(QDBusError::ErrorType type, const QString &text);

    Paths m_paths;
    Velmora::PolicyValue *m_policy;
    std::function<QDateTime()> m_clock;
};

#endif
