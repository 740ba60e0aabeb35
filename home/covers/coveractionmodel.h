#ifndef COVERACTIONMODEL_H
#define COVERACTIONMODEL_H

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QVector>

class QWaylandSurface;

// The actions an application offers on its cover, read from the window property
// "_APP_COVER_ACTION" of its surface: four lines per action (D-Bus service, method, integer
// argument, icon URL) and a last line that says whether the cover shows a background. trigger()
// calls the action's method on the application, and only on the application itself: the service
// must be owned by the window's own process.
class CoverActionModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool background READ background NOTIFY backgroundChanged)

public:
    enum Roles { IconSourceRole = Qt::UserRole + 1, IdRole };

    explicit CoverActionModel(QObject *parent = nullptr);
    ~CoverActionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The compositor window whose surface is watched; 0 for none.
    int window() const;
    void setWindow(int window);
    int count() const;
    bool background() const;

    Q_INVOKABLE void trigger(int id);

public slots:
    void update();

signals:
    void windowChanged();
    void countChanged();
    void backgroundChanged();

private slots:
    void surfacePropertyChanged(const QString &name);

private:
    struct Action
    {
        QString service;
        QString method;
        int argument = 0;
        QUrl icon;
    };

    void watchSurfaceOfWindow();

    int m_window = 0;
    QPointer<QWaylandSurface> m_surface;
    QVector<Action> m_actions;
    bool m_background = false;
};

#endif
