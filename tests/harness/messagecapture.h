#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Records the warnings the process logs while it lives, and still passes every message on (so
// QTest::ignoreMessage keeps working): a test can wait for a warning that comes later through
// the event loop, or check that none came.
//
//   MessageCapture messages;
//   model.trigger(0);
//   QTRY_VERIFY(messages.contains("not calling"));
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList warnings() const;
    bool contains(const QString &fragment) const;
    void clear();

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous;
    QStringList m_warnings;
};

#endif
