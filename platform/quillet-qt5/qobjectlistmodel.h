#ifndef QOBJECTLISTMODEL_H
#define QOBJECTLISTMODEL_H

#include <QAbstractListModel>
#include <QList>

// A list model of QObjects, one role named "object". The model does not own its objects; an
// object destroyed while listed loses its row.
class QObjectListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)

public:
    enum Roles { ObjectRole = Qt::UserRole + 1 };

    explicit QObjectListModel(QObject *parent = nullptr);
    ~QObjectListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = ObjectRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int itemCount() const;
    Q_INVOKABLE QObject *get(int index) const;
    Q_INVOKABLE int indexOf(QObject *object) const;
    QList<QObject *> getList() const;

    void addItem(QObject *object);
    void insertItem(int index, QObject *object);
    void removeItem(int index);
    void removeItem(QObject *object);
    Q_INVOKABLE void move(int oldRow, int newRow);
    // Replaces every row in one reset.
    void reset(const QList<QObject *> &objects);

signals:
    void itemCountChanged();

protected:
    // The list itself, for subclasses that rebuild it between beginResetModel() and
    // endResetModel(); they must follow objects through watchObject()/unwatchObject().
    QList<QObject *> &items();
    // insertItem() for an object the caller knows is not listed: no search of the rows for it.
    void insertUnlistedItem(int index, QObject *object);
    void watchObject(QObject *object);
    void unwatchObject(QObject *object);

private:
    void objectDestroyed(QObject *object);

    QList<QObject *> m_items;
};

#endif
