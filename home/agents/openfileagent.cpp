/*
 * Takes open-URL requests from the compositor and rejects unopenable ones with a notification.
 * When there is one handler, it is triggered directly; otherwise the handlers are loaded into this
 * object and a chooser dialog is shown. The agent itself is the flat, one-column model the dialog
 * reads through the actionName and actionIcon roles. The dialog calls open(row) to run the chosen
 * handler. The url, displayName, isFile and count properties follow the last request that reached
 * the dialog. The window is built on demand and destroyed when the document's hidden() signal
 * fires.
 */
#include "openfileagent.h"

#include "homelogging.h"
#include "homewindow.h"
#include "notificationmanager.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "quilletnotification.h"
#include "shellwindow.h"
#include "systemnotification.h"

#include <QFileInfo>

OpenFileAgent::OpenFileAgent(QObject *parent)
    : QAbstractItemModel(parent)
{
    QuilletCompositor *compositor = QuilletCompositor::instance();
    if (!compositor) {
        qCWarning(lcHome) << "OpenFileAgent: no compositor, URLs to open will not arrive";
        return;
    }
    connect(compositor, &QuilletCompositor::openUrlRequested, this, &OpenFileAgent::handleOpenUrlRequested);
}

OpenFileAgent::~OpenFileAgent()
{
    delete m_window;
}

QModelIndex OpenFileAgent::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level rows in column 0 exist; any parent gives an invalid index, which keeps the
    // model a flat list.
    if (parent.isValid() || row < 0 || row >= m_actions.size() || column != 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex OpenFileAgent::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int OpenFileAgent::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_actions.size();
}

int OpenFileAgent::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant OpenFileAgent::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_actions.size() || index.column() != 0)
        return QVariant();
    const ContentAction::Action &action = m_actions.at(index.row());
    switch (role) {
    // Role numbers 0 and 1 are those of Qt::DisplayRole and Qt::DecorationRole, so a view using
    // the standard roles also gets the name and the icon.
    case ActionNameRole:
        return action.localizedName();
    case ActionIconRole:
        return action.icon();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OpenFileAgent::roleNames() const
{
    return { { ActionNameRole, "actionName" }, { ActionIconRole, "actionIcon" } };
}

int OpenFileAgent::count() const
{
    return m_actions.size();
}

QUrl OpenFileAgent::url() const
{
    return m_url;
}

QString OpenFileAgent::displayName() const
{
    // For a local file only the file name shows, so a path ending in /docs/a.pdf gives a.pdf; any
    // other URL shows whole.
    return isFile() ? QFileInfo(m_url.toLocalFile()).fileName() : m_url.toString();
}

bool OpenFileAgent::isFile() const
{
    return m_url.isLocalFile();
}

void OpenFileAgent::open(int index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    m_actions.at(index).trigger();
}

HomeWindow *OpenFileAgent::window() const
{
    return m_window;
}

void OpenFileAgent::handleOpenUrlRequested(const QUrl &url, const ContentAction::Action &defaultAction,
                                           const QList<ContentAction::Action> &actions)
{
    if (!checkOpenable(url, actions))
        return;

    // A single handler bypasses the model entirely, so a dialog that is still open keeps its
    // earlier list and URL.
    if (actions.size() == 1) {
        // The one handler there is, even when no valid default came with it.
        (defaultAction.isValid() ? defaultAction : actions.first()).trigger();
        return;
    }

    // Kept as the fallback that runs when the dialog document cannot load.
    m_defaultAction = defaultAction;
    // countChanged goes out only when the size changes: three handlers replaced by three others
    // emit none, though the row removal and insertion still refresh views.
    const int previousCount = m_actions.size();
    replaceActions(actions);
    if (m_url != url) {
        m_url = url;
        emit urlChanged();
    }
    if (m_actions.size() != previousCount)
        emit countChanged();
    showDialog();
}

// Local files are checked for existence, then for zero size, then for handlers, and the last
// message names the MIME type; other URLs are only checked for handlers.
bool OpenFileAgent::checkOpenable(const QUrl &url, const QList<ContentAction::Action> &actions)
{
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists()) {
            notify(qtTrId("quillet-korvo-home-la-file_not_found"));
            return false;
        }
        if (file.size() == 0) {
            notify(qtTrId("quillet-korvo-home-la-file_is_empty"));
            return false;
        }
        if (actions.isEmpty()) {
            notify(qtTrId("quillet-korvo-home-la-file_type_not_supported").arg(m_mimeDatabase.mimeTypeForUrl(url).name()));
            return false;
        }
        return true;
    }
    if (actions.isEmpty()) {
        notify(qtTrId("quillet-korvo-home-la-url_scheme_not_supported"));
        return false;
    }
    return true;
}

void OpenFileAgent::replaceActions(const QList<ContentAction::Action> &actions)
{
    // Rows are removed and inserted in two steps; the guard avoids announcing rows 0 to -1 from an
    // empty list. Callers pass at least two actions, so the insertion range is never empty.
    if (!m_actions.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_actions.size() - 1);
        m_actions.clear();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, actions.size() - 1);
    m_actions = actions;
    endInsertRows();
}

void OpenFileAgent::showDialog()
{
    if (!m_window) {
        HomeWindow *window = ShellWindow::create(QStringLiteral("Open file"), QStringLiteral("dialog"));
        // Set before setSource, so the document finds openFileModel while it loads.
        window->setContextProperty(QStringLiteral("openFileModel"), this);
        window->setSource(QmlPath::to(QStringLiteral("launcher/OpenFileDialog.qml")));
        if (window->hasErrors() || !window->rootObject()) {
            qCWarning(lcHome) << "Errors while loading OpenFileDialog.qml:" << window->errors();
            delete window;
            // On a load failure the request is still opened, through the default action.
            m_defaultAction.trigger();
            return;
        }
        m_window = window;
        connect(window->rootObject(), SIGNAL(hidden()), this, SLOT(closeWindow()));
    }
    m_window->showFullScreen();
    m_window->rootObject()->setProperty("shouldBeVisible", true);
}

void OpenFileAgent::closeWindow()
{
    if (!m_window)
        return;
    // Reached from the dialog's own hidden() signal: the window goes once that has returned.
    m_window->hide();
    m_window->deleteLater();
    // Cleared at once, so a request arriving before the deferred delete builds a new window.
    m_window.clear();
}

void OpenFileAgent::notify(const QString &text)
{
    if (!NotificationManager::instance(false))
        return;
    SystemNotification notification;
    notification.summary = text;
    notification.hints = { { QuilletNotification::HINT_PREVIEW_SUMMARY, text },
                           { QuilletNotification::HINT_TRANSIENT, true } };
    notification.expireTimeout = 0;
    notification.publish();
}
