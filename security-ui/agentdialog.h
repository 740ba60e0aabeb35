#ifndef AGENTDIALOG_H
#define AGENTDIALOG_H

#include <QString>
#include <QVariant>

class QQmlEngine;
class QWindow;

// The dialog windows of the security agents: made from a QML document with the agent in the
// window's "agent" property, and deleted again with the engine's leftovers collected.
namespace AgentDialog {

// What is logged when the document gives no window. `notReady` may be null: the component's own
// errors are logged after it either way.
struct Messages
{
    const char *notReady;
    const char *notConstructed;
    const char *notAWindow;
};

// Returns the new window, or null (after logging) when the document cannot be loaded, cannot be
// constructed or is not a window.
QWindow *create(QQmlEngine *engine, const QString &path, const QVariant &agent, const Messages &messages);

// Deletes `window` (if any) and lets `engine` (if any) drop what the document left behind.
void destroy(QQmlEngine *engine, QWindow *window);

} // namespace AgentDialog

#endif
