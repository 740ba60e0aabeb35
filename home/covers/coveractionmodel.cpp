/*
 * Builds the list of cover actions from a window property of a compositor window's surface, and
 * calls an action on request. setWindow() finds the surface through the compositor and subscribes
 * to its property changes and its destruction. update() reparses the property into m_actions
 * inside one model reset. trigger() asks the bus two questions asynchronously, first who owns the
 * service and then which process that owner is, before sending the call, so the call goes out
 * later from the event loop or not at all.
 */
#include "coveractionmodel.h"

#include "homelogging.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QQmlInfo>

#include <functional>

namespace {

const QLatin1String CoverActionProperty("_APP_COVER_ACTION");
// An action takes four lines and the property adds one more for the background flag, so a valid
// value has 4n + 1 lines with n at least 1.
const int LinesPerAction = 4;

const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");
const QString BusInterface = QStringLiteral("org.freedesktop.DBus");

// Asks the bus `method` about `name` and hands the answer to `done` (an invalid reply on error).
template<typename Answer>
void askBus(QObject *context, const QString &method, const QString &name,
            std::function<void(const QDBusPendingReply<Answer> &)> done)
{
    // The watcher is parented to context, so if context is destroyed first the watcher goes with
    // it and done is never called.
    QDBusMessage question = QDBusMessage::createMethodCall(BusService, BusPath, BusInterface, method);
    question << name;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(question), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(QDBusPendingReply<Answer>(*watcher));
    });
}

// Empty text, "0" or any casing of "false" hides the background; any other text, such as "1" or
// "no", shows it.
bool isBackgroundShown(const QString &line)
{
    return !(line.isEmpty() || line == QLatin1String("0") || line.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

} // namespace

CoverActionModel::CoverActionModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

CoverActionModel::~CoverActionModel() = default;

int CoverActionModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list, so only the invisible root has children.
    return parent.isValid() ? 0 : m_actions.count();
}

QVariant CoverActionModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects rows outside the list, so the at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
    case IconSourceRole:
        return m_actions.at(index.row()).icon;
    case IdRole:
        // The id is the row itself, which is what trigger() takes, so an id names a position in
        // the list as it stands after the last update().
        return index.row();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CoverActionModel::roleNames() const
{
    return { { IconSourceRole, QByteArrayLiteral("iconSource") }, { IdRole, QByteArrayLiteral("id") } };
}

int CoverActionModel::window() const
{
    return m_window;
}

void CoverActionModel::setWindow(int window)
{
    if (m_window == window)
        return;
    // The surface is looked up again before update() reads its properties; otherwise update()
    // would parse the previous window's surface.
    m_window = window;
    watchSurfaceOfWindow();
    emit windowChanged();
    update();
}

int CoverActionModel::count() const
{
    return m_actions.count();
}

bool CoverActionModel::background() const
{
    return m_background;
}

void CoverActionModel::trigger(int id)
{
    // Ids outside the current list are ignored, for example an id kept from before the list was
    // rebuilt.
    if (id < 0 || id >= m_actions.count())
        return;
    const Action action = m_actions.at(id);
    // The object path comes from the service name: a service "a.b.c" gives the path "/a/b/c".
    const QString path = QLatin1Char('/') + QString(action.service).replace(QLatin1Char('.'), QLatin1Char('/'));
    qCDebug(lcHome, "About to call %s %s %d", qPrintable(action.service), qPrintable(action.method), action.argument);

    QuilletCompositor *compositor = QuilletCompositor::instance();
    const QuilletCompositorWindow *window = compositor ? compositor->windowForId(m_window) : nullptr;
    // With no window, or no process known for it, this stays 0, and the checks below refuse a
    // value of 0 or less.
    const qint64 windowProcess = window ? window->processId() : 0;

    // Any application can publish any service and method here, so the call goes only to the
    // connection that owns the service now and only when that is the window's own process. The
    // call is addressed to that connection's unique name, which nobody else can take over.
    const auto refuse = [action] {
        qWarning("CoverActionModel: not calling %s: the service is not owned by the window's process",
                 qPrintable(action.service));
    };
    // The action, path and process are captured by value because the answers arrive after
    // trigger() has returned.
    askBus<QString>(this, QStringLiteral("GetNameOwner"), action.service,
                    [this, action, path, windowProcess, refuse](const QDBusPendingReply<QString> &owner) {
        if (owner.isError() || windowProcess <= 0) {
            refuse();
            return;
        }
        // The next question and the final call both use this name, so the process that is checked
        // is the process that receives the call.
        const QString connection = owner.value();
        askBus<uint>(this, QStringLiteral("GetConnectionUnixProcessID"), connection,
                     [action, path, windowProcess, connection, refuse](const QDBusPendingReply<uint> &process) {
            // The bus reports the process id as an unsigned 32-bit number; it is widened to
            // compare it with the window's 64-bit process id.
            if (process.isError() || qint64(process.value()) != windowProcess) {
                refuse();
                return;
            }
            // No interface is named, so only the method name selects what runs on that object.
            QDBusMessage call = QDBusMessage::createMethodCall(connection, path, QString(), action.method);
            call << qint32(action.argument);
            // The call is sent without waiting for a reply, so an error from the application is
            // not seen here.
            QDBusConnection::sessionBus().send(call);
        });
    });
}

void CoverActionModel::update()
{
    // The whole list is rebuilt inside one reset, so views drop every row and read the list again.
    // The count and background signals are emitted before the reset ends.
    beginResetModel();
    qCDebug(lcHome, "Clearing model");
    const int oldCount = m_actions.count();
    m_actions.clear();

    // Without a surface the property is absent and the list stays empty, while background keeps
    // its last value.
    const QVariantMap properties = m_surface ? m_surface->windowProperties() : QVariantMap();
    const auto property = properties.constFind(CoverActionProperty);
    if (property != properties.constEnd()) {
        const QString value = property->toString();
        const QStringList lines = value.split(QLatin1Char('\n'));
        // Worked counts: 5 lines make one action and 9 make two. A value of 4 or 6 lines is
        // rejected and leaves the list empty. A trailing newline adds an empty last line, which is
        // then read as the background line.
        if (lines.count() < LinesPerAction + 1 || (lines.count() - 1) % LinesPerAction != 0) {
            const QString shownValue = value.isEmpty() ? QString() : value + QLatin1Char(' ');
            qmlWarning(this).noquote() << "Bad action: " << shownValue << "(void CoverActionModel::update())";
        } else {
            // The loop stops before the last line, which holds the background flag. With 9 lines,
            // first takes the values 0 and 4.
            for (int first = 0; first + LinesPerAction < lines.count(); first += LinesPerAction) {
                Action action;
                action.service = lines.at(first);
                action.method = lines.at(first + 1);
                // Text that is not a number gives an argument of 0.
                action.argument = lines.at(first + 2).toInt();
                action.icon = QUrl(lines.at(first + 3));
                qCDebug(lcHome, "Added action: %d %s", m_actions.count(), qPrintable(action.icon.toString()));
                m_actions.append(action);
            }
            const bool background = isBackgroundShown(lines.last());
            if (background != m_background) {
                m_background = background;
                emit backgroundChanged();
            }
        }
    }

    // countChanged is emitted only when the size differs, not when the same number of actions are
    // merely replaced.
    if (m_actions.count() != oldCount)
        emit countChanged();
    endResetModel();
}

void CoverActionModel::surfacePropertyChanged(const QString &name)
{
    if (name == CoverActionProperty)
        update();
}

void CoverActionModel::watchSurfaceOfWindow()
{
    // Dropping every connection to the previous surface stops its property changes from reaching
    // this model.
    if (m_surface)
        disconnect(m_surface, nullptr, this, nullptr);
    m_surface = nullptr;

    QuilletCompositor *compositor = QuilletCompositor::instance();
    if (!compositor) {
        qWarning("CoverActionModel: No compositor present");
        return;
    }
    if (m_window != 0) {
        if (const QWaylandSurfaceItem *item = compositor->windowForId(m_window))
            m_surface = item->surface();
    }
    if (!m_surface)
        return;
    // Queued: the application's change is read once it has been applied.
    connect(m_surface, &QWaylandSurface::windowPropertyChanged, this, &CoverActionModel::surfacePropertyChanged,
            Qt::QueuedConnection);
    // When the surface goes away, the list is rebuilt for the window that is left.
    connect(m_surface, &QObject::destroyed, this, &CoverActionModel::update);
}
