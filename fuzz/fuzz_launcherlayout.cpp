// The launcher layout file, read by the launcher folder model over a small set of installed
// applications, with model testers on the model and every folder that aborts on any
// inconsistency. Every application must be placed exactly once, whatever the file says.

#include "fuzzenvironment.h"
#include "launcherfolderitem.h"
#include "launcherfoldermodel.h"
#include "launcheritem.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Created once over the applications installed in LLVMFuzzerInitialize; each input only rewrites
// the layout file and reloads it.
LauncherFolderModel *model = nullptr;
// The number of entries that must appear in the model. The hidden and nodisplay entries are
// installed later and are not counted.
int applications = 0;

// Writes a minimal desktop entry. `extra` adds more keys to the same group; for example, "go"
// gives go.desktop with Name=go and Exec=go.
void install(const QString &directory, const char *name, const char *extra = "")
{
    FuzzEnvironment::writeFile(directory + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".desktop"),
                               QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + name + "\n" + extra);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    const QString directory = FuzzEnvironment::scratchDirectory() + QStringLiteral("/applications");
    QDir().mkpath(directory);
    // The config file's directory must exist before any input can be written to it.
    QDir().mkpath(QFileInfo(LauncherFolderModel::configFile()).path());
    for (const char *name : { "korvo-mail", "korvo-camera", "chess", "go", "notes" })
        install(directory, name);
    // Counts the five names of the loop above; the two entries installed next must stay out of the
    // model.
    applications = 5;
    install(directory, "hidden", "Hidden=true\n");
    install(directory, "nodisplay", "NoDisplay=true\n");
    model = new LauncherFolderModel;
    // Fatal mode aborts on the first inconsistent signal, including those that load() emits.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    model->setDirectories({ directory });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    if (!FuzzEnvironment::writeFile(LauncherFolderModel::configFile(),
                                    QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    // Rebuilds folders and order from the file just written.
    model->load();

    // A set of item pointers exposes duplicates. If one application sits in two folders and
    // another is missing, count is still 5 but the set holds 4.
    QSet<QObject *> placed;
    int count = 0;
    for (int row = 0; row < model->itemCount(); ++row) {
        QObject *item = model->get(row);
        if (auto *folder = qobject_cast<LauncherFolderItem *>(item)) {
            folder->title();
            folder->iconId();
            if (folder->itemCount() == 0)
                abort(); // empty folders are dropped
            for (int member = 0; member < folder->itemCount(); ++member) {
                placed.insert(folder->get(member));
                ++count;
            }
        } else {
            placed.insert(item);
            ++count;
        }
    }
    // count catches missing or extra placements; the set's size catches one item placed twice.
    if (count != applications || placed.size() != applications)
        abort();
    return 0;
}
