// The switcher over a stand-in process file system of 2,000 processes: 300 application windows
// open while 50 partner spaces are set and 30 launches are pending, through the whole stack
// (switcher, persistent and most-recently-used models). inotify sees every open of a process's
// "cmdline" file, so the program counts how often a command line is read per window; the
// benchmark times opening and closing the windows.
#include "benchsupport.h"

#include "launcheritem.h"
#include "mrusortedmodel.h"
#include "persistentswitchermodel.h"
#include "processinfo.h"
#include "qobjectlistmodel.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quillettesting.h"
#include "switchermodel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const int ProcessCount = 2000;
const int WindowCount = 300;
const int PartnerSpaceCount = 50;
const int FirstPid = 10000;

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Processes 10000 to 11999 each run "/usr/bin/korvo-app<n>"; every tenth application is
// D-Bus activated with MIME types, so the switcher makes a launcher item for its window, and
// applications 5, 15, 25, ... have launcher items of their own for pending launches.
class StandInSystem
{
public:
    StandInSystem()
    {
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("applications"));
        for (int n = 0; n < ProcessCount; ++n) {
            const QString directory = procDirectory() + QLatin1Char('/') + QString::number(FirstPid + n);
            root.mkpath(directory);
            const QByteArray program = "/usr/bin/korvo-app" + QByteArray::number(n);
            writeFile(directory + QStringLiteral("/cmdline"), program + '\0' + "--prestart" + '\0');
            if (n % 10 == 0)
                writeFile(desktopFile(n), "[Desktop Entry]\nType=Application\nName=App\nExec=" + program
                                              + "\nDBusActivatable=true\nMimeType=text/plain;\n");
            if (n % 10 == 5 && n < WindowCount) {
                const QString path = m_root.path() + QStringLiteral("/launch%1.desktop").arg(n);
                writeFile(path, "[Desktop Entry]\nType=Application\nName=App\nExec=" + program + '\n');
                m_launchPaths.append(path);
            }
        }
        for (int k = 0; k < PartnerSpaceCount; ++k) {
            // Half are known by the command they run, half by their package.
            const QByteArray keys = k % 2 ? "X-apkd-packageName=com.example.partner" + QByteArray::number(k)
                                          : "Exec=/usr/bin/korvo-partner" + QByteArray::number(k);
            const QString path = m_root.path() + QStringLiteral("/partner%1.desktop").arg(k);
            writeFile(path, "[Desktop Entry]\nType=Application\nName=Partner\n" + keys + '\n');
            m_partnerPaths.append(path);
        }
    }

    QString procDirectory() const { return m_root.path() + QStringLiteral("/proc"); }
    QString applicationsDirectory() const { return m_root.path() + QStringLiteral("/applications"); }
    QString desktopFile(int n) const { return applicationsDirectory() + QStringLiteral("/korvo-app%1.desktop").arg(n); }
    QStringList partnerPaths() const { return m_partnerPaths; }
    QStringList launchPaths() const { return m_launchPaths; }

private:
    QTemporaryDir m_root;
    QStringList m_partnerPaths;
    QStringList m_launchPaths;
};

// Counts the opens of "cmdline" files below the process directories.
class CommandLineReads
{
public:
    explicit CommandLineReads(const QString &procDirectory)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (int n = 0; n < ProcessCount; ++n) {
            const QByteArray directory = QFile::encodeName(procDirectory + QLatin1Char('/') + QString::number(FirstPid + n));
            inotify_add_watch(m_fd, directory.constData(), IN_OPEN);
        }
    }
    ~CommandLineReads() { ::close(m_fd); }

    // The opens since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0 && qstrcmp(event->name, "cmdline") == 0)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

// The stack as the home screen's QML builds it.
struct Switcher
{
    Switcher(const StandInSystem &system, const std::vector<std::unique_ptr<LauncherItem>> &partners,
             const std::vector<std::unique_ptr<LauncherItem>> &launches)
    {
        for (const auto &partner : partners)
            partnerSpaces.addItem(partner.get());
        switcher.setProcessInfo(ProcessInfo(system.procDirectory(), system.applicationsDirectory()));
        switcher.setPartnerspaces(&partnerSpaces);
        switcher.componentComplete();
        persistent.setModel(&switcher);
        for (const auto &launch : launches)
            persistent.append(launch.get());
        mru.setModel(&persistent);
    }

    QObjectListModel partnerSpaces;
    SwitcherModel switcher;
    PersistentSwitcherModel persistent;
    MruSortedModel mru;
};

struct Fixture
{
    Fixture()
    {
        for (const QString &path : system.partnerPaths())
            partners.emplace_back(new LauncherItem(path));
        // Launches pending for applications 5, 15, 25, ...: their windows take these entries.
        for (const QString &path : system.launchPaths())
            launches.emplace_back(new LauncherItem(path));
    }

    void openWindows()
    {
        for (int n = 0; n < WindowCount; ++n) {
            QuilletTesting::WindowSpec description;
            description.processId = FirstPid + n;
            description.className = QStringLiteral("com.example.app%1").arg(n);
            description.title = QStringLiteral("Application %1").arg(n);
            QuilletTesting::addWindow(description);
        }
    }

    static void closeWindows()
    {
        QuilletCompositor *compositor = QuilletTesting::compositor();
        const QList<int> ids = compositor->windowIds();
        for (int id : ids)
            compositor->removeWindow(id);
    }

    StandInSystem system;
    std::vector<std::unique_ptr<LauncherItem>> partners;
    std::vector<std::unique_ptr<LauncherItem>> launches;
};

Fixture *s_fixture = nullptr;

void BM_SwitcherOpensAndClosesWindows(benchmark::State &state)
{
    Switcher switcher(s_fixture->system, s_fixture->partners, s_fixture->launches);
    for (auto _ : state) {
        s_fixture->openWindows();
        benchmark::DoNotOptimize(switcher.mru.count());
        Fixture::closeWindows();
    }
}

BENCHMARK(BM_SwitcherOpensAndClosesWindows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    s_fixture = &fixture;
    QuilletTesting::compositor();

    int reads = 0;
    int entries = 0;
    {
        CommandLineReads commandLineReads(fixture.system.procDirectory());
        Switcher switcher(fixture.system, fixture.partners, fixture.launches);
        commandLineReads.take();
        fixture.openWindows();
        reads = commandLineReads.take();
        entries = switcher.persistent.rowCount();
        Fixture::closeWindows();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("%d windows, %d switcher entries, %d command-line reads\n", WindowCount, entries, reads);
    std::printf("RATIO switcher-procreads %.3f\n", double(reads) / WindowCount);
    return 0;
}
