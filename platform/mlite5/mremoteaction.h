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
    MRemoteAction(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = QVariantList(),
                  QObject *parent = nullptr);
    // Parses what toString() produced; anything else gives an invalid action.
    explicit MRemoteAction(const QString &string, QObject *parent = nullptr);
    ~MRemoteAction() override;

    QString service() const;
    QString path() const;
    QString interface() const;
    QString method() const;
    QVariantList arguments() const;

    // A bus name, an object path and a method are there and well formed.
    bool isValid() const;
    // Empty for an invalid action or one with an argument that has no stream encoding.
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
