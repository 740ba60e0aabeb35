#ifndef KORVOFILTEREDLISTMODEL_H
#define KORVOFILTEREDLISTMODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

// A list model whose rows are the elements of a sorted list that match a filter string. A new
// filter inserts and removes rows where they change; rows that stay are never touched and the
// model is never reset, so views keep their positions and animate the change.
class KorvoFilteredListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)

public:
    explicit KorvoFilteredListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);

signals:
    void countChanged();
    void filterChanged();

protected:
    // Brings the rows to the elements that match filter().
    virtual void updateFilter() = 0;

    // Brings `shown` (the rows) to exactly the elements of `all` that `matches` accepts, in the
    // order of `all`. `shown` must hold a subsequence of `all`, as it does when it starts as a
    // copy and changes only here.
    template <typename T, typename Matches>
    void updateFilteredList(const QList<T> &all, QList<T> &shown, Matches matches);

private:
    QString m_filter;
};

template <typename T, typename Matches>
void KorvoFilteredListModel::updateFilteredList(const QList<T> &all, QList<T> &shown, Matches matches)
{
    // Since `shown` follows the order of `all`, one walk over both, element by element, meets
    // every row that goes or comes without comparing elements' order. Consecutive removals,
    // and consecutive insertions, are applied as one run each; any other element ends a run.
    int row = 0;             // the first row not yet walked past
    int removalStart = -1;   // a pending removal run covers rows removalStart .. row - 1
    QList<T> insertions;     // a pending insertion run goes in before row

    const auto applyPendingRun = [&] {
        if (removalStart >= 0) {
            beginRemoveRows(QModelIndex(), removalStart, row - 1);
            shown.erase(shown.begin() + removalStart, shown.begin() + row);
            endRemoveRows();
            row = removalStart;
            removalStart = -1;
        } else if (!insertions.isEmpty()) {
            beginInsertRows(QModelIndex(), row, row + insertions.size() - 1);
            for (const T &element : qAsConst(insertions))
                shown.insert(row++, element);
            insertions.clear();
            endInsertRows();
        }
    };

    for (const T &element : all) {
        const bool isShown = row < shown.size() && shown.at(row) == element;
        const bool isWanted = matches(element);
        if (isShown && isWanted) {
            applyPendingRun();
            ++row;
        } else if (isShown) {
            if (!insertions.isEmpty())
                applyPendingRun();
            if (removalStart < 0)
                removalStart = row;
            ++row;
        } else if (isWanted) {
            if (removalStart >= 0)
                applyPendingRun();
            insertions.append(element);
        } else {
            applyPendingRun(); // an element without an operation ends the pending run
        }
    }
    applyPendingRun();
}

#endif
