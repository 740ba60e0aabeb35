/*
 * A capture object swaps in a process-wide Qt message handler for its lifetime; the handler
 * records warnings in that object and forwards every message to the previously installed handler.
 */
#include "messagecapture.h"

namespace {
MessageCapture *s_capture = nullptr;
} // namespace

MessageCapture::MessageCapture()
{
    // One capture at a time: the static handler finds its object only through this pointer.
    Q_ASSERT(!s_capture);
    s_capture = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handleMessage);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    s_capture = nullptr;
}

QStringList MessageCapture::warnings() const
{
    return m_warnings;
}

bool MessageCapture::contains(const QString &fragment) const
{
    for (const QString &warning : m_warnings) {
        if (warning.contains(fragment))
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    m_warnings.clear();
}

void MessageCapture::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        s_capture->m_warnings.append(message);
    if (s_capture->m_previous)
        s_capture->m_previous(type, context, message);
}
