#ifndef PINQUERYADAPTOR_H
#define PINQUERYADAPTOR_H

#include <QDBusAbstractAdaptor>

class PinQueryAgent;

// The D-Bus face of the PIN query agent, interface "com.korvo.PinQuery": two requestSimPin
// methods and the requestCanceled signal, relayed from the agent. QtDBus gives the calling
// message to the agent, which checks the caller.
class PinQueryAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvo.PinQuery")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.korvo.PinQuery\">\n"
                "    <method name=\"requestSimPin\"/>\n"
                "    <method name=\"requestSimPin\">\n"
                "      <arg name=\"modemPath\" type=\"s\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <signal name=\"requestCanceled\">\n"
                "      <arg name=\"modemPath\" type=\"s\"/>\n"
                "    </signal>\n"
                "  </interface>\n")

public:
    explicit PinQueryAdaptor(PinQueryAgent *agent);
    ~PinQueryAdaptor() override;

public slots:
    void requestSimPin();
    void requestSimPin(const QString &modemPath);

signals:
    void requestCanceled(const QString &modemPath);

private:
    PinQueryAgent *m_agent;
};

#endif
