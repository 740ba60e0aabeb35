/*
 * Sets up the process once for a fuzz target. A temporary scratch tree backs HOME, the XDG
 * directories and TMPDIR, and the bus addresses point at sockets that nothing creates. Qt is sent
 * offscreen with software Quick rendering, and a Core or Gui application object is created that
 * lasts for the rest of the run.
 */
#include "fuzzenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir *scratch = nullptr;

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

void FuzzEnvironment::setUp(Application application)
{
    // A second call returns here, so only one application object is ever created.
    if (scratch)
        return;
    scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quillet-fuzz-XXXXXX"));
    if (!scratch->isValid())
        qFatal("Cannot create a scratch directory below %s", qPrintable(QDir::tempPath()));
    const QByteArray root = QFile::encodeName(scratch->path());
    const struct {
        const char *variable;
        const char *subdirectory;
    } directories[] = { { "HOME", "/home" },          { "XDG_CONFIG_HOME", "/home/.config" },
                        { "XDG_DATA_HOME", "/home/.local/share" }, { "XDG_CACHE_HOME", "/home/.cache" },
                        { "XDG_RUNTIME_DIR", "/runtime" }, { "TMPDIR", "/tmp" } };
    // Each variable gets its own directory below the scratch root, and the directory is created
    // first; for example, XDG_CACHE_HOME becomes the root followed by /home/.cache.
    for (const auto &directory : directories) {
        const QByteArray path = root + directory.subdirectory;
        QDir().mkpath(QFile::decodeName(path));
        qputenv(directory.variable, path);
    }
    // The XDG base directory rules require the runtime directory to be usable only by its owner,
    // so it is set to mode 0700.
    QFile::setPermissions(QFile::decodeName(root + "/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing listens there: every bus call fails at once, and no bus is started on demand.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/no-system-bus");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qunsetenv("QUILLET_DATA_DIR");
    if (qgetenv("QUILLET_FUZZ_VERBOSE") != "1")
        qInstallMessageHandler(discardMessage);

    // These are static because the application object keeps references to argc and argv, so they
    // must outlive it.
    static int argc = 1;
    static char name[] = "quillet-fuzz";
    static char *argv[] = { name, nullptr };
    if (application == Gui)
        new QGuiApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

QString FuzzEnvironment::scratchDirectory()
{
    return scratch ? scratch->path() : QString();
}

void FuzzEnvironment::settle()
{
    QCoreApplication::sendPostedEvents();
    // The plain call above does not deliver deferred deletes; they need this second, explicit
    // call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool FuzzEnvironment::writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The result is true only when every byte was written; the permission change after closing
    // does not affect it.
    const bool written = file.write(contents) == contents.size();
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return written;
}
