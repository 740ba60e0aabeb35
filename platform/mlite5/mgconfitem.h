#ifndef MGCONFITEM_H
#define MGCONFITEM_H

#include <QObject>
#include <QVariant>

// A handle on one configuration key. value() is invalid while the key is unset; valueChanged()
// fires after the stored value changes, whoever wrote it.
class MGConfItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QVariant value READ value WRITE set NOTIFY valueChanged)

public:
    explicit MGConfItem(const QString &key, QObject *parent = nullptr);
    ~MGConfItem() override;

    QString key() const;
    QVariant value() const;
    QVariant value(const QVariant &defaultValue) const;

public slots:
    // Stores the value; an invalid QVariant unsets the key.
    void set(const QVariant &value);
    void unset();
    // Waits until pending writes have reached the configuration service.
    void sync();

signals:
    void valueChanged();

private:
    void refresh(const QStringList &changedPaths);

    const QString m_key;
    QVariant m_value;
};

#endif
