#ifndef FUZZENVIRONMENT_H
#define FUZZENVIRONMENT_H

#include <QByteArray>
#include <QString>

// The process around a fuzz target: a scratch directory that stands in for HOME, the XDG
// directories and TMPDIR, bus addresses that lead nowhere (so nothing reaches a real bus), an
// offscreen application object and silenced Qt messages (QUILLET_FUZZ_VERBOSE=1 keeps them).
class FuzzEnvironment
{
public:
    enum Application { Core, Gui };

    // Sets everything up once; later calls return at once.
    static void setUp(Application application = Core);
    // The scratch directory; it lives as long as the process.
    static QString scratchDirectory();
    // Delivers the events the input posted (queued calls, deferred deletes), as the program's
    // event loop would, so that they neither pile up nor carry over to the next input.
    static void settle();
    // Replaces the file at `path` with `contents`, with mode 0644.
    static bool writeFile(const QString &path, const QByteArray &contents);

private:
    FuzzEnvironment() = delete;
};

#endif
