// Starts the application spawner for the group named on the command line, as the home program
// does first thing, then one application ("sleep 60") with a variable set after the start.
// Prints "started PID" or "refused", then waits until its standard input closes.
#include "applicationspawner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const bool spawnerReady = ApplicationSpawner::start(QString::fromLocal8Bit(argv[1]));
    QCoreApplication application(argc, argv);
    qputenv("QUILLET_SPAWNER_PROBE", "set after the start");

    qint64 pid = 0;
    if (ApplicationSpawner::startDetached(QStringLiteral("sleep"), { QStringLiteral("60") }, QString(), &pid))
        std::printf("started %lld %d\n", static_cast<long long>(pid), int(spawnerReady));
    else
        std::printf("refused %d\n", int(spawnerReady));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
