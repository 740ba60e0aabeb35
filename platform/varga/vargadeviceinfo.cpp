/*
 * Builds the device's display name from firmware strings under a configurable system root, trying
 * the sources in a fixed order and reducing each string to printable text.
 */
#include "vargadeviceinfo.h"

#include <QFile>
#include <QSysInfo>

namespace {

// Firmware strings are short; anything longer is not a name.
constexpr qint64 MaximumNameLength = 128;

QString printable(const QString &text)
{
    QString result;
    // Drops control characters such as an embedded NUL; simplified() then trims and collapses
    // whitespace, so an all-blank string comes out empty and the next source is tried.
    for (const QChar character : text) {
        if (character.isPrint())
            result.append(character);
    }
    return result.simplified();
}

} // namespace

VargaDeviceInfo::VargaDeviceInfo(const QString &model, const QString &systemRoot)
    : m_model(model)
    , m_systemRoot(systemRoot)
{
}

// The type argument is ignored, so every call gives the same name.
QString VargaDeviceInfo::displayName(int) const
{
    if (!m_model.isEmpty())
        return m_model;

    const QString product = readFirstLine(QStringLiteral("class/dmi/id/product_name"));
    if (!product.isEmpty()) {
        const QString vendor = readFirstLine(QStringLiteral("class/dmi/id/sys_vendor"));
        // Example: vendor "Acme" with product "acme Tab 3" gives the product alone, while product
        // "Tab 3" gives "Acme Tab 3".
        if (vendor.isEmpty() || product.startsWith(vendor, Qt::CaseInsensitive))
            return product;
        return vendor + QLatin1Char(' ') + product;
    }

    const QString model = readFirstLine(QStringLiteral("firmware/devicetree/base/model"));
    if (!model.isEmpty())
        return model;
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Device") : host;
}

QString VargaDeviceInfo::readFirstLine(const QString &relativePath) const
{
    QFile file(m_systemRoot + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Device-tree strings end in a NUL rather than a newline.
    const QByteArray data = file.read(MaximumNameLength);
    // Cuts at a newline if there is one, else at a NUL, else keeps all the bytes read, which are
    // at most 128.
    const int end = data.indexOf('\n') >= 0 ? data.indexOf('\n') : data.indexOf('\0');
    return printable(QString::fromUtf8(end >= 0 ? data.left(end) : data));
}
