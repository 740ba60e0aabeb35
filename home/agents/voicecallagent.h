#ifndef VOICECALLAGENT_H
#define VOICECALLAGENT_H

#include <QDBusContext>
#include <QObject>

class QDBusServiceWatcher;
class VoiceCallInterface;

// BlueZ's voice-call agent at "/com/korvo/Voicecall" on the system bus: a dial request from a
// connected Bluetooth device becomes the QML signal dialNumber(). The agent registers with BlueZ
// each time "org.bluez" appears on the bus; it never places calls itself.
class VoicecallAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
    // QtDBus keeps the call context on the object an adaptor belongs to, not on the adaptor.
    friend class VoicecallAdaptor;

public:
    explicit VoicecallAgent(QObject *parent = nullptr);
    ~VoicecallAgent() override;

    // The number goes on as the hands-free device sent it (commas, pauses, letters, spaces and
    // dashes are all things dialers send); only its length is bounded.
    static bool isWithinLengthBound(const QString &number);
    static constexpr int MaximumNumberLength = 64;

public slots:
    void Dial(const QString &number);

signals:
    void dialNumber(const QString &number);

private slots:
    void bluezRegistered();

private:
    QDBusServiceWatcher *m_bluezWatcher = nullptr;
    VoiceCallInterface *m_voiceCall = nullptr;
    bool m_registered = false;
};

#endif
