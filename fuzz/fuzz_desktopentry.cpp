// Desktop entry files: parsed from a file, then every accessor, localised ones included.

#include "fuzzenvironment.h"
#include "mdesktopentry.h"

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
    // The guard runs settle on every return, including the early one after a failed write.
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    // The path is built once; each input overwrites the same file.
    static const QString path = FuzzEnvironment::scratchDirectory() + QStringLiteral("/entry.desktop");
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    const MDesktopEntry entry(path);
    // The localised lookups below go through this copy, so a copied entry is exercised as well as
    // the original.
    const MDesktopEntry copy = entry;
    entry.isValid();
    entry.type();
    entry.name();
    entry.genericName();
    entry.comment();
    entry.icon();
    entry.exec();
    entry.tryExec();
    entry.path();
    entry.mimeType();
    entry.categories();
    entry.noDisplay();
    entry.hidden();
    entry.terminal();
    entry.dbusActivatable();
    // The input may or may not contain these group and key names, so lookups of both present and
    // missing keys are exercised.
    entry.contains(QStringLiteral("Desktop Action Compose"), QStringLiteral("Exec"));
    entry.value(QStringLiteral("Desktop Action Compose"), QStringLiteral("Name"));
    entry.booleanValue(QStringLiteral("X-Quillet-Kept"));
    // The locales cover territory with encoding and modifier, modifier only, language only, the
    // empty string and "C", so lookups get each of these shapes.
    for (const char *locale : { "de_DE.UTF-8@euro", "sr_RS@latin", "fi", "", "C" }) {
        copy.localizedValue(QStringLiteral("Name"), QString::fromLatin1(locale));
        copy.localizedStringListValue(QStringLiteral("Keywords"), QString::fromLatin1(locale));
    }
    entry.stringListValue(QStringLiteral("Actions"));
    return 0;
}
