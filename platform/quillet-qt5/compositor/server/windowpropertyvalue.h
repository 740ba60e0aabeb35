#ifndef WINDOWPROPERTYVALUE_H
#define WINDOWPROPERTYVALUE_H

#include <QByteArray>
#include <QVariant>

// Reads a window property value that a client sent as a variant in Qt's data stream format.
// Only plain values are taken (null, bool, integers, double, string, byte array), each checked
// against the bytes at hand; anything else, a truncated value or trailing bytes give an invalid
// variant, so a client never makes the compositor build a type of its choosing.
class WindowPropertyValue
{
public:
    static QVariant decode(const QByteArray &bytes, int maxBytes);

private:
    WindowPropertyValue() = delete;
};

#endif
