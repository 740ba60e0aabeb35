#include "applicationspawner.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "processprotection.h"

// The home program. The control groups come first, while the main thread is the only thread;
// everything else follows the application object.
int main(int argc, char **argv)
{
    // The home program holds the privileged bus identity and the PIN codes typed into its agents.
    Quillet::protectProcessMemory();
    // While this is the only thread: applications are started by a process that leaves the
    // privileged group, and this one gives up the capabilities that came with it.
    ApplicationSpawner::start();
    HomeStartup::joinControlGroups();
    HomeStartup::addQmlDirectory();

    HomeApplication application(argc, argv, QString());
    HomeStartup startup;
    startup.run(&application);
    return application.exec();
}
