#include "homeapplication.h"
#include "homestartup.h"

// The home program. The control groups come first, while the main thread is the only thread;
// everything else follows the application object.
int main(int argc, char **argv)
{
    HomeStartup::joinControlGroups();
    HomeStartup::addQmlDirectory();

    HomeApplication application(argc, argv, QString());
    HomeStartup startup;
    startup.run(&application);
    return application.exec();
}
