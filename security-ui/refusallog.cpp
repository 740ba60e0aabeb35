/*
 * Fixed-window rate limit: admit() starts a new window once the interval has passed, lets up to
 * the burst count through in it, and counts the rest, handing that count to the next call it lets
 * through.
 */
#include "refusallog.h"

RefusalLog::RefusalLog(int burst, qint64 intervalMs)
    : m_burst(burst)
    , m_interval(intervalMs)
{
}

void RefusalLog::setInterval(qint64 milliseconds)
{
    m_interval = milliseconds;
}

bool RefusalLog::admit(int *leftOut)
{
    if (!m_window.isValid() || m_window.elapsed() >= m_interval) {
        m_window.start();
        m_written = 0;
    }
    if (m_written >= m_burst) {
        ++m_leftOut;
        return false;
    }
    ++m_written;
    *leftOut = m_leftOut;
    m_leftOut = 0;
    return true;
}
