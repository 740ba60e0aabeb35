/*
 * A process-wide object, created on the first instance() call, that combines a stored setting with
 * the modem manager's state. instance() registers destroy as a post routine, so the object is
 * deleted while the application object is torn down. The constructor routes the setting's change
 * signal and four modem-manager signals into inputsChanged. The evaluation methods re-read current
 * values on every call.
 */
#include "telephonyprivate.h"

#include "mgconfitem.h"
#include "qofonoextmodemmanager.h"
#include "telephony.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {
// A QPointer, so after destroy() it reads as null, and a later instance() call builds a new object
// instead of returning freed memory.
QPointer<TelephonyPrivate> sharedInstance;
}

TelephonyPrivate *TelephonyPrivate::instance()
{
    if (!sharedInstance) {
        // Creation must happen on the application's thread, or before any application object
        // exists.
        Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
        sharedInstance = new TelephonyPrivate;
        qAddPostRoutine(&TelephonyPrivate::destroy);
    }
    return sharedInstance;
}

void TelephonyPrivate::destroy()
{
    delete sharedInstance.data();
}

TelephonyPrivate::TelephonyPrivate()
    : m_mode(new MGConfItem(QStringLiteral("/korvo/ofono/voice_sim_usage_mode"), this))
    , m_modems(QOfonoExtModemManager::instance())
{
    QOfonoExtModemManager *modems = m_modems.data();
    connect(m_mode, &MGConfItem::valueChanged, this, &TelephonyPrivate::inputsChanged);
    connect(modems, &QOfonoExtModemManager::readyChanged, this, &TelephonyPrivate::inputsChanged);
    connect(modems, &QOfonoExtModemManager::enabledModemsChanged, this, &TelephonyPrivate::inputsChanged);
    connect(modems, &QOfonoExtModemManager::availableModemsChanged, this, &TelephonyPrivate::inputsChanged);
    connect(modems, &QOfonoExtModemManager::presentSimCountChanged, this, &TelephonyPrivate::inputsChanged);
}

TelephonyPrivate::~TelephonyPrivate() = default;

QOfonoExtModemManager *TelephonyPrivate::modemManager() const
{
    return m_modems.data();
}

bool TelephonyPrivate::canAlwaysAsk() const
{
    // All four must hold. For example, two available modems with only one enabled give false, and
    // evaluatedMode then reports ActiveSim.
    return m_modems->ready() && m_modems->availableModems().size() > 1 && m_modems->enabledModems().size() > 1
        && m_modems->presentSimCount() > 1;
}

int TelephonyPrivate::evaluatedMode() const
{
    if (!canAlwaysAsk())
        return Telephony::ActiveSim;
    bool isInt = false;
    const int stored = m_mode->value().toInt(&isInt);
    // A value that is not an integer, or an integer such as 2 that is neither mode, falls back to
    // ActiveSim.
    if (!isInt || (stored != Telephony::AlwaysAskSim && stored != Telephony::ActiveSim))
        return Telephony::ActiveSim;
    return stored;
}

bool TelephonyPrivate::multiSimSupported() const
{
    return m_modems->ready() && m_modems->availableModems().size() > 1;
}

void TelephonyPrivate::storeMode(int mode)
{
    m_mode->set(mode);
}
