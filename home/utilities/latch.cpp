/*
 * Implements a QML boolean that sticks at latchOn once its component is complete. Before
 * completion, setValue changes the value freely, so initial bindings can settle.
 */
#include "latch.h"

Latch::Latch(QObject *parent)
    : QObject(parent)
{
}

Latch::~Latch() = default;

bool Latch::value() const
{
    return m_value;
}

void Latch::setValue(bool value)
{
    if (m_value == value)
        return;
    // After completion, changing latchOn is what makes a held value writable again.
    if (m_completed && m_value == m_latchOn)
        return; // holds
    m_value = value;
    emit valueChanged();
}

bool Latch::latchOn() const
{
    return m_latchOn;
}

void Latch::setLatchOn(bool latchOn)
{
    if (m_latchOn == latchOn)
        return;
    m_latchOn = latchOn;
    emit latchOnChanged();
}

void Latch::reset()
{
    if (m_value == m_latchOn)
        return;
    // reset moves the value to latchOn, where it holds again.
    m_value = m_latchOn;
    emit valueChanged();
}

void Latch::classBegin()
{
}

void Latch::componentComplete()
{
    m_completed = true;
}
