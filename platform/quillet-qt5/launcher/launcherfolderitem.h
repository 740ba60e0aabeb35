#ifndef LAUNCHERFOLDERITEM_H
#define LAUNCHERFOLDERITEM_H

#include "qobjectlistmodel.h"

// A folder of the launcher: a title, an icon and the launcher items it holds, in order. The items
// belong to the LauncherFolderModel.
class LauncherFolderItem : public QObjectListModel
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString iconId READ iconId WRITE setIconId NOTIFY iconIdChanged)

public:
    explicit LauncherFolderItem(QObject *parent = nullptr);
    ~LauncherFolderItem() override;

    QString title() const;
    void setTitle(const QString &title);
    QString iconId() const;
    void setIconId(const QString &iconId);

signals:
    void titleChanged();
    void iconIdChanged();

private:
    QString m_title;
    QString m_iconId;
};

#endif
