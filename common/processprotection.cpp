/*
 * Turns off core files and marks the process non-dumpable; both steps are always tried, and either
 * failing makes the result false.
 */
#include "processprotection.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace Quillet {

bool protectProcessMemory()
{
    const struct rlimit noCore = { 0, 0 };
    const bool coreOff = setrlimit(RLIMIT_CORE, &noCore) == 0;
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && coreOff;
}

} // namespace Quillet
