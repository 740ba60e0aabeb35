/*
 * Each Telephony caches the mode and the multi-SIM flag read from the shared TelephonyPrivate. It
 * refreshes them on inputsChanged and emits only for values that actually differ. Writes go to the
 * shared store and come back through that signal rather than being set locally.
 */
#include "telephony.h"

#include "telephonyprivate.h"

namespace {

// The translation with "%1" replaced by the slot; a text without the placeholder (a missing
// catalogue gives the bare id) is returned as it is.
QString withSlot(const char *id, int slot)
{
    // A slot of zero or below gives an empty string. For example, shortSimDescription(0) is "",
    // while slot 2 fills 2 into the catalogue text.
    if (slot <= 0)
        return QString();
    const QString text = qtTrId(id);
    return text.contains(QLatin1String("%1")) ? text.arg(slot) : text;
}

} // namespace

Telephony::Telephony(QObject *parent)
    : QObject(parent)
    , d(TelephonyPrivate::instance())
{
    connect(d, &TelephonyPrivate::inputsChanged, this, &Telephony::update);
    // Both prompt properties are derived from m_mode, so their change notifications follow the
    // mode's.
    connect(this, &Telephony::voiceSimUsageModeChanged, this, &Telephony::promptForVoiceSimChanged);
    connect(this, &Telephony::voiceSimUsageModeChanged, this, &Telephony::promptForMessageSimChanged);
    // Read directly without emitting, since nothing can be connected yet.
    m_mode = SimUsageMode(d->evaluatedMode());
    m_multiSimSupported = d->multiSimSupported();
}

Telephony::SimUsageMode Telephony::voiceSimUsageMode() const
{
    return m_mode;
}

void Telephony::setVoiceSimUsageMode(SimUsageMode mode)
{
    // d is a QPointer, so once the shared object is deleted at application teardown this does
    // nothing.
    if (d)
        d->storeMode(mode);
}

bool Telephony::promptForVoiceSim() const
{
    return m_mode == AlwaysAskSim;
}

bool Telephony::promptForMessageSim() const
{
    return m_mode == AlwaysAskSim;
}

bool Telephony::multiSimSupported() const
{
    return m_multiSimSupported;
}

QString Telephony::shortSimDescription(int slot) const
{
    //% "SIM%1"
    return withSlot("velmora-telephony-la-short_sim_identity", slot);
}

QString Telephony::longSimDescription(int slot) const
{
    //% "SIM card %1"
    return withSlot("velmora-telephony-la-long_sim_identity", slot);
}

void Telephony::update()
{
    if (!d)
        return;
    const SimUsageMode mode = SimUsageMode(d->evaluatedMode());
    // Emit only on a real change, so bindings are not re-evaluated for every modem signal.
    if (mode != m_mode) {
        m_mode = mode;
        emit voiceSimUsageModeChanged();
    }
    const bool multiSim = d->multiSimSupported();
    if (multiSim != m_multiSimSupported) {
        m_multiSimSupported = multiSim;
        emit multiSimSupportedChanged();
    }
}
