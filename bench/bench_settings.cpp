// The settings entry registry over 500 entry files of 20 entries each: the first scan against
// reading and parsing the same files with QJsonDocument alone, a rescan after one file went
// (which must not read the other files again), a change of 50 masked paths and reading every
// title.
#include "benchsupport.h"

#include "mgconfitem.h"
#include "pluginregistry.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>
#include <unistd.h>

namespace {

// 500 × 20 = 10,000 entries in all.
const int FileCount = 500;
const int EntriesPerFile = 20;
const QString MaskedKey = QStringLiteral("/apps/korvo-settings/maskedSettings");

// Set by writeFixture before any benchmark runs.
QString s_directory;

// Padded to three digits, e.g. 7 becomes "entries-007.json", so names from 0 to 999 sort
// alphabetically in numeric order.
QString fileName(int file)
{
    return QStringLiteral("entries-%1.json").arg(file, 3, 10, QLatin1Char('0'));
}

// For example, file 123 with entry 4 gives "system_settings/section3/page123/entry4", unique for
// each pair.
QString entryPath(int file, int entry)
{
    return QStringLiteral("system_settings/section%1/page%2/entry%3").arg(file % 10).arg(file).arg(entry);
}

void writeFixture()
{
    s_directory = qEnvironmentVariable("QUILLET_TEST_TMPDIR", QDir::tempPath()) + QStringLiteral("/bench-settings");
    // Removing the directory first keeps files from an earlier run out of the scan. The "-aside"
    // sibling is where BM_RescanOneFileRemoved parks a file.
    QDir(s_directory).removeRecursively();
    QDir().mkpath(s_directory);
    QDir().mkpath(s_directory + QStringLiteral("-aside"));
    for (int file = 0; file < FileCount; ++file) {
        QByteArray json = "{\"translation_catalog\": \"\", \"entries\": [";
        for (int entry = 0; entry < EntriesPerFile; ++entry) {
            json += (entry ? ",\n" : "") + QByteArray("{\"path\": \"") + entryPath(file, entry).toUtf8()
                + "\", \"type\": \"bool\", \"title\": \"Entry " + QByteArray::number(entry)
                + "\", \"icon\": \"image://theme/icon-m-" + QByteArray::number(entry)
                + "\", \"order\": " + QByteArray::number(entry)
                + ", \"params\": {\"key\": \"/bench/" + QByteArray::number(file) + "/" + QByteArray::number(entry)
                + "\", \"allow_favorite\": true}}";
        }
        QFile out(s_directory + QLatin1Char('/') + fileName(file));
        out.open(QIODevice::WriteOnly);
        out.write(json + "]}");
    }
}

std::unique_ptr<PluginRegistry> makeRegistry()
{
    return std::make_unique<PluginRegistry>(s_directory, QString());
}

void rescan(PluginRegistry &registry)
{
    // Calls the member by name, directly on this thread, so the rescan is finished when the call
    // returns. If no invokable member has that name, invokeMethod returns false and nothing
    // happens.
    QMetaObject::invokeMethod(&registry, "monitoredDirectoryChanged", Qt::DirectConnection);
}

void BM_FirstScan(benchmark::State &state)
{
    // Kept until the end: the scan at start-up does not follow the teardown of another tree.
    std::vector<std::unique_ptr<PluginRegistry>> registries;
    for (auto _ : state) {
        // A new registry each iteration, so memory grows with the iteration count.
        registries.push_back(makeRegistry());
        benchmark::DoNotOptimize(registries.back()->root());
    }
}

void BM_RawJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        const QStringList names = QDir(s_directory).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names) {
            QFile file(s_directory + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
            // Using the array size keeps the parse from being optimised away.
            benchmark::DoNotOptimize(document.object().value(QLatin1String("entries")).toArray().size());
        }
    }
}

void BM_RescanOneFileRemoved(benchmark::State &state)
{
    auto registry = makeRegistry();
    // File 250.
    const QString name = fileName(FileCount / 2);
    const QString inside = s_directory + QLatin1Char('/') + name;
    const QString aside = s_directory + QStringLiteral("-aside/") + name;
    for (auto _ : state) {
        // Only the rescan after removal is timed. Restoring the file and rescanning again, both
        // untimed, returns the registry to all 500 files for the next iteration.
        state.PauseTiming();
        QFile::rename(inside, aside);
        state.ResumeTiming();
        rescan(*registry);
        state.PauseTiming();
        QFile::rename(aside, inside);
        rescan(*registry);
        state.ResumeTiming();
    }
}

void BM_MaskFiftyPaths(benchmark::State &state)
{
    auto registry = makeRegistry();
    QStringList masked;
    for (int i = 0; i < 50; ++i)
        masked.append(entryPath(i * (FileCount / 50), i % EntriesPerFile));
    MGConfItem item(MaskedKey);
    for (auto _ : state) {
        // Both the set and the clear are timed.
        item.set(masked);
        item.set(QVariant());
    }
}

void BM_ReadEveryTitle(benchmark::State &state)
{
    auto registry = makeRegistry();
    // Sorted by pointer value, a fixed but arbitrary order. The list is built once, untimed, so
    // the loop times only title().
    const QList<TreeItem *> items = registry->root()->getSubitems(
        [](const TreeItem *a, const TreeItem *b) { return a < b; }, 100);
    for (auto _ : state) {
        int length = 0;
        for (const TreeItem *item : items)
            length += item->title().size();
        benchmark::DoNotOptimize(length);
    }
}

BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanOneFileRemoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskFiftyPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryTitle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The fixture must exist before runBenchmarks, because every benchmark reads s_directory.
    writeFixture();
    return runBenchmarks(argc, argv,
                         { { QStringLiteral("settings-scan"), QStringLiteral("BM_FirstScan"), QStringLiteral("BM_RawJsonParse"),
                             1.5 },
                           { QStringLiteral("settings-rescan"), QStringLiteral("BM_RescanOneFileRemoved"),
                             QStringLiteral("BM_FirstScan") } });
}
