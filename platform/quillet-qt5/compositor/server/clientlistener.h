#ifndef CLIENTLISTENER_H
#define CLIENTLISTENER_H

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

// The compositor's listening socket. It accepts connections itself rather than leaving that to
// the protocol library, whose listener retries a failed accept at once, for as long as the
// process is out of descriptors: here a failed accept pauses listening for a while, longer each
// time it fails again.
class ClientListener : public QObject
{
    Q_OBJECT

public:
    explicit ClientListener(QObject *parent = nullptr);
    ~ClientListener() override;

    // Listens on `name` under the runtime directory, holding the lock file beside it as the
    // protocol library does. False when the name is taken or the socket cannot be opened.
    bool listen(const QByteArray &runtimeDirectory, const QByteArray &name);
    // Receives each accepted connection's descriptor and owns it from then on.
    void setConnectionHandler(std::function<void(int)> handler);

private:
    void acceptPending();
    void pause(int error);
    void close();

    std::function<void(int)> m_handler;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_resume;
    int m_pauseMs = 0;
    int m_socket = -1;
    int m_lock = -1;
    QByteArray m_path;
    QByteArray m_lockPath;
};

#endif
