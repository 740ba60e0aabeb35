#ifndef PROCESSPROTECTION_H
#define PROCESSPROTECTION_H

namespace Quillet {

// Keeps this process's memory to itself: no other process of the same user may attach to it or
// read /proc/<pid>/mem, and a crash writes no core file. For programs that hold typed secrets
// (passwords, codes) or a privileged bus identity. Returns false when the kernel refused.
bool protectProcessMemory();

} // namespace Quillet

#endif
