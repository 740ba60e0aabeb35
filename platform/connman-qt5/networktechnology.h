#ifndef NETWORKTECHNOLOGY_H
#define NETWORKTECHNOLOGY_H

#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

// One ConnMan technology ("bluetooth", "wifi", ...) at its object path on the system bus:
// its type and its power switch. Property changes arrive from ConnMan's PropertyChanged signal;
// setPowered() asks ConnMan and reports a refusal with poweredChangeFailed().
class NetworkTechnology : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool powered READ powered WRITE setPowered NOTIFY poweredChanged)

public:
    NetworkTechnology(const QString &path, const QVariantMap &properties, QObject *parent = nullptr);

    QString path() const;
    QString type() const;
    bool powered() const;

    void setPowered(bool powered);

signals:
    void poweredChanged(bool powered);
    void poweredChangeFailed();

private slots:
    void handlePropertyChanged(const QString &name, const QDBusVariant &value);

private:

    const QString m_path;
    QString m_type;
    bool m_powered = false;
};

#endif
