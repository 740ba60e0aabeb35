#ifndef APPLICATIONITEM_H
#define APPLICATIONITEM_H

#include <QObject>
#include <QPointer>
#include <QVariant>

class LauncherItem;
class TreeItem;

// One application of the launcher with the settings section its own entries live in: the child
// of the applications section named by its desktop file's name. Both are owned elsewhere and
// read as empty once they are gone.
class ApplicationItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant section READ section CONSTANT)
    Q_PROPERTY(QString iconId READ iconId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)

public:
    ApplicationItem(LauncherItem *item, TreeItem *applicationsSection, QObject *parent = nullptr);
    ~ApplicationItem() override;

    QVariant section() const;
    QString iconId() const;
    QString name() const;
    // The full path of the desktop file.
    QString fileName() const;
    bool isValid() const;

private:
    QPointer<LauncherItem> m_item;
    QPointer<TreeItem> m_section;
};

#endif
