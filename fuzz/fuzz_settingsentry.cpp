// A settings entry file, added to the registry beside the entry files this tree ships and then
// removed again. Every item of the tree is read while the file is in; once it is out, the tree
// must be what the shipped files alone give.

#include "fuzzenvironment.h"
#include "pluginregistry.h"
#include "treeitem.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString FuzzFile = QStringLiteral("zz-fuzz.json");
PluginRegistry *registry = nullptr;
QString entriesDirectory;
QString baseline;

bool byName(const TreeItem *a, const TreeItem *b)
{
    return a->name() < b->name();
}

// The tree as text: each item's path, its file and its entry, in a stable order. The root's own
// entry is left out: like any item that keeps children from other files, the root keeps the data
// an unloaded file gave it (an entry with an empty path).
void describe(const TreeItem *item, QString *out)
{
    if (item->parentItem())
        *out += item->location().join(QLatin1Char('/')) + QLatin1Char(' ') + item->fromFile() + QLatin1Char(' ')
            + item->type() + QLatin1Char(' ') + item->title() + QLatin1Char(' ') + item->icon() + QLatin1Char('\n');
    const QList<TreeItem *> children = item->getSubitems(byName, 1);
    for (const TreeItem *child : children)
        describe(child, out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    const QString root = FuzzEnvironment::scratchDirectory();
    entriesDirectory = root + QStringLiteral("/entries");
    QDir().mkpath(entriesDirectory);
    QDir().mkpath(root + QStringLiteral("/translations"));
    // The shipped files, when the source tree is at hand (it is, from scripts/fuzz and ctest).
    const QString shipped = qEnvironmentVariable("QUILLET_SOURCE_DIR") + QStringLiteral("/plugins/settings/entries");
    const QStringList names = QDir(shipped).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(shipped + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            FuzzEnvironment::writeFile(entriesDirectory + QLatin1Char('/') + name, file.readAll());
    }
    registry = new PluginRegistry(entriesDirectory, root + QStringLiteral("/translations"));
    describe(registry->root(), &baseline);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    if (!FuzzEnvironment::writeFile(entriesDirectory + QLatin1Char('/') + FuzzFile,
                                    QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    registry->addEntriesForFile(FuzzFile);
    QString withFile;
    describe(registry->root(), &withFile);
    const QList<TreeItem *> items = registry->root()->getSubitems(byName, 64);
    for (const TreeItem *item : items) {
        item->data();
        item->shortTitle();
        item->count(2);
    }
    registry->removeEntriesForFile(FuzzFile);
    QFile::remove(entriesDirectory + QLatin1Char('/') + FuzzFile);
    QString after;
    describe(registry->root(), &after);
    if (after != baseline)
        abort();
    return 0;
}
