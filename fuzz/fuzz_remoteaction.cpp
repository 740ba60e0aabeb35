// The string form of a remote action, as a notification hint carries it. An input that starts
// with a zero byte is a header line followed by raw argument images separated by "\0ARG\0";
// the target encodes each image as the string form does, so the mutations reach the argument
// reader itself. Any other input is the string form as it stands.
//
// Whatever parses must write itself back out as a string that parses to the same action.

#include "fuzzenvironment.h"
#include "mremoteaction.h"

#include <QScopeGuard>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    return 0;
}

namespace {

QString stringForm(const QByteArray &input)
{
    if (!input.startsWith('\0'))
        return QString::fromUtf8(input);
    const QList<QByteArray> parts = input.mid(1).split('\n');
    QString form = QString::fromUtf8(parts.value(0));
    const QByteArray images = input.mid(1 + parts.value(0).size() + 1);
    if (images.isEmpty())
        return form;
    int start = 0;
    static const QByteArray separator("\0ARG\0", 5);
    while (start <= images.size()) {
        int end = images.indexOf(separator, start);
        if (end < 0)
            end = images.size();
        form += QLatin1Char(' ') + QString::fromLatin1(images.mid(start, end - start).toBase64());
        start = end + separator.size();
    }
    return form;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    const QString form = stringForm(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));

    MRemoteAction::Header header;
    const bool headerRead = MRemoteAction::readHeader(form, &header);

    const MRemoteAction action(form);
    if (!action.isValid())
        return 0;
    if (!headerRead)
        abort(); // a valid action must have a readable header
    const QString written = action.toString();
    if (written.isEmpty())
        return 0;
    const MRemoteAction again(written);
    if (!again.isValid() || again.service() != action.service() || again.path() != action.path()
        || again.interface() != action.interface() || again.method() != action.method()
        || again.toString() != written)
        abort();
    return 0;
}
