#ifndef MREMOTEACTION_H
#define MREMOTEACTION_H

#include <QObject>
#include <QVariantList>

// A described method call on the session bus: trigger() sends it without waiting for the reply.
// toString() gives a single string (a notification hint value, for example) from which the
// string constructor rebuilds the same call.
class MRemoteAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString service READ service CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString interface READ interface CONSTANT)
    Q_PROPERTY(QString method READ method CONSTANT)
    Q_PROPERTY(QVariantList arguments READ arguments CONSTANT)

public:
    // Where a string form sends its call.
    struct Header
    {
        QString service;
        QString path;
        QString interface;
        QString method;
    };

    MRemoteAction(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = QVariantList(),
                  QObject *parent = nullptr);
    // Parses what toString() produced; anything else, including arguments of other types or
    // beyond the size, nesting and count limits, gives an invalid action.
    explicit MRemoteAction(const QString &string, QObject *parent = nullptr);
    ~MRemoteAction() override;

    // Reads only the header of a string form, leaving its arguments undecoded: enough to show or
    // compare an action without touching its payload. False when the header is malformed.
    static bool readHeader(const QString &string, Header *header);

    QString service() const;
    QString path() const;
    QString interface() const;
    QString method() const;
    QVariantList arguments() const;

    // A bus name, an object path and a method are there and well formed.
    bool isValid() const;
    // Empty for an invalid action or one whose arguments the string constructor would refuse
    // (a type other than booleans, integers, doubles, strings, byte arrays, string lists, lists
    // and string-keyed maps, or beyond the limits).
    QString toString() const;

public slots:
    void trigger();

private:
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_method;
    QVariantList m_arguments;
};

#endif
