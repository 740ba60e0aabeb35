#ifndef QOFONOEXTMODEMMANAGER_H
#define QOFONOEXTMODEMMANAGER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class QOfonoManager;
class QOfonoModem;
class QOfonoSimManager;

// The cellular modems and their SIMs as the shell sees them, built from oFono's own D-Bus
// interface through libqofono:
// - availableModems: oFono's modems of type "hardware" (the SIM slots; a Bluetooth hands-free
//   modem is not one), in oFono's order, each from the moment its type and SIM state are read;
// - enabledModems: those of them that are powered, in the same order;
// - presentSims / presentSimCount / simPresentAt(i): SIM presence from each modem's SimManager
//   (a modem without a SimManager interface has no SIM present);
// - presentSimChanged(i, present): the SimManager of the modem at i turned its Present value
//   over; modems arriving or leaving, positions moving up and SimManagers coming or going
//   change presentSims only;
// - valid: oFono is on the bus and its modem list has been read;
// - ready: valid, and the type and SIM state of every modem oFono listed have been read; from
//   then on it holds while oFono is there, and a modem arriving later joins the lists once read.
// Plain oFono does not count or report modem errors: errorCount() is always 0 and modemError()
// is never emitted.
// There is one instance per process, shared by its users through instance().
class QOfonoExtModemManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QStringList availableModems READ availableModems NOTIFY availableModemsChanged)
    Q_PROPERTY(QStringList enabledModems READ enabledModems NOTIFY enabledModemsChanged)
    Q_PROPERTY(QList<bool> presentSims READ presentSims NOTIFY presentSimsChanged)
    Q_PROPERTY(int presentSimCount READ presentSimCount NOTIFY presentSimCountChanged)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY errorCountChanged)

public:
    static QSharedPointer<QOfonoExtModemManager> instance();
    ~QOfonoExtModemManager() override;

    bool valid() const;
    bool ready() const;
    QStringList availableModems() const;
    QStringList enabledModems() const;
    QList<bool> presentSims() const;
    int presentSimCount() const;
    bool simPresentAt(int index) const;
    int errorCount() const;

signals:
    void validChanged(bool valid);
    void readyChanged(bool ready);
    void availableModemsChanged(const QStringList &modems);
    void enabledModemsChanged(const QStringList &modems);
    void presentSimsChanged(const QList<bool> &presentSims);
    void presentSimChanged(int index, bool present);
    void presentSimCountChanged(int count);
    void errorCountChanged(int count);
    void modemError(const QString &path, const QString &name, const QString &error);

private:
    struct Modem;

    QOfonoExtModemManager();
    void syncModems();
    void addModem(const QString &path);
    void refresh();

    QSharedPointer<QOfonoManager> m_ofono;
    QList<Modem *> m_modems; // in oFono's order

    // What was last announced, so that every signal reports a real change.
    bool m_valid = false;
    bool m_ready = false;
    QStringList m_available;
    QStringList m_enabled;
    QList<bool> m_presentSims;
};

#endif
