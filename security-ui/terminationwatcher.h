#ifndef TERMINATIONWATCHER_H
#define TERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into terminationRequested() in the event loop, so that the program
// can leave its event loop and unregister its agents instead of dying on the signal.
class TerminationWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested();

private:
    static void handleSignal(int signal);
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

#endif
