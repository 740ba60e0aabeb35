#ifndef OPENFILEAGENT_H
#define OPENFILEAGENT_H

#include "contentaction.h"

#include <QAbstractItemModel>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>

class HomeWindow;

// Opens the URLs the compositor is asked to open: with one handler application at once, with
// several through the chooser dialog "launcher/OpenFileDialog.qml", for which the agent is the
// list model of handlers ("openFileModel"). A URL that cannot be opened (missing or empty file,
// no handler) gets a short transient notification saying why.
class OpenFileAgent : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY urlChanged)
    Q_PROPERTY(bool isFile READ isFile NOTIFY urlChanged)

public:
    enum Roles { ActionNameRole = 0, ActionIconRole = 1 };

    explicit OpenFileAgent(QObject *parent = nullptr);
    ~OpenFileAgent() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const;
    QUrl url() const;
    QString displayName() const;
    bool isFile() const;

    Q_INVOKABLE void open(int index);

    // The dialog window, while it exists.
    HomeWindow *window() const;

signals:
    void countChanged();
    void urlChanged();

private slots:
    void closeWindow();

private:
    void handleOpenUrlRequested(const QUrl &url, const ContentAction::Action &defaultAction,
                                const QList<ContentAction::Action> &actions);
    // False when the URL cannot be opened; the user has been told why.
    bool checkOpenable(const QUrl &url, const QList<ContentAction::Action> &actions);
    void replaceActions(const QList<ContentAction::Action> &actions);
    void showDialog();
    void notify(const QString &text);

    QList<ContentAction::Action> m_actions;
    ContentAction::Action m_defaultAction;
    QUrl m_url;
    QMimeDatabase m_mimeDatabase;
    QPointer<HomeWindow> m_window;
};

#endif
