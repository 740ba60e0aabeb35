#ifndef VOICECALLADAPTOR_H
#define VOICECALLADAPTOR_H

#include <QDBusAbstractAdaptor>

class VoicecallAgent;

// "org.bluez.VoiceCallAgent" of the voice-call agent. Only the current owner of "org.bluez" may
// call it, and Dial refuses anything that does not look like a telephone number.
class VoicecallAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.VoiceCallAgent")

public:
    explicit VoicecallAdaptor(VoicecallAgent *agent);

public slots:
    void Dial(const QString &number);
    // BlueZ drops the agent; there is nothing to forget.
    void Release();

private:
    VoicecallAgent *m_agent;
};

#endif
