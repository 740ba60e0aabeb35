/*
 * Describes a D-Bus method call (service, path, interface, method and arguments) that can be
 * stored as one string and fired later on the session bus. toString() validates the header,
 * encodes each argument as a base64 QDataStream image and joins the fields with blanks. The string
 * constructor and readHeader() split that form back and validate the header, and the constructor
 * also decodes each argument through VariantImageReader. A string that fails any check leaves the
 * action with empty fields, so isValid() is false and trigger() only logs.
 */
#include "mremoteaction.h"

#include "variantimagereader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDataStream>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVector>

namespace {

Q_LOGGING_CATEGORY(lcRemoteAction, "org.velmoraos.mlite.remoteaction", QtWarningMsg)

// The encoding: service, path, interface and method separated by single blanks (none of them
// may hold one), then one blank and one base64 QDataStream image per argument. An empty
// interface is written as "-", which is no valid interface name. The images are read back by a
// bounded reader of plain types only, since a string form may come from any client.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_5_15;
const QLatin1String NoInterface("-");
// With the four header fields this caps a string form at 36 fields.
constexpr int MaxArguments = 32;
// The longest string form read or written: ample for real actions, and it keeps splitting and
// decoding a hostile one cheap.
constexpr int MaxStringLength = 128 * 1024;

QString encodeArgument(const QVariant &argument)
{
    // Only types VariantImageReader accepts are written, and an image larger than its MaxBytes is
    // refused; an empty result makes toString() give up.
    if (!VariantImageReader::accepts(argument))
        return QString();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << argument;
    if (stream.status() != QDataStream::Ok || bytes.size() > VariantImageReader::MaxBytes)
        return QString();
    // The base64 alphabet holds no blank, so an image never splits a field.
    return QString::fromLatin1(bytes.toBase64());
}

bool decodeArgument(const QStringRef &encoded, QVariant *argument)
{
    // Stray characters fail the decode instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && VariantImageReader::read(*decoded, argument);
}

// The fields of a string form, or none when it cannot be one.
QVector<QStringRef> fieldsOf(const QString &string)
{
    if (string.size() > MaxStringLength)
        return {};
    // Empty fields are kept, so doubled blanks shift the fields and an empty service or path fails
    // its check; a.b /p - m splits into four fields with no arguments.
    const QVector<QStringRef> fields = string.splitRef(QLatin1Char(' '));
    if (fields.size() < 4 || fields.size() > 4 + MaxArguments)
        return {};
    return fields;
}

bool matches(const QRegularExpression &pattern, const QString &text)
{
    // D-Bus caps names at 255 characters.
    return text.size() <= 255 && pattern.match(text).hasMatch();
}

bool isValidBusName(const QString &name)
{
    // Unique names start with a colon and their elements may begin with digits; well-known names
    // need two or more elements that do not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(:[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+|[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+)$"));
    return matches(pattern, name);
}

bool isValidInterface(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
    // An empty interface is allowed; the call then names none.
    return name.isEmpty() || matches(pattern, name);
}

bool isValidObjectPath(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^(/[A-Za-z0-9_]+)+$"));
    // Root is valid only alone; a trailing slash or an empty element fails.
    return path == QLatin1String("/") || pattern.match(path).hasMatch();
}

bool isValidMember(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return matches(pattern, name);
}

bool isValidHeader(const QString &service, const QString &path, const QString &interface, const QString &method)
{
    return isValidBusName(service) && isValidObjectPath(path) && isValidInterface(interface) && isValidMember(method);
}

bool headerOf(const QVector<QStringRef> &fields, MRemoteAction::Header *header)
{
    if (fields.isEmpty())
        return false;
    // Four fields are there whenever fields is non-empty, as fieldsOf returns none or at least
    // four.
    MRemoteAction::Header result { fields.at(0).toString(), fields.at(1).toString(),
                                   fields.at(2) == NoInterface ? QString() : fields.at(2).toString(),
                                   fields.at(3).toString() };
    if (!isValidHeader(result.service, result.path, result.interface, result.method))
        return false;
    *header = result;
    return true;
}

} // namespace

MRemoteAction::MRemoteAction(const QString &service, const QString &path, const QString &interface,
                             const QString &method, const QVariantList &arguments, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_path(path)
    , m_interface(interface)
    , m_method(method)
    , m_arguments(arguments)
{
}

MRemoteAction::MRemoteAction(const QString &string, QObject *parent)
    : QObject(parent)
{
    const QVector<QStringRef> fields = fieldsOf(string);
    Header header;
    if (!headerOf(fields, &header))
        return;

    QVariantList arguments;
    // One undecodable argument abandons the whole string, so no partial action is built.
    for (int i = 4; i < fields.size(); ++i) {
        QVariant argument;
        if (!decodeArgument(fields.at(i), &argument))
            return;
        arguments.append(argument);
    }
    m_service = header.service;
    m_path = header.path;
    m_interface = header.interface;
    m_method = header.method;
    m_arguments = arguments;
}

bool MRemoteAction::readHeader(const QString &string, Header *header)
{
    return headerOf(fieldsOf(string), header);
}

MRemoteAction::~MRemoteAction() = default;

QString MRemoteAction::service() const { return m_service; }
QString MRemoteAction::path() const { return m_path; }
QString MRemoteAction::interface() const { return m_interface; }
QString MRemoteAction::method() const { return m_method; }
QVariantList MRemoteAction::arguments() const { return m_arguments; }

bool MRemoteAction::isValid() const
{
    // Only the header is checked; arguments play no part.
    return isValidHeader(m_service, m_path, m_interface, m_method);
}

QString MRemoteAction::toString() const
{
    // The count and length limits match those fieldsOf applies, so a string produced here is not
    // refused for size when read back.
    if (!isValid() || m_arguments.size() > MaxArguments)
        return QString();
    // An empty interface becomes "-" so the split still yields four header fields.
    QStringList fields { m_service, m_path, m_interface.isEmpty() ? QString(NoInterface) : m_interface, m_method };
    for (const QVariant &argument : m_arguments) {
        const QString encoded = encodeArgument(argument);
        if (encoded.isEmpty())
            return QString();
        fields.append(encoded);
    }
    const QString string = fields.join(QLatin1Char(' '));
    return string.size() <= MaxStringLength ? string : QString();
}

void MRemoteAction::trigger()
{
    if (!isValid()) {
        qCWarning(lcRemoteAction) << "Not triggering an invalid remote action" << m_service << m_path
                                  << m_interface << m_method;
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, m_interface, m_method);
    call.setArguments(m_arguments);
    // The reply is only looked at to report a failure; the action may be destroyed long before.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *call) {
        if (call->isError())
            qCWarning(lcRemoteAction) << "Remote action failed:" << call->error().message();
        // The watcher has no parent and is freed here once the reply has been seen.
        call->deleteLater();
    });
}
