// A window property's value as a client sends it over the window-property extension: the decoder
// gives a plain value or nothing, and a value it gives comes back the same from its own stream form.

#include "windowpropertyvalue.h"

#include <QDataStream>
#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int MaxBytes = 64 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QVariant value = WindowPropertyValue::decode(bytes, MaxBytes);
    if (!value.isValid())
        return 0;
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        break;
    default:
        std::abort();
    }
    // Writing a plain value is safe; it is how a client produces the bytes.
    QByteArray written;
    QDataStream stream(&written, QIODevice::WriteOnly);
    stream << value;
    const QVariant again = WindowPropertyValue::decode(written, MaxBytes);
    const bool same = value.userType() == QMetaType::Double
        ? again.userType() == QMetaType::Double && (again.toDouble() == value.toDouble() || value.toDouble() != value.toDouble())
        : again == value;
    if (!same)
        std::abort();
    return 0;
}
