#ifndef BUSSWEEP_H
#define BUSSWEEP_H

#include <QDBusMessage>
#include <QMap>
#include <QMetaType>
#include <QProcess>
#include <QStringList>

#include <functional>

// One method a program exports, and how it answers a well-formed call.
//
// A "*" in the path stands for one path element the program chooses at run time. Answers are
// "reply", "error:NAME" or "error" (any error). `arguments` is the well-formed call
// as a JSON array, a variant written as {"type": T, "value": V}; empty means zero values of the
// signature (empty strings and containers, 0, false, "/").
struct SweepRow
{
    QString bus; // "session" or "system"
    QString path;
    QString interface;
    QString member;
    QString signature;
    QString privileged;   // from root
    QString unprivileged; // from the user nobody
    // Root's well-typed calls may change what the program shows (a new notification); the sweep
    // then resets before it compares the state. The unprivileged call never may.
    bool changesState = false;
    QString arguments;
};

Q_DECLARE_METATYPE(SweepRow)

// Starts a program, lists every method it exports on the session and system buses by walking
// the introspection of each of its connections, and sends each method a batch of malformed,
// oversized and unprivileged calls from separate client processes (tests/sweep/sweepclient.py).
//
// Every check returns an empty string when it passed, or what went wrong.
class BusSweep
{
public:
    BusSweep();
    ~BusSweep();

    // Starts `program`, waits until it owns every name, given as "session:NAME" or
    // "system:NAME", and until `ready` holds (if given; for what it registers with its peers),
    // then lists the methods of all its connections.
    QString start(const QString &program, const QProcessEnvironment &environment, const QStringList &names,
                  const std::function<bool()> &ready = {});
    void stop();

    // Model state the program exposes (its own query methods), part of every snapshot.
    void setModelState(const std::function<QByteArray()> &modelState);
    // Undoes what the well-typed calls of a state-changing method did.
    void setReset(const std::function<void()> &reset);

    // A reply's arguments as text, containers and variants opened, for model-state snapshots.
    static QByteArray printed(const QDBusMessage &reply);

    // The rows as the data of a QtTest function, one column "row".
    static void addRows(const QList<SweepRow> &rows);

    // Fails when the introspection lists a method without a row, or a row names a method the
    // program no longer exports. Prints the counts.
    QString checkTable(const QList<SweepRow> &rows);
    // Sends the row's method every case, checks the answers, that the program still runs and
    // answers, and that its state is unchanged.
    QString sweep(const SweepRow &row);

    // Whether a row is a privileged method: root may call it, nobody may not.
    static bool isPrivileged(const SweepRow &row);
    // Who calls a privileged method in the identity table: nobody, an ordinary user, a member of
    // "privileged", root, and nobody across the exec of a set-user-id program.
    static QStringList identities();
    // Sends the row's well-formed call as `identity`; only the privileged group and root pass.
    QString callAs(const SweepRow &row, const QString &identity);

    // The program's output so far.
    QByteArray output();

private:
    struct Method
    {
        QString destination;
        QString signature;
    };
    // The exported methods a row names ("*" in its path stands for one path element).
    QStringList matchingKeys(const SweepRow &row) const;
    QString introspect(const QString &bus, const QString &destination, const QString &path);
    // `identity` is a command that runs the client as someone else (setpriv ...), or empty.
    QString runClient(const SweepRow &row, const QStringList &cases, const QStringList &identity,
                      QList<QVariantMap> *results);
    QString callAcrossSetUserIdExec(const SweepRow &row);
    QString stillAnswers();
    QByteArray snapshot();

    QProcess m_process;
    QByteArray m_output;
    std::function<QByteArray()> m_modelState;
    std::function<void()> m_reset;
    // "bus path interface member" -> where and how to call it
    QMap<QString, Method> m_methods;
    QMultiMap<QString, QString> m_uniqueNames; // bus -> the program's connections there
};

#endif
