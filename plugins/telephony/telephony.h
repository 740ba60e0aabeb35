#ifndef TELEPHONY_H
#define TELEPHONY_H

#include <QObject>
#include <QPointer>

class TelephonyPrivate;

// Whether the device has several SIMs, and whether the user must be asked which SIM to use
// for a call or a message.
class Telephony : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SimUsageMode voiceSimUsageMode READ voiceSimUsageMode WRITE setVoiceSimUsageMode NOTIFY voiceSimUsageModeChanged FINAL)
    Q_PROPERTY(bool promptForVoiceSim READ promptForVoiceSim NOTIFY promptForVoiceSimChanged FINAL)
    Q_PROPERTY(bool promptForMessageSim READ promptForMessageSim NOTIFY promptForMessageSimChanged FINAL)
    Q_PROPERTY(bool multiSimSupported READ multiSimSupported NOTIFY multiSimSupportedChanged FINAL)

public:
    enum SimUsageMode { AlwaysAskSim = 0, ActiveSim = 1 };
    Q_ENUM(SimUsageMode)
    enum ActionType { Call = 0, Message = 1 };
    Q_ENUM(ActionType)

    explicit Telephony(QObject *parent = nullptr);

    SimUsageMode voiceSimUsageMode() const;
    // Stores the choice; the property follows once the key reports it and the evaluation
    // allows it (asking is only reported while there is a choice to make).
    void setVoiceSimUsageMode(SimUsageMode mode);
    bool promptForVoiceSim() const;
    bool promptForMessageSim() const;
    bool multiSimSupported() const;

    Q_INVOKABLE QString shortSimDescription(int slot) const;
    Q_INVOKABLE QString longSimDescription(int slot) const;

signals:
    void voiceSimUsageModeChanged();
    void promptForVoiceSimChanged();
    void promptForMessageSimChanged();
    void multiSimSupportedChanged();

private:
    void update();

    QPointer<TelephonyPrivate> d;
    // What this instance last reported.
    SimUsageMode m_mode = ActiveSim;
    bool m_multiSimSupported = false;
};

#endif
