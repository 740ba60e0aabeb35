#ifndef QUILLETCOMPOSITORWINDOW_H
#define QUILLETCOMPOSITORWINDOW_H

#include "qwaylandsurfaceitem.h"

// One window of the compositor: a client surface with the id the compositor gave it, the
// process behind it, and the window properties the compositor honours ("CATEGORY",
// "USE_DIALOG_BACKGROUND").
class QuilletCompositorWindow : public QWaylandSurfaceItem
{
    Q_OBJECT
    Q_PROPERTY(int windowId READ windowId CONSTANT)
    Q_PROPERTY(qint64 processId READ processId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(bool useDialogBackground READ useDialogBackground NOTIFY useDialogBackgroundChanged)
    Q_PROPERTY(bool isOwnWindow READ isOwnWindow CONSTANT)

public:
    QuilletCompositorWindow(int windowId, qint64 processId, QWaylandSurface *surface, QQuickItem *parent = nullptr);
    ~QuilletCompositorWindow() override;

    int windowId() const;
    qint64 processId() const;
    QString title() const;
    QString category() const;
    bool useDialogBackground() const;
    // Whether the window belongs to the home process itself.
    bool isOwnWindow() const;

signals:
    void titleChanged();
    void categoryChanged();
    void useDialogBackgroundChanged();

private:
    void handleWindowProperty(const QString &name);

    const int m_windowId;
    const qint64 m_processId;
};

#endif
