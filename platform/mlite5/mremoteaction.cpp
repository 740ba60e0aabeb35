#include "mremoteaction.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDataStream>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {

Q_LOGGING_CATEGORY(lcRemoteAction, "org.velmoraos.mlite.remoteaction", QtWarningMsg)

// The encoding: service, path, interface and method separated by single blanks (none of them
// may hold one), then one blank and one base64 QDataStream image per argument. An empty
// interface is written as "-", which is no valid interface name.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_5_15;
const QLatin1String NoInterface("-");

QString encodeArgument(const QVariant &argument)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << argument;
    if (stream.status() != QDataStream::Ok)
        return QString();
    return QString::fromLatin1(bytes.toBase64());
}

bool decodeArgument(const QString &encoded, QVariant *argument)
{
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QDataStream stream(*decoded);
    stream.setVersion(StreamVersion);
    stream >> *argument;
    return stream.status() == QDataStream::Ok && stream.atEnd() && argument->isValid();
}

bool matches(const char *pattern, const QString &text)
{
    return text.size() <= 255 && QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

bool isValidBusName(const QString &name)
{
    return matches("^(:[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+|[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+)$", name);
}

bool isValidInterface(const QString &name)
{
    return name.isEmpty() || matches("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$", name);
}

bool isValidObjectPath(const QString &path)
{
    return path == QLatin1String("/") || QRegularExpression(QStringLiteral("^(/[A-Za-z0-9_]+)+$")).match(path).hasMatch();
}

bool isValidMember(const QString &name)
{
    return matches("^[A-Za-z_][A-Za-z0-9_]*$", name);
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
    const QStringList fields = string.split(QLatin1Char(' '));
    if (fields.size() < 4)
        return;

    QVariantList arguments;
    for (int i = 4; i < fields.size(); ++i) {
        QVariant argument;
        if (!decodeArgument(fields.at(i), &argument))
            return;
        arguments.append(argument);
    }
    m_service = fields.at(0);
    m_path = fields.at(1);
    m_interface = fields.at(2) == NoInterface ? QString() : fields.at(2);
    m_method = fields.at(3);
    m_arguments = arguments;
}

MRemoteAction::~MRemoteAction() = default;

QString MRemoteAction::service() const { return m_service; }
QString MRemoteAction::path() const { return m_path; }
QString MRemoteAction::interface() const { return m_interface; }
QString MRemoteAction::method() const { return m_method; }
QVariantList MRemoteAction::arguments() const { return m_arguments; }

bool MRemoteAction::isValid() const
{
    return isValidBusName(m_service) && isValidObjectPath(m_path) && isValidInterface(m_interface)
        && isValidMember(m_method);
}

QString MRemoteAction::toString() const
{
    if (!isValid())
        return QString();
    QStringList fields { m_service, m_path, m_interface.isEmpty() ? QString(NoInterface) : m_interface, m_method };
    for (const QVariant &argument : m_arguments) {
        const QString encoded = encodeArgument(argument);
        if (encoded.isEmpty())
            return QString();
        fields.append(encoded);
    }
    return fields.join(QLatin1Char(' '));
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
        call->deleteLater();
    });
}
