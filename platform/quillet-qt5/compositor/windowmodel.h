#ifndef WINDOWMODEL_H
#define WINDOWMODEL_H

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QSet>

class QuilletCompositorWindow;

// The compositor's windows that a subclass accepts, in the order they appeared. The model fills
// itself when its QML component is complete and then follows the compositor: windows are
// appended and removed one row at a time, never moved. acceptsWindow() is asked once per window.
class WindowModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int itemCount READ rowCount NOTIFY itemCountChanged)

public:
    enum Roles { WindowIdRole = Qt::UserRole + 1, ProcessIdRole, TitleRole };

    explicit WindowModel(QObject *parent = nullptr);
    ~WindowModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

signals:
    void itemCountChanged();

protected:
    virtual bool acceptsWindow(QuilletCompositorWindow *window);

private:
    void offerWindow(QuilletCompositorWindow *window);
    void handleWindowRemoved(QuilletCompositorWindow *window);
    void handleTitleChanged(int windowId);

    QList<int> m_windowIds;
    bool m_completed = false;
};

#endif
