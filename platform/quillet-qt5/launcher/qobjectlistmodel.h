#ifndef QOBJECTLISTMODEL_H
#define QOBJECTLISTMODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QSet>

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

    // An object that is listed already is not inserted again.
    void addItem(QObject *object);
    void insertItem(int index, QObject *object);
    void removeItem(int index);
    void removeItem(QObject *object);
    // Moves one row; a model whose rows follow an order of its own refuses.
    Q_INVOKABLE virtual void move(int oldRow, int newRow);
    // Replaces every row in one reset.
    void reset(const QList<QObject *> &objects);

signals:
    void itemCountChanged();

protected:
    // The list itself, for subclasses that rebuild it between beginResetModel() and
    // endResetModel(); they must follow objects through watchObject()/unwatchObject().
    QList<QObject *> &items();
    // move() for the model's own reordering.
    void moveItem(int oldRow, int newRow);
    // Every listed object is watched, and only listed objects are.
    void watchObject(QObject *object);
    void unwatchObject(QObject *object);

private:
    void objectDestroyed(QObject *object);
    void releaseStorageWhenEmpty();

    QList<QObject *> m_items;
    QSet<QObject *> m_listed; // the objects of m_items, for a constant-time check
};

#endif
