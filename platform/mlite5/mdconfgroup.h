#ifndef MDCONFGROUP_H
#define MDCONFGROUP_H

#include <QObject>
#include <QVariant>

// A group of configuration keys below one path. value("name") reads "<path>/name".
class MDConfGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    // Groups read and write their keys explicitly through value() and setValue(); binding
    // subclass properties to keys is not offered.
    enum BindOption { DontBindProperties };
    Q_ENUM(BindOption)

    explicit MDConfGroup(QObject *parent = nullptr, BindOption option = DontBindProperties);
    ~MDConfGroup() override;

    QString path() const;
    void setPath(const QString &path);

    // The stored value of "<path>/<name>", converted to typeHint when one is given; defaultValue
    // while the key is unset or cannot be converted.
    QVariant value(const QString &name, const QVariant &defaultValue = QVariant(),
                   int typeHint = QMetaType::UnknownType) const;
    // Stores the value; an invalid QVariant unsets the key.
    void setValue(const QString &name, const QVariant &value);

public slots:
    void sync();

signals:
    void pathChanged();
    // A key of the group changed; `name` is its path relative to the group.
    void valueChanged(const QString &name);

private:
    QString keyFor(const QString &name) const;
    QString watchedDirectory() const;
    void handleChanged(const QStringList &changedPaths);

    QString m_path;
};

#endif
