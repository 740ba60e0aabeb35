// A keyboard layout description file, read from disk as the layout model reads it.

#include "fuzzenvironment.h"
#include "layoutfilereader.h"

#include <QScopeGuard>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    // The path is built once; each input overwrites this one file before it is read.
    static const QString path = FuzzEnvironment::scratchDirectory() + QStringLiteral("/layouts.conf");
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    // When the file yields no groups, the loop below does nothing.
    const QList<LayoutFileReader::Group> groups = LayoutFileReader::read(path);
    for (const LayoutFileReader::Group &group : groups) {
        group.value(QStringLiteral("name"), QString());
        // Looks up one key with a non-empty second argument, alongside the lookup above with an
        // empty QString.
        group.value(QStringLiteral("languageCode"), QStringLiteral("EN"));
    }
    return 0;
}
