/*
 * Takes NFC tags from the NFC daemon over the system bus and plays touch feedback when the daemon
 * reports a target in range. Each tag passes through showTag. showTag refuses oversized text and
 * defers the tag while the lock screen is up. Otherwise it loads the dialog once and pushes the
 * title, content and isUri values into its root object. A deferred tag waits in the m_deferred
 * fields until screenUnlocked shows it. The dialog's hidden() signal destroys the window, so a
 * later tag builds a fresh one.
 */
#include "nfcagent.h"

#include "homelogging.h"
#include "homewindow.h"
#include "ngfclient.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "quilletnotification.h"
#include "quilletsettings.h"
#include "shellwindow.h"
#include "systemnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QQmlInfo>

namespace {

const QString AgentPath = QStringLiteral("/org/velmoraos/system_nfc");
const QString AgentService = QStringLiteral("org.velmoraos.system_nfc");
const QString NfcDaemon = QStringLiteral("org.velmoraos.nfc.daemon");

} // namespace

// Writes type and then data as one D-Bus structure; operator>> must read the fields in the same
// order.
QDBusArgument &operator<<(QDBusArgument &argument, const NfcAgent::Icon &icon)
{
    argument.beginStructure();
    argument << icon.type << icon.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NfcAgent::Icon &icon)
{
    argument.beginStructure();
    argument >> icon.type >> icon.data;
    argument.endStructure();
    return argument;
}

NfcAgent::NfcAgent(QObject *parent)
    : QObject(parent)
    , m_feedback(new Ngf::Client(this))
{
    // The icon's type must be known before the object is exported, or QtDBus leaves the smart
    // poster method out of the interface.
    qDBusRegisterMetaType<NfcAgent::Icon>();

    QDBusConnection bus = QDBusConnection::systemBus();
    // ExportAllSlots exports every public slot, so the three tag handlers and
    // handleTargetPresentChanged become bus methods, while the private slots stay local.
    if (!bus.registerObject(AgentPath, this, QDBusConnection::ExportAllSlots))
        qCWarning(lcHome) << "Failed to register NFC handler D-Bus object";
    if (!bus.registerService(AgentService))
        qCWarning(lcHome) << "Failed to register NFC handler service";
    // Connected with the daemon's name, so QtDBus delivers the signal only from its owner.
    if (!bus.connect(NfcDaemon, QString(), QStringLiteral("org.velmoraos.nfc.Adapter"),
                     QStringLiteral("TargetPresentChanged"), this, SLOT(handleTargetPresentChanged(bool))))
        qCWarning(lcHome) << "Failed to register touch listener";

    connect(QuilletSettings::instance(), &QuilletSettings::lockscreenVisibleChanged, this, &NfcAgent::screenUnlocked);
    if (QuilletCompositor *compositor = QuilletCompositor::instance())
        connect(compositor, &QuilletCompositor::displayOff, this, &NfcAgent::screenTurnedOff);
}

NfcAgent::~NfcAgent()
{
    delete m_window;
}

HomeWindow *NfcAgent::window() const
{
    return m_window;
}

// Returns 1 when the tag was shown or deferred, and 0 when it was refused or the dialog could not
// load; over the bus this number is the reply.
int NfcAgent::handleNfcTagUri(const QString &uri)
{
    return showTag(QString(), uri, true);
}

int NfcAgent::handleNfcTagText(const QString &text)
{
    return showTag(QString(), text, false);
}

// Only the URI and the title reach the dialog; the unnamed type, size, action and icon are read
// from the message and dropped.
int NfcAgent::handleNfcTagSmartPoster(const QString &uri, const QString &title, const QString &, uint, int,
                                      const NfcAgent::Icon &)
{
    return showTag(title, uri, true);
}

void NfcAgent::handleTargetPresentChanged(bool present)
{
    if (!present)
        return;
    m_feedback->connect();
    m_feedback->play(QStringLiteral("nfc_touch"));
}

int NfcAgent::showTag(const QString &title, const QString &content, bool isUri)
{
    // The limit is inclusive: 65,536 characters pass and 65,537 are refused, in the title and the
    // content alike.
    if (title.size() > MaximumTagTextLength || content.size() > MaximumTagTextLength) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Tag text too long"));
        return 0;
    }
    if (QuilletSettings::instance()->lockscreenVisible())
        return deferTag(title, content, isUri);

    // The window is built for the first tag and reused while it lives; if its document fails to
    // load, the tag gets 0 and the next tag tries again.
    if (!m_window && !createWindow())
        return 0;
    QObject *root = m_window->rootObject();
    root->setProperty("title", title);
    root->setProperty("content", content);
    root->setProperty("isUri", isUri);
    m_window->showFullScreen();
    root->setProperty("shouldBeVisible", true);
    return 1;
}

// A second tag that arrives before unlocking overwrites the stored one, so only the latest is
// shown; returning 1 tells the daemon the tag was taken.
int NfcAgent::deferTag(const QString &title, const QString &content, bool isUri)
{
    SystemNotification notification;
    notification.hints = { { QuilletNotification::HINT_TRANSIENT, true },
                           { QuilletNotification::HINT_ICON, QStringLiteral("icon-system-warning") },
                           { QuilletNotification::HINT_URGENCY, 2 },
                           { QuilletNotification::HINT_PREVIEW_BODY, qtTrId("quillet-korvo-home-nfc_device_locked") } };
    notification.publish();

    if (QuilletCompositor *compositor = QuilletCompositor::instance())
        compositor->showUnlockScreen();

    m_deferred = true;
    m_deferredTitle = title;
    m_deferredContent = content;
    m_deferredIsUri = isUri;
    return 1;
}

bool NfcAgent::createWindow()
{
    HomeWindow *window = ShellWindow::create(QStringLiteral("NFC dialog"), QStringLiteral("dialog"));
    window->setSource(QmlPath::to(QStringLiteral("nfc/NfcDialog.qml")));
    if (window->hasErrors() || !window->rootObject()) {
        qmlInfo(this) << "Errors while loading NfcDialog.qml:" << window->errors();
        delete window;
        return false;
    }
    m_window = window;
    connect(window->rootObject(), SIGNAL(hidden()), this, SLOT(closeWindow()));
    return true;
}

void NfcAgent::closeWindow()
{
    m_deferredTitle.clear();
    m_deferredContent.clear();
    if (!m_window)
        return;
    // Reached from the dialog's own hidden() signal: the window goes once that has returned.
    m_window->hide();
    m_window->deleteLater();
    // Cleared at once, before the deferred delete runs, so a tag arriving in between builds a new
    // window instead of filling the dying one.
    m_window.clear();
}

void NfcAgent::screenUnlocked()
{
    if (QuilletSettings::instance()->lockscreenVisible() || !m_deferred)
        return;
    // showTag takes the stored strings by reference, so they are cleared only after it returns; in
    // the other order the dialog would show empty text.
    showTag(m_deferredTitle, m_deferredContent, m_deferredIsUri);
    clearDeferred();
}

void NfcAgent::screenTurnedOff()
{
    clearDeferred();
}

void NfcAgent::clearDeferred()
{
    m_deferred = false;
    m_deferredTitle.clear();
    m_deferredContent.clear();
    m_deferredIsUri = false;
}
