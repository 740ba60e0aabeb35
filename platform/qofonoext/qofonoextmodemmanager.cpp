#include "qofonoextmodemmanager.h"

#include <qofonomanager.h>

#include <algorithm>
#include <qofonomodem.h>
#include <qofonosimmanager.h>

namespace {
const QString SimManagerInterface = QStringLiteral("org.ofono.SimManager");
}

struct QOfonoExtModemManager::Modem
{
    QString path;
    QSharedPointer<QOfonoModem> modem;
    QOfonoSimManager *sim = nullptr; // child of the manager

    bool enabled() const { return modem->isValid() && modem->powered(); }
    bool simPresent() const { return sim->isValid() && sim->present(); }
    bool simStateKnown() const
    {
        return sim->isValid() || (modem->isValid() && !modem->interfaces().contains(SimManagerInterface));
    }
};

QSharedPointer<QOfonoExtModemManager> QOfonoExtModemManager::instance()
{
    static QWeakPointer<QOfonoExtModemManager> shared;
    QSharedPointer<QOfonoExtModemManager> manager = shared.toStrongRef();
    if (!manager) {
        manager.reset(new QOfonoExtModemManager);
        shared = manager;
    }
    return manager;
}

QOfonoExtModemManager::QOfonoExtModemManager()
    : m_ofono(QOfonoManager::instance())
{
    connect(m_ofono.data(), &QOfonoManager::availableChanged, this, &QOfonoExtModemManager::syncModems);
    connect(m_ofono.data(), &QOfonoManager::modemsChanged, this, &QOfonoExtModemManager::syncModems);
    syncModems();
}

QOfonoExtModemManager::~QOfonoExtModemManager()
{
    qDeleteAll(m_modems);
}

void QOfonoExtModemManager::syncModems()
{
    const QStringList paths = m_ofono->available() ? m_ofono->modems() : QStringList();

    QList<Modem *> kept;
    for (Modem *modem : qAsConst(m_modems)) {
        if (paths.contains(modem->path)) {
            kept.append(modem);
        } else {
            delete modem->sim;
            delete modem;
        }
    }
    m_modems = kept;
    for (const QString &path : paths) {
        if (std::none_of(m_modems.cbegin(), m_modems.cend(), [&path](const Modem *m) { return m->path == path; }))
            addModem(path);
    }
    // Keep oFono's order.
    std::sort(m_modems.begin(), m_modems.end(),
              [&paths](const Modem *a, const Modem *b) { return paths.indexOf(a->path) < paths.indexOf(b->path); });
    refresh();
}

void QOfonoExtModemManager::addModem(const QString &path)
{
    auto *modem = new Modem;
    modem->path = path;
    modem->modem = QOfonoModem::instance(path);
    modem->sim = new QOfonoSimManager(this);
    modem->sim->setModemPath(path);
    m_modems.append(modem);

    QOfonoModem *ofonoModem = modem->modem.data();
    connect(ofonoModem, &QOfonoModem::validChanged, modem->sim, [this] { refresh(); });
    connect(ofonoModem, &QOfonoModem::poweredChanged, modem->sim, [this] { refresh(); });
    connect(ofonoModem, &QOfonoModem::interfacesChanged, modem->sim, [this] { refresh(); });
    connect(modem->sim, &QOfonoSimManager::validChanged, this, &QOfonoExtModemManager::refresh);
    connect(modem->sim, &QOfonoSimManager::presenceChanged, this, &QOfonoExtModemManager::refresh);
}

// Recomputes the whole state, then announces what changed: every handler sees the new state.
void QOfonoExtModemManager::refresh()
{
    const bool valid = m_ofono->available() && m_ofono->isValid();
    QStringList available;
    QStringList enabled;
    QList<bool> presentSims;
    bool allKnown = true;
    for (const Modem *modem : qAsConst(m_modems)) {
        available.append(modem->path);
        if (modem->enabled())
            enabled.append(modem->path);
        presentSims.append(modem->simPresent());
        allKnown = allKnown && modem->simStateKnown();
    }
    const bool ready = valid && allKnown;

    const QList<bool> previousSims = m_presentSims;
    const int previousCount = presentSimCount();
    const bool validChanges = valid != m_valid;
    const bool availableChanges = available != m_available;
    const bool enabledChanges = enabled != m_enabled;
    const bool readyChanges = ready != m_ready;
    m_valid = valid;
    m_available = available;
    m_enabled = enabled;
    m_presentSims = presentSims;
    m_ready = ready;

    if (validChanges)
        emit validChanged(m_valid);
    if (availableChanges)
        emit availableModemsChanged(m_available);
    if (enabledChanges)
        emit enabledModemsChanged(m_enabled);
    if (m_presentSims != previousSims) {
        emit presentSimsChanged(m_presentSims);
        for (int i = 0; i < m_presentSims.size(); ++i) {
            if (m_presentSims.at(i) != previousSims.value(i, false))
                emit presentSimChanged(i, m_presentSims.at(i));
        }
    }
    if (presentSimCount() != previousCount)
        emit presentSimCountChanged(presentSimCount());
    if (readyChanges)
        emit readyChanged(m_ready);
}

bool QOfonoExtModemManager::valid() const { return m_valid; }
bool QOfonoExtModemManager::ready() const { return m_ready; }
QStringList QOfonoExtModemManager::availableModems() const { return m_available; }
QStringList QOfonoExtModemManager::enabledModems() const { return m_enabled; }
QList<bool> QOfonoExtModemManager::presentSims() const { return m_presentSims; }

int QOfonoExtModemManager::presentSimCount() const
{
    return int(std::count(m_presentSims.cbegin(), m_presentSims.cend(), true));
}

bool QOfonoExtModemManager::simPresentAt(int index) const
{
    return m_presentSims.value(index, false);
}

int QOfonoExtModemManager::errorCount() const
{
    return 0;
}
