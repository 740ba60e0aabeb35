#ifndef TIMEZONEPATHS_H
#define TIMEZONEPATHS_H

// The system files the time-zone plug-in reads.
namespace TimezonePaths {

// The system's zone, a symbolic link into the zone directory.
constexpr char Localtime[] = "/etc/localtime";
// Where the system's zone files live; a link target below it names a zone.
constexpr char ZoneInfoDirectory[] = "/usr/share/zoneinfo/";

} // namespace TimezonePaths

#endif
