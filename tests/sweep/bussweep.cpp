/*
 * Sweeps every D-Bus method a program exports. start() launches the program, waits for its service
 * names and an optional readiness check, then collects its unique connection names on both buses.
 * It introspects each of them from "/" down into a table of methods keyed by bus, path, interface,
 * member and input signature, with each writable property added as a Set entry. checkTable()
 * matches the test's rows against that table in both directions. sweep() sends one row's method
 * malformed, raw, unprivileged and oversized calls through a Python client, and requires the
 * program to keep answering. It also requires a snapshot of dconf, home files and model state to
 * be unchanged, and each answer to be the one the row expects. callAs() repeats one well-formed
 * call under several identities; all of these depend on the table that start() builds.
 */
#include "bussweep.h"

#include "testenvironment.h"

#include <grp.h>

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// A bound that tells a hang from a loaded machine: 100,000 entries take seconds on a busy CI.
const int CallTimeoutSeconds = 30;

// Qt adds these to every object; Properties.Set is swept per writable property instead.
const QStringList StandardInterfaces { QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("org.freedesktop.DBus.Peer") };

// Calls whose signature no longer matches the method's; the program must refuse them.
const QStringList MismatchCases { QStringLiteral("wrong-type"), QStringLiteral("missing"),
                                  QStringLiteral("no-arguments"), QStringLiteral("extra"),
                                  QStringLiteral("invalid-utf8"), QStringLiteral("deep-arrays"),
                                  QStringLiteral("huge-bytes") };
// Calls of the method's own signature with empty, oversized or deep values: an error or an answer.
const QStringList ValueCases { QStringLiteral("empty-strings"), QStringLiteral("long-strings"),
                               QStringLiteral("deep-variants"), QStringLiteral("huge-container") };
// Not listed among the mismatch cases: its expected answer is that the bus disconnects the client.
const QString RawCase = QStringLiteral("invalid-utf8-raw");
const QString WellFormedCase = QStringLiteral("well-formed");
// The exact answer expected when a call is refused for lack of privilege.
const QString Denied = QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied");

QDBusConnection connectionFor(const QString &bus)
{
    // Any bus name other than "system" selects the session bus.
    return bus == QLatin1String("system") ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

// Overloads of a method are listed apart: the signature is part of the key.
QString keyOf(const QString &bus, const QString &path, const QString &interface, const QString &member,
              const QString &signature)
{
    // A method with no input arguments ends in an empty fifth field. For example, "session /
    // org.x.Y Ping " splits in matchingKeys into five parts, the last one empty.
    return bus + QLatin1Char(' ') + path + QLatin1Char(' ') + interface + QLatin1Char(' ') + member
        + QLatin1Char(' ') + signature;
}

// Row paths may hold "*" for one path element a program chooses at run time.
bool pathMatches(const QString &pattern, const QString &path)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == path;
    const QString expression = QRegularExpression::escape(pattern).replace(QStringLiteral("\\*"), QStringLiteral("[^/]*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(path).hasMatch();
}

bool answerMatches(const QString &answer, const QString &expected)
{
    // A row expecting "error" accepts any error name. Every other expectation must match the
    // answer exactly.
    if (expected == QLatin1String("error"))
        return answer.startsWith(QLatin1String("error:"));
    return answer == expected;
}

// The lines of `after` that differ from `before`, for a readable failure.
QString difference(const QByteArray &before, const QByteArray &after)
{
    // Lines are compared as sets, so a line that merely moved shows up as neither removed nor
    // added. The result keeps at most 20 lines, each cut to 200 bytes.
    const QList<QByteArray> old = before.split('\n');
    const QList<QByteArray> now = after.split('\n');
    QStringList lines;
    for (const QByteArray &line : old) {
        if (!now.contains(line))
            lines.append(QStringLiteral("- ") + QString::fromUtf8(line.left(200)));
    }
    for (const QByteArray &line : now) {
        if (!old.contains(line))
            lines.append(QStringLiteral("+ ") + QString::fromUtf8(line.left(200)));
    }
    return lines.mid(0, 20).join(QLatin1Char('\n'));
}

// Declared ahead because the two print overloads call each other.
void print(const QVariant &value, QByteArray *text);

// Reads the argument in order and renders containers with a separator after every element. For
// example, an array of "a" and "b" prints as "[a,b,]" and a one-entry map as "{k:v,}".
void print(const QDBusArgument &argument, QByteArray *text)
{
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType:
        *text += '[';
        argument.beginArray();
        while (!argument.atEnd()) {
            print(argument, text);
            *text += ',';
        }
        argument.endArray();
        *text += ']';
        break;
    case QDBusArgument::StructureType:
        *text += '(';
        argument.beginStructure();
        while (!argument.atEnd()) {
            print(argument, text);
            *text += ',';
        }
        argument.endStructure();
        *text += ')';
        break;
    case QDBusArgument::MapType:
        *text += '{';
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            print(argument, text);
            *text += ':';
            print(argument, text);
            argument.endMapEntry();
            *text += ',';
        }
        argument.endMap();
        *text += '}';
        break;
    default:
        // Basic values are taken out as a QVariant and printed through the other overload.
        print(argument.asVariant(), text);
    }
}

void print(const QVariant &value, QByteArray *text)
{
    // Argument containers, nested D-Bus variants and object paths are unwrapped. Any other value
    // is printed through its toString().
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        print(qvariant_cast<QDBusArgument>(value), text);
    else if (value.userType() == qMetaTypeId<QDBusVariant>())
        print(qvariant_cast<QDBusVariant>(value).variant(), text);
    else if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        *text += qvariant_cast<QDBusObjectPath>(value).path().toUtf8();
    else
        *text += value.toString().toUtf8();
}

} // namespace

QByteArray BusSweep::printed(const QDBusMessage &reply)
{
    // A reply's error name is empty, so a plain reply's text starts directly with its arguments,
    // one line each.
    QByteArray text = reply.errorName().toUtf8();
    for (const QVariant &argument : reply.arguments()) {
        print(argument, &text);
        text += '\n';
    }
    return text;
}

BusSweep::BusSweep()
{
    // Merged channels put the program's standard error, where sanitizer reports appear, into the
    // same output that stillAnswers() searches.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Appends output as it arrives, so m_output keeps everything since start for failure messages.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
}

BusSweep::~BusSweep()
{
    stop();
}

// Each name is "bus:service", for example "session:org.x.App". Returns an empty string on success,
// otherwise a message saying which step failed.
QString BusSweep::start(const QString &program, const QProcessEnvironment &environment, const QStringList &names,
                        const std::function<bool()> &ready)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(program, QStringList());
    if (!m_process.waitForStarted())
        return QStringLiteral("%1 did not start").arg(program);

    for (const QString &name : names) {
        const QString bus = name.section(QLatin1Char(':'), 0, 0);
        // section(':', 1) keeps everything after the first colon, so only the first colon
        // separates the bus.
        const QString service = name.section(QLatin1Char(':'), 1);
        QDBusConnectionInterface *interface = connectionFor(bus).interface();
        QElapsedTimer timer;
        timer.start();
        // Polls every 50 ms for up to 30 s, and stops early if the program exits.
        while (!interface->isServiceRegistered(service) && m_process.state() == QProcess::Running && timer.elapsed() < 30000)
            QTest::qWait(50);
        if (!interface->isServiceRegistered(service))
            return QStringLiteral("%1 never owned %2; its output:\n%3").arg(program, name, QString::fromUtf8(output()));
        // The name must be owned by the launched process itself; one owned by any other process is
        // reported.
        if (interface->servicePid(service).value() != uint(m_process.processId()))
            return QStringLiteral("%1 belongs to another process").arg(name);
    }

    // The optional readiness check is polled in the same way, with the same 30 s bound.
    if (ready) {
        QElapsedTimer timer;
        timer.start();
        while (!ready() && m_process.state() == QProcess::Running && timer.elapsed() < 30000)
            QTest::qWait(50);
        if (!ready())
            return QStringLiteral("%1 never got ready; its output:\n%2").arg(program, QString::fromUtf8(output()));
    }

    // Every connection of the program, named or not, on either bus.
    for (const QString &bus : { QStringLiteral("session"), QStringLiteral("system") }) {
        QDBusConnectionInterface *interface = connectionFor(bus).interface();
        const QStringList registered = interface->registeredServiceNames().value();
        for (const QString &name : registered) {
            // Unique names begin with ':'. Every one whose owner has the program's pid is
            // recorded, whether or not it also owns a well-known name.
            if (name.startsWith(QLatin1Char(':')) && interface->servicePid(name).value() == uint(m_process.processId()))
                m_uniqueNames.insert(bus, name);
        }
    }
    for (auto it = m_uniqueNames.cbegin(); it != m_uniqueNames.cend(); ++it) {
        // The first failing connection's error ends start().
        const QString error = introspect(it.key(), it.value(), QStringLiteral("/"));
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

void BusSweep::stop()
{
    // Does nothing once the program has exited. Otherwise it gets 10 s to finish after terminate()
    // before it is killed.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void BusSweep::setModelState(const std::function<QByteArray()> &modelState)
{
    // The function's text is appended to each snapshot, so state held outside dconf and the home
    // files is compared too.
    m_modelState = modelState;
}

void BusSweep::setReset(const std::function<void()> &reset)
{
    // Called by sweep() after the accepted calls of a row marked as changing state, before the
    // final snapshot.
    m_reset = reset;
}

QByteArray BusSweep::output()
{
    // Collects output not yet delivered through readyRead, so the result is complete up to this
    // call.
    m_output += m_process.readAll();
    return m_output;
}

// Adds every method and writable property found at path to m_methods, then recurses into each
// child node. It returns the first error met.
QString BusSweep::introspect(const QString &bus, const QString &destination, const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(destination, path, StandardInterfaces.first(),
                                                       QStringLiteral("Introspect"));
    const QDBusMessage reply = connectionFor(bus).call(call, QDBus::Block, CallTimeoutSeconds * 1000);
    // A connection that exports nothing has no root object either.
    if (path == QLatin1String("/") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return QString();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("Introspect of %1 %2 failed: %3").arg(destination, path, reply.errorMessage());

    QXmlStreamReader xml(reply.arguments().value(0).toString());
    QStringList children;
    QString interface;
    QString member;
    QString signature;
    // The document's root node is depth 1, so node elements at depth 2 are this object's direct
    // children.
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QStringRef name = xml.name();
            const auto attributes = xml.attributes();
            if (name == QLatin1String("node") && depth == 2) {
                children.append(attributes.value(QLatin1String("name")).toString());
            } else if (name == QLatin1String("interface")) {
                interface = attributes.value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("method")) {
                member = attributes.value(QLatin1String("name")).toString();
                // The signature restarts at each method element. Args with no direction or "in"
                // are appended, so "s" then "a{sv}" gives "sa{sv}". Signal args are skipped
                // because member is empty outside a method.
                signature.clear();
            } else if (name == QLatin1String("arg") && !member.isEmpty()
                       && attributes.value(QLatin1String("direction")) != QLatin1String("out")) {
                signature += attributes.value(QLatin1String("type"));
            } else if (name == QLatin1String("property") && !StandardInterfaces.contains(interface)
                       && attributes.value(QLatin1String("access")).contains(QLatin1String("write"))) {
                // A writable property is swept through Properties.Set.
                m_methods.insert(keyOf(bus, path, interface, QStringLiteral("Set:") + attributes.value(QLatin1String("name")),
                                       QStringLiteral("ssv")),
                                 { destination, QStringLiteral("ssv") });
            }
        } else if (xml.isEndElement()) {
            --depth;
            // A method is stored only at its end element, once all its arguments are in. Methods
            // of the standard interfaces are left out.
            if (xml.name() == QLatin1String("method")) {
                if (!StandardInterfaces.contains(interface))
                    m_methods.insert(keyOf(bus, path, interface, member, signature), { destination, signature });
                member.clear();
            }
        }
    }
    if (xml.hasError())
        return QStringLiteral("Introspect of %1 %2: %3").arg(destination, path, xml.errorString());

    for (const QString &child : qAsConst(children)) {
        // At the root, "/" + "input1" gives "/input1". Elsewhere a slash is inserted: "/org/x" +
        // "/" + "input1".
        const QString error = introspect(bus, destination,
                                         path == QLatin1String("/") ? path + child : path + QLatin1Char('/') + child);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

void BusSweep::addRows(const QList<SweepRow> &rows)
{
    // Rows are named "bus path interface.member", so the signature is not part of the name.
    QTest::addColumn<SweepRow>("row");
    for (const SweepRow &row : rows)
        QTest::newRow(qPrintable(row.bus + QLatin1Char(' ') + row.path + QLatin1Char(' ') + row.interface + QLatin1Char('.') + row.member)) << row;
}

QString BusSweep::checkTable(const QList<SweepRow> &rows)
{
    QStringList problems;
    QSet<QString> covered;
    for (const SweepRow &row : rows) {
        // A row with "*" in its path may match several exported objects, and each of them counts
        // as covered.
        const QStringList keys = matchingKeys(row);
        if (keys.isEmpty())
            problems.append(QStringLiteral("a row names a method the program does not export: ")
                            + keyOf(row.bus, row.path, row.interface, row.member, row.signature));
        for (const QString &key : keys)
            covered.insert(key);
    }
    // Every exported method needs a row matching it. The reverse check above reports rows matching
    // nothing.
    for (auto it = m_methods.cbegin(); it != m_methods.cend(); ++it) {
        if (!covered.contains(it.key()))
            problems.append(QStringLiteral("no row for ") + it.key());
    }
    // QtTest shortens long failure messages: every problem gets a line of its own.
    for (const QString &problem : qAsConst(problems))
        qWarning("%s", qPrintable(problem));
    qInfo("methods covered %d = methods listed %d", covered.size(), m_methods.size());
    return problems.join(QLatin1Char('\n'));
}

QString BusSweep::runClient(const SweepRow &row, const QStringList &cases, const QStringList &identity,
                            QList<QVariantMap> *results)
{
    // Looks up the row's exact key, with the pattern already replaced by a concrete path in
    // sweep(). An unknown key yields an empty destination.
    const Method method = m_methods.value(keyOf(row.bus, row.path, row.interface, row.member, row.signature));
    QJsonObject request { { "bus", row.bus }, { "destination", method.destination }, { "path", row.path },
                          { "interface", row.interface }, { "member", row.member }, { "signature", row.signature },
                          { "timeout", CallTimeoutSeconds }, { "cases", QJsonArray::fromStringList(cases) } };
    // A "Set:Name" row is sent as the standard Properties.Set call.
    if (row.member.startsWith(QLatin1String("Set:"))) {
        request.insert("interface", StandardInterfaces.at(1));
        request.insert("member", QStringLiteral("Set"));
    }
    if (!row.arguments.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument arguments = QJsonDocument::fromJson(row.arguments.toUtf8(), &error);
        if (!arguments.isArray())
            return QStringLiteral("the row's arguments are not a JSON array: ") + error.errorString();
        request.insert("arguments", arguments.array());
    } else {
        request.insert("arguments", QJsonValue::Null);
    }

    QStringList command { QStringLiteral("/usr/bin/python3"),
                          TestEnvironment::sourceDirectory() + QStringLiteral("/tests/sweep/sweepclient.py"),
                          QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)) };
    command = identity + command;
    QByteArray printed;
    // Allows each case its call timeout plus 5 s, with two cases spare. For the 8 refused cases
    // that is (8 + 2) × 35 s = 350 s.
    const int status = TestEnvironment::run(command, &printed, (cases.size() + 2) * (CallTimeoutSeconds + 5) * 1000);
    if (status != 0)
        return QStringLiteral("the client failed (%1):\n%2").arg(status).arg(QString::fromUtf8(printed));
    QList<QVariantMap> answered;
    for (const QByteArray &line : printed.split('\n')) {
        // Only lines starting with '{' are results; anything else the client prints is ignored.
        if (!line.startsWith('{'))
            continue;
        QVariantMap result = QJsonDocument::fromJson(line).object().toVariantMap();
        // Under another identity every result is relabelled "nobody", and sweep() compares it with
        // the row's unprivileged answer.
        if (!identity.isEmpty())
            result.insert(QStringLiteral("case"), QStringLiteral("nobody"));
        answered.append(result);
    }
    *results += answered;
    // The answers are appended even on a count mismatch, so the caller still has what arrived.
    if (answered.size() != cases.size())
        return QStringLiteral("the client answered %1 of %2 cases:\n%3").arg(answered.size()).arg(cases.size()).arg(QString::fromUtf8(printed));
    return QString();
}

QString BusSweep::stillAnswers()
{
    // A stopped program fails the check. Its exit code and all output since start are reported.
    if (m_process.state() != QProcess::Running)
        return QStringLiteral("the program stopped (exit %1); its output:\n%2").arg(m_process.exitCode()).arg(QString::fromUtf8(output()));
    const QByteArray printed = output();
    // The whole output since start is searched, so a single sanitizer report fails this and every
    // later check.
    if (printed.contains("Sanitizer") || printed.contains("runtime error:"))
        return QStringLiteral("a sanitizer reported:\n") + QString::fromUtf8(printed);
    for (auto it = m_uniqueNames.cbegin(); it != m_uniqueNames.cend(); ++it) {
        // Each recorded connection must answer Peer.Ping at "/" within the call timeout.
        const QDBusMessage ping = QDBusMessage::createMethodCall(it.value(), QStringLiteral("/"),
                                                                 StandardInterfaces.at(2), QStringLiteral("Ping"));
        const QDBusMessage reply = connectionFor(it.key()).call(ping, QDBus::Block, CallTimeoutSeconds * 1000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("%1 on the %2 bus does not answer: %3").arg(it.value(), it.key(), reply.errorMessage());
    }
    return QString();
}

QByteArray BusSweep::snapshot()
{
    QByteArray state;
    QByteArray configuration;
    // An empty result means dconf failed, and sweep() reports that instead of comparing.
    if (TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("dump"), QStringLiteral("/") }, &configuration) != 0)
        return QByteArray();
    state += "configuration:\n" + configuration;

    // The files under the scratch HOME (with the XDG data and configuration directories) with
    // their sizes and contents; caches and dconf's own database (dumped above) aside.
    const QString home = QDir::homePath();
    QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.startsWith(home + QStringLiteral("/.cache/")) || path.startsWith(home + QStringLiteral("/.config/dconf/")))
            continue;
        QFile file(path);
        QByteArray digest;
        // A file that cannot be opened is listed with its size and an empty digest.
        if (file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        state += path.toUtf8() + ' ' + QByteArray::number(file.size()) + ' ' + digest + '\n';
    }
    // Appends the model state if setModelState() has set a function.
    if (m_modelState)
        state += m_modelState();
    return state;
}

QStringList BusSweep::matchingKeys(const SweepRow &row) const
{
    QStringList keys;
    for (auto it = m_methods.cbegin(); it != m_methods.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(' '));
        // Bus, interface, member and signature must be equal. Only the path may match through a
        // "*" pattern.
        if (parts.at(0) == row.bus && pathMatches(row.path, parts.at(1)) && parts.at(2) == row.interface
            && parts.at(3) == row.member && parts.value(4) == row.signature)
            keys.append(it.key());
    }
    return keys;
}

QString BusSweep::sweep(const SweepRow &pattern)
{
    const QStringList keys = matchingKeys(pattern);
    // The row must identify exactly one exported method; a pattern matching two objects fails
    // here.
    if (keys.size() != 1)
        return QStringLiteral("%1 exported methods match the row").arg(keys.size());
    const QString key = keys.first();
    SweepRow row = pattern;
    // Later calls use the concrete path found in the key, not the row's pattern.
    row.path = key.section(QLatin1Char(' '), 1, 1);
    const QString error = stillAnswers();
    if (!error.isEmpty())
        return error;

    // First what must leave the state alone: calls of the wrong shape, the raw invalid string
    // and the unprivileged call.
    const QByteArray before = snapshot();
    if (before.isEmpty())
        return QStringLiteral("dconf dump failed");
    QList<QVariantMap> refused;
    // Eight cases as the process itself: the seven wrong shapes and the raw string. Then one
    // well-formed call under the nobody prefix.
    QString failure = runClient(row, MismatchCases + QStringList { RawCase }, {}, &refused);
    if (failure.isEmpty())
        failure = runClient(row, { WellFormedCase }, TestEnvironment::asNobody({}), &refused);
    if (failure.isEmpty())
        failure = stillAnswers();
    if (!failure.isEmpty())
        return failure;
    const QByteArray afterRefused = snapshot();
    // None of those calls may change anything the snapshot covers.
    if (afterRefused != before)
        return QStringLiteral("state changed by refused or unprivileged calls:\n") + difference(before, afterRefused);

    // Then the well-typed calls from root.
    QList<QVariantMap> accepted;
    failure = runClient(row, ValueCases + QStringList { WellFormedCase }, {}, &accepted);
    if (failure.isEmpty())
        failure = stillAnswers();
    if (!failure.isEmpty())
        return failure;
    // A state-changing row is undone by the reset before comparing. Without a reset, the state
    // must match the first snapshot.
    if (row.changesState && m_reset)
        m_reset();
    const QByteArray after = snapshot();
    if (after != before)
        return QStringLiteral("state changed%1:\n%2").arg(row.changesState ? QStringLiteral(" after the reset") : QString(), difference(before, after));

    // The answers: the wrong shapes are refused, the bus drops the raw invalid string, every
    // well-typed call is answered, and the well-formed ones as the row says.
    // A call of the wrong shape for this overload may be the right one for another.
    QStringList overloads;
    for (auto it = m_methods.cbegin(); it != m_methods.cend(); ++it) {
        // Collects the signatures of every method with the same bus, path, interface and member,
        // this one included.
        if (it.key().section(QLatin1Char(' '), 0, 3) == key.section(QLatin1Char(' '), 0, 3))
            overloads.append(it.value().signature);
    }
    QStringList problems;
    QStringList table;
    const QList<QVariantMap> results = refused + accepted;
    for (const QVariantMap &result : qAsConst(results)) {
        const QString name = result.value("case").toString();
        const QString answer = result.value("answer").toString();
        const QString sent = result.value("sent").toString();
        table.append(name + QLatin1Char('=') + answer);
        QString expected;
        // Results the client marks not applicable still appear in the table but are not checked.
        if (answer == QLatin1String("not-applicable"))
            continue;
        if (name == QLatin1String("nobody"))
            expected = row.unprivileged;
        else if (name == WellFormedCase)
            expected = row.privileged;
        else if (name == RawCase)
            expected = QStringLiteral("disconnected");
        else if (MismatchCases.contains(name) && !overloads.contains(sent))
            expected = QStringLiteral("error");
        // With no expectation, as for the value cases, any reply or error is accepted. Anything
        // else, such as a disconnect or a timeout, is a problem.
        if (expected.isEmpty()) {
            if (answer != QLatin1String("reply") && !answer.startsWith(QLatin1String("error:")))
                problems.append(QStringLiteral("%1 (sent %2): %3").arg(name, sent, answer));
        } else if (!answerMatches(answer, expected)) {
            problems.append(QStringLiteral("%1 (sent %2): %3, expected %4 %5")
                                .arg(name, sent, answer, expected, result.value("message").toString()));
        }
    }
    qInfo("%s: %s", qPrintable(key), qPrintable(table.join(QLatin1Char(' '))));
    return problems.join(QLatin1Char('\n'));
}

bool BusSweep::isPrivileged(const SweepRow &row)
{
    // True only when unprivileged callers get exactly the denial and privileged ones get something
    // else.
    return row.unprivileged == Denied && row.privileged != Denied;
}

QStringList BusSweep::identities()
{
    return { QStringLiteral("nobody"), QStringLiteral("ordinary user"), QStringLiteral("member of privileged"),
             QStringLiteral("root"), QStringLiteral("nobody across su") };
}

QString BusSweep::callAs(const SweepRow &row, const QString &identity)
{
    const struct group *privileged = getgrnam("privileged");
    if (!privileged)
        return QStringLiteral("the group \"privileged\" is missing: run the test with tests/harness/with-privileged-group");
    // Only root and members of the group expect the row's privileged answer. Every other identity
    // expects the denial.
    const bool allowed = identity == QLatin1String("member of privileged") || identity == QLatin1String("root");
    const QString expected = allowed ? row.privileged : Denied;

    if (identity == QLatin1String("nobody across su"))
        return callAcrossSetUserIdExec(row);

    QStringList prefix;
    if (identity == QLatin1String("nobody"))
        prefix = TestEnvironment::asNobody({});
    else if (identity == QLatin1String("ordinary user"))
        prefix = QStringList { "setpriv", "--reuid=4242", "--regid=4242", "--clear-groups" };
    else if (identity == QLatin1String("member of privileged"))
        prefix = QStringList { "setpriv", "--reuid=4242", "--regid=4242",
                               QStringLiteral("--groups=%1").arg(privileged->gr_gid) };
    QList<QVariantMap> answers;
    const QString failure = runClient(row, { WellFormedCase }, prefix, &answers);
    if (!failure.isEmpty())
        return failure;
    const QString answer = answers.value(0).value(QStringLiteral("answer")).toString();
    if (!answerMatches(answer, expected))
        return QStringLiteral("%1: %2, expected %3 %4").arg(identity, answer, expected,
                                                              answers.value(0).value(QStringLiteral("message")).toString());
    return stillAnswers();
}

QString BusSweep::callAcrossSetUserIdExec(const SweepRow &row)
{
    // Nobody queues its calls and execs su while its connection stays open: however the timing
    // falls, the bus knows the connection as nobody's.
    const int count = 10;
    const Method method = m_methods.value(keyOf(row.bus, row.path, row.interface, row.member, row.signature));
    const QString address = qEnvironmentVariable(row.bus == QLatin1String("system") ? "DBUS_SYSTEM_BUS_ADDRESS"
                                                                                    : "DBUS_SESSION_BUS_ADDRESS");
    QProcess caller;
    // Takes the nobody prefix without its first element and starts setpriv directly as the
    // program.
    caller.start(QStringLiteral("setpriv"), TestEnvironment::asNobody({}).mid(1) + QStringList {
        "/usr/bin/python3", TestEnvironment::harnessDirectory() + "/setuidexec.py", address, method.destination,
        row.path, row.interface, row.member, row.signature, "zero", QString::number(count) });
    if (!caller.waitForStarted())
        return QStringLiteral("the set-user-id caller did not start");
    QStringList answers;
    QElapsedTimer timer;
    timer.start();
    // Collects reply and error lines until there are ten, or until 35 s pass.
    while (answers.size() < count && timer.elapsed() < (CallTimeoutSeconds + 5) * 1000) {
        if (!caller.canReadLine())
            caller.waitForReadyRead(100);
        while (caller.canReadLine()) {
            const QString line = QString::fromUtf8(caller.readLine()).trimmed();
            if (line == QLatin1String("reply") || line.startsWith(QLatin1String("error:")))
                answers.append(line);
        }
    }
    // Killed in every case, since the caller may still be running after its answers.
    caller.kill();
    caller.waitForFinished();
    if (answers.size() != count)
        return QStringLiteral("nobody across su: %1 of %2 answers").arg(answers.size()).arg(count);
    for (const QString &answer : qAsConst(answers)) {
        // Every one of the ten answers must be the denial.
        if (!answerMatches(answer, Denied))
            return QStringLiteral("nobody across su: %1, expected %2").arg(answer, Denied);
    }
    return stillAnswers();
}
