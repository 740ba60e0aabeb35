/*
 * Counts Bluetooth sessions held by D-Bus clients, keyed by each caller's bus name, and powers
 * Bluetooth on while any are open. A start that arrives before the bluetooth technology is known
 * waits in m_pendingStarts until updateTechnology finds it. When the last session closes after
 * this service powered Bluetooth on, a single-shot timer starts. Its timeout shows a QML
 * countdown, which either switches power off or is cancelled. Clients that drop off the bus are
 * removed through NameOwnerChanged, and active stays true from the first session until this whole
 * cycle ends.
 */
#include "bluetoothsession.h"
#include "bluetoothsessionadaptor.h"

#include "busname.h"
#include "closeeventeater.h"
#include "networkmanager.h"
#include "networkmanagerfactory.h"
#include "networktechnology.h"
#include "qmlpath.h"
#include "windowproperties.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace {

const QString ServiceName = QStringLiteral("com.korvo.Bluetooth");
const QString ObjectPath = QStringLiteral("/BluetoothSessionControl");
const QString BluetoothTechnology = QStringLiteral("bluetooth");

} // namespace

BluetoothSession::BluetoothSession(QObject *parent)
    : QObject(parent)
    , m_networkManager(nullptr)
{
    new BluetoothSessionAdaptor(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        qFatal("Can't register object for the D-Bus service.");
    Quillet::claimBusName(bus, ServiceName, "Can't register service on session bus");

    // One watch on every name owner change follows all session holders: a match rule per holder
    // would run into the bus's limit on rules when many holders come and go.
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                SLOT(handleNameOwnerChanged(QString, QString, QString)));

    m_countdownTimer.setSingleShot(true);
    // Default grace period before the countdown appears; setCountdownDelay replaces it.
    m_countdownTimer.setInterval(7000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &BluetoothSession::showCountdown);

    m_networkManager = NetworkManagerFactory::createInstance();
    connect(m_networkManager, &NetworkManager::technologiesChanged, this, &BluetoothSession::updateTechnology);
    // Called once here so that a technology that already exists is picked up without waiting for a
    // change.
    updateTechnology();
}

BluetoothSession::~BluetoothSession()
{
    // The view is created without a parent, so it is freed here; if it was never created, this
    // deletes null and does nothing.
    delete m_countdownView;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    bus.unregisterService(ServiceName);
}

int BluetoothSession::sessionCount() const
{
    return m_sessions.size();
}

bool BluetoothSession::active() const
{
    return m_active;
}

void BluetoothSession::setCountdownDelay(int milliseconds)
{
    m_countdownTimer.setInterval(milliseconds);
}

QString BluetoothSession::caller() const
{
    // Direct, non-D-Bus calls get an empty name, so they all share one client key.
    return calledFromDBus() ? message().service() : QString();
}

void BluetoothSession::startSession()
{
    const QString client = caller();
    if (!openSession(client))
        return;
    // If the technology is not known yet, the power-on waits until updateTechnology connects it.
    if (m_technology)
        checkPowerOn();
    else
        m_pendingStarts.append(client);
}

void BluetoothSession::holdSession()
{
    // Counts as a session and keeps the service active, but does not power Bluetooth on.
    openSession(caller());
}

void BluetoothSession::endSession()
{
    const QString client = caller();
    // A client without sessions has nothing to end; it cannot end another's.
    if (!m_sessions.contains(client))
        return;
    closeSession(client);
}

bool BluetoothSession::openSession(const QString &client)
{
    // A client may be listed at most MaximumSessionsPerClient times. The D-Bus caller gets
    // LimitsExceeded, while a direct caller just gets false.
    if (m_sessions.count(client) >= MaximumSessionsPerClient) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Too many Bluetooth sessions"));
        return false;
    }
    setActive(true);
    m_sessions.append(client);
    emit sessionCountChanged();
    // A new session during the grace period stops the pending countdown, and a countdown already
    // on screen is told to cancel.
    m_countdownTimer.stop();
    if (m_countdownVisible)
        QMetaObject::invokeMethod(m_countdownView->rootObject(), "cancel");

    // A client that left before its call was handled has no unregistration left to report: its
    // name is checked once it is listed, so it cannot slip through between the two.
    if (calledFromDBus() && !connection().interface()->isServiceRegistered(client).value()) {
        handleClientLeft(client);
        return false;
    }
    return true;
}

void BluetoothSession::closeSession(const QString &client)
{
    m_pendingStarts.removeOne(client);
    // Only one entry goes, so a client that opened two sessions still holds one afterwards.
    m_sessions.removeOne(client);
    emit sessionCountChanged();
    if (!m_sessions.isEmpty())
        return;
    // Bluetooth that this service switched on is kept powered through the countdown delay, and the
    // service stays active until the countdown decides.
    if (m_switchOffWhenDone && m_technology && m_technology->powered()) {
        m_countdownTimer.start();
        return;
    }
    setActive(false);
}

void BluetoothSession::handleNameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    // An empty new owner means the name has left the bus.
    if (newOwner.isEmpty() && (m_sessions.contains(name) || m_pendingStarts.contains(name)))
        handleClientLeft(name);
}

void BluetoothSession::handleClientLeft(const QString &client)
{
    m_pendingStarts.removeAll(client);
    // All of the client's entries go at once. For example, if A holds two sessions and B holds
    // one, A leaving leaves only B. closeSession then finds the list non-empty and the service
    // stays active.
    if (m_sessions.removeAll(client) == 0)
        return;
    closeSession(client);
}

void BluetoothSession::updateTechnology()
{
    NetworkTechnology *technology = m_networkManager->getTechnology(BluetoothTechnology);
    // The same pointer, including null twice, means no change, so connections are not duplicated.
    if (technology == m_technology)
        return;
    if (m_technology)
        m_technology->disconnect(this);
    m_technology = technology;
    if (!m_technology)
        return;
    connect(m_technology.data(), &NetworkTechnology::poweredChanged, this, &BluetoothSession::handlePoweredChanged);
    connect(m_technology.data(), &NetworkTechnology::poweredChangeFailed, this,
            &BluetoothSession::handlePowerOnFailed);
    if (m_pendingStarts.isEmpty())
        return;
    // One checkPowerOn serves every queued start, because it only looks at whether any session is
    // open.
    m_pendingStarts.clear();
    checkPowerOn();
}

void BluetoothSession::checkPowerOn()
{
    if (m_sessions.isEmpty() || !m_technology || m_technology->powered())
        return;
    // Marks this request as ours, so handlePoweredChanged can tell it apart from a power-on made
    // elsewhere.
    m_poweringOn = true;
    m_technology->setPowered(true);
    emit turningBluetoothOn();
}

void BluetoothSession::handlePoweredChanged(bool powered)
{
    // Only a power-on this service asked for arms the later switch-off.
    if (powered)
        m_switchOffWhenDone = m_poweringOn;
    m_poweringOn = false;
}

void BluetoothSession::handlePowerOnFailed()
{
    m_poweringOn = false;
}

void BluetoothSession::showCountdown()
{
    if (!m_sessions.isEmpty())
        return;
    // Any failed condition ends the cycle here, and Bluetooth is left as it is.
    if (!m_switchOffWhenDone || !m_technology || !m_technology->powered() || !createCountdownView()) {
        // Nothing left to decide: the service idles with Bluetooth as it is.
        m_switchOffWhenDone = false;
        setActive(false);
        return;
    }
    // A view that is already showing its countdown is left running.
    if (m_countdownView->isVisible())
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    // Covers the whole primary screen; with no screen, the geometry is empty.
    m_countdownView->setGeometry(QRect(QPoint(0, 0), screen ? screen->size() : QSize()));
    m_countdownView->show();
    QMetaObject::invokeMethod(m_countdownView->rootObject(), "execute");
    m_countdownVisible = true;
}

bool BluetoothSession::createCountdownView()
{
    // An existing view counts as ready only if its QML loaded. A view that failed once is kept and
    // is not loaded again.
    if (m_countdownView)
        return m_countdownView->rootObject();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation
                                         | Qt::InvertedPortraitOrientation | Qt::InvertedLandscapeOrientation);
    }
    m_countdownView = new QQuickView;
    m_countdownView->setColor(Qt::transparent);
    m_countdownView->setTitle(QStringLiteral("BluetoothRemorse"));
    m_countdownView->setSource(QmlPath::to(QStringLiteral("BluetoothRemorse.qml")));
    QQuickItem *root = m_countdownView->rootObject();
    if (!root) {
        qWarning() << "Bluetooth countdown could not be loaded:" << m_countdownView->errors();
        return false;
    }
    // The eater is parented to the view, so it is freed with it.
    m_countdownView->installEventFilter(new CloseEventEater(m_countdownView));
    m_countdownView->setResizeMode(QQuickView::SizeRootObjectToView);
    // String-based connections, because these signals are declared in the QML root item rather
    // than in C++.
    connect(root, SIGNAL(canceled()), this, SLOT(handleCountdownCanceled()));
    connect(root, SIGNAL(triggered()), this, SLOT(handleCountdownTriggered()));
    connect(root, SIGNAL(mask(int, int, int, int)), this, SLOT(handleCountdownMask(int, int, int, int)));
    m_countdownView->create();
    WindowProperties::set(m_countdownView, QStringLiteral("CATEGORY"), QStringLiteral("notification"));
    return true;
}

void BluetoothSession::handleCountdownCanceled()
{
    m_countdownView->hide();
    m_countdownVisible = false;
    m_switchOffWhenDone = false;
}

void BluetoothSession::handleCountdownTriggered()
{
    m_countdownView->hide();
    if (m_technology)
        m_technology->setPowered(false);
    m_countdownVisible = false;
    m_switchOffWhenDone = false;
    // Power-off has been requested, so the cycle ends and the service goes idle.
    setActive(false);
}

void BluetoothSession::handleCountdownMask(int x, int y, int width, int height)
{
    m_countdownView->setMask(QRegion(x, y, width, height));
}

void BluetoothSession::setActive(bool active)
{
    // Emits only on a real change, so repeated calls with the same value are silent.
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}
