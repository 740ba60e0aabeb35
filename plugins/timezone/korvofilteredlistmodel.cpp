/*
 * setFilter ignores an unchanged filter, announces a new one, lets the subclass update its rows,
 * then reports any count change.
 */
#include "korvofilteredlistmodel.h"

KorvoFilteredListModel::KorvoFilteredListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void KorvoFilteredListModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();

    const int previousCount = rowCount();
    updateFilter();
    if (rowCount() != previousCount)
        emit countChanged();
}
