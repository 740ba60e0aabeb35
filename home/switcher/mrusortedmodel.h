#ifndef MRUSORTEDMODEL_H
#define MRUSORTEDMODEL_H

#include <QAbstractProxyModel>
#include <QPointer>
#include <QVector>

// The rows of any list model in most-recently-used order, the most recent first. Rows that
// appear in the source become the most recent, touch() makes a row the most recent, and nothing
// else the source does (removals, moves, data changes) reorders the remaining rows. Both
// directions of the mapping are kept, so mapping a row either way takes constant time.
class MruSortedModel : public QAbstractProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MruSortedModel(QObject *parent = nullptr);
    ~MruSortedModel() override;

    QObject *model() const;
    void setModel(QObject *model);
    int count() const;

    // Moves proxy row `index` to the top.
    Q_INVOKABLE void touch(int index);
    // The source row shown at proxy row `row`; -1 outside the model.
    Q_INVOKABLE int mapRowToSource(int row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

signals:
    void modelChanged();
    void countChanged();

private:
    void handleRowsInserted(const QModelIndex &parent, int start, int end);
    void handleRowsMoved(const QModelIndex &sourceParent, int start, int end, const QModelIndex &destinationParent,
                         int destination);
    void handleRowsRemoved(const QModelIndex &parent, int start, int end);
    void handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void handleModelReset();
    void handleSourceDestroyed();

    void fillInSourceOrder();
    // Brings the source-to-proxy direction up to date for proxy rows `first` to `last`; wholly
    // without `last` or when the number of rows changed.
    void updateProxyRows(int first = 0, int last = -1);

    QPointer<QAbstractItemModel> m_source;
    QVector<int> m_proxyToSource;
    QVector<int> m_sourceToProxy;
};

#endif
