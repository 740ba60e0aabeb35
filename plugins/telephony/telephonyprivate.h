#ifndef TELEPHONYPRIVATE_H
#define TELEPHONYPRIVATE_H

#include <QObject>
#include <QSharedPointer>

class MGConfItem;
class QOfonoExtModemManager;

// The process's shared telephony state: the stored voice-SIM usage mode and the modem manager.
// Created on the GUI thread on first use and deleted before the application object goes.
// Every Telephony instance evaluates it on its own, so each reports its own changes.
class TelephonyPrivate : public QObject
{
    Q_OBJECT
public:
    static TelephonyPrivate *instance();

    // The usage mode the user gets: the stored one (0 or 1) while the user can be asked which
    // SIM to use, otherwise "active SIM" (1).
    int evaluatedMode() const;
    bool multiSimSupported() const;
    void storeMode(int mode);

    QOfonoExtModemManager *modemManager() const;

signals:
    // Something the evaluation depends on changed: the stored mode, the manager's readiness,
    // its available or enabled modems, or the number of present SIMs.
    void inputsChanged();

private:
    TelephonyPrivate();
    ~TelephonyPrivate() override;
    static void destroy();

    bool canAlwaysAsk() const;

    MGConfItem *m_mode;
    QSharedPointer<QOfonoExtModemManager> m_modems;
};

#endif
