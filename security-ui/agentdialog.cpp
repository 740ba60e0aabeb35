/*
 * Builds a QML window for one agent in two stages, beginCreate and then completeCreate, with the
 * "agent" property set between them. That way the document sees the agent before its completion
 * handlers run. destroy deletes the window and then has the engine collect garbage and trim its
 * component cache.
 */
#include "agentdialog.h"

#include "securityuilogging.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

namespace AgentDialog {

QWindow *create(QQmlEngine *engine, const QString &path, const QVariant &agent, const Messages &messages)
{
    QQmlComponent component(engine, QUrl::fromLocalFile(path));
    if (!component.isReady()) {
        if (messages.notReady)
            qCWarning(lcSecurityUi) << messages.notReady;
        qCWarning(lcSecurityUi).noquote() << component.errorString();
        return nullptr;
    }
    QObject *root = component.beginCreate(engine->rootContext());
    if (!root) {
        qCWarning(lcSecurityUi) << messages.notConstructed;
        return nullptr;
    }
    root->setProperty("agent", agent);
    component.completeCreate();

    QWindow *window = qobject_cast<QWindow *>(root);
    if (!window) {
        // A root that is not a window is deleted here, so the caller only ever receives a window
        // it owns.
        delete root;
        qCWarning(lcSecurityUi) << messages.notAWindow;
    }
    return window;
}

void destroy(QQmlEngine *engine, QWindow *window)
{
    delete window;
    // The engine may be null; the window is still deleted.
    if (!engine)
        return;
    engine->collectGarbage();
    engine->trimComponentCache();
}

} // namespace AgentDialog
