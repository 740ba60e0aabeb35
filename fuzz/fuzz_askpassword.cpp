// A query file of the ask-password protocol, read from disk as the agent reads it.

#include "askpasswordfile.h"
#include "fuzzenvironment.h"

#include <QScopeGuard>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    static const QString path = FuzzEnvironment::scratchDirectory() + QStringLiteral("/ask.fuzz");
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    AskPasswordFile file;
    file.read(path, getuid());
    return 0;
}
