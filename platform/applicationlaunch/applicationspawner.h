#ifndef APPLICATIONSPAWNER_H
#define APPLICATIONSPAWNER_H

#include <QString>
#include <QStringList>

// Starts the processes of applications without the privileges of the program that asks.
//
// A shell program may hold the group that privileged services trust, granted by its service
// manager together with the capability to change groups. Applications it starts must get
// neither. A supplementary group can only be shed with that capability, which the program
// itself should not keep either, so the group is shed once, at start-up, by a small process
// forked for the purpose: the spawner leaves the group, gives up every capability and then
// starts each application it is asked to. The program gives up its capabilities too and keeps
// the group.
class ApplicationSpawner
{
public:
    // Forks the spawner when this process holds the group `privilegedGroup` (looked up by
    // name). Call it first in main(), while the process has a single thread. Without the group
    // there is nothing to shed and applications start directly. Returns false when the group is
    // held and cannot be shed: applications are then refused.
    static bool start(const QString &privilegedGroup = QStringLiteral("privileged"));

    // Whether this process holds the group named `group` (real, effective, saved or
    // supplementary).
    static bool processHoldsGroup(const QString &group);

    // Starts `program` detached, in `workingDirectory` (this process's own when empty) with this
    // process's current environment. Refused while this process holds the privileged group
    // and no spawner could shed it.
    static bool startDetached(const QString &program, const QStringList &arguments,
                              const QString &workingDirectory = QString(), qint64 *pid = nullptr);
};

#endif
