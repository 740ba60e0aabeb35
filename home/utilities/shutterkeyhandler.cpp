/*
 * Asks the resource manager for the snap button in an "event" resource set, then filters every
 * event of the application. While the set is granted, a camera key press starts a single-shot
 * timer whose timeout emits pressAndHold, and a release stops it. Losing the resources clears the
 * grant and stops a pending hold. setEnabled also stops the timer, so toggling during a press
 * never fires a hold.
 */
#include "shutterkeyhandler.h"

#include "resourceset.h"
#include "snapbuttonresource.h"

#include <QCoreApplication>
#include <QKeyEvent>

ShutterKeyHandler::ShutterKeyHandler(QObject *parent)
    : QObject(parent)
    , m_resources(new ResourcePolicy::ResourceSet(QStringLiteral("event"), this))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(700);
    connect(&m_timer, &QTimer::timeout, this, &ShutterKeyHandler::pressAndHold);

    m_resources->setAlwaysReply();
    m_resources->addResourceObject(new ResourcePolicy::SnapButtonResource);
    connect(m_resources, &ResourcePolicy::ResourceSet::resourcesGranted, this, [this] { m_granted = true; });
    connect(m_resources, &ResourcePolicy::ResourceSet::lostResources, this, [this] {
        m_granted = false;
        m_timer.stop();
    });
    m_resources->acquire();
    // Installed on the application object, so key events for every window pass through eventFilter
    // before they are delivered.
    QCoreApplication::instance()->installEventFilter(this);
}

ShutterKeyHandler::~ShutterKeyHandler()
{
    // The application object may already be gone at teardown; the filter is removed only while it
    // still exists.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool ShutterKeyHandler::enabled() const
{
    return m_enabled;
}

void ShutterKeyHandler::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    m_timer.stop();
}

bool ShutterKeyHandler::resourcesGranted() const
{
    return m_granted;
}

void ShutterKeyHandler::setHoldInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

bool ShutterKeyHandler::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    if (!m_granted)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Camera)
        return false;

    // A held key repeats press and release pairs; they must not restart or stop the hold.
    if (key->isAutoRepeat())
        return true;
    if (event->type() == QEvent::KeyRelease)
        m_timer.stop();
    else if (m_enabled)
        m_timer.start();
    return true;
}
