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
// - valid: oFono is on the bus, its modem list has been read and so has its error count;
// - ready: valid, and the type and SIM state of every modem oFono listed have been read; from
//   then on it holds while oFono is there, and a modem arriving later joins the lists once read.
// - errorCount / modemError(path, name, error): modem errors, from an optional interface that a
//   device's oFono plug-in can offer on oFono's bus name (below). Plain oFono has none: the count
//   stays 0 and modemError() is never emitted.
//
// The modem-error interface, "org.velmoraos.ofono.ModemErrors" on the object "/" of "org.ofono":
//   property ErrorCount (u, read through org.freedesktop.DBus.Properties, changes announced with
//     PropertiesChanged): the errors counted since oFono started;
//   signal ModemError(s path, s name, s error): one error of the modem at `path`. The plug-in
//     announces the new ErrorCount before the ModemError it counts, so that a receiver of
//     modemError() reads the count that includes it.
// Counts beyond the range of int and strings longer than 1024 characters are refused.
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

private slots:
    void handleModemError(const QString &path, const QString &name, const QString &error);
    void handleErrorPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                      const QStringList &invalidated);

private:
    struct Modem;

    QOfonoExtModemManager();
    void syncModems();
    void readErrorCount();
    void setErrorCount(int count);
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
    bool m_errorCountRead = false; // for the oFono instance now on the bus
    int m_errorCount = 0;
    bool m_errorCountRequested = false;
};

#endif
