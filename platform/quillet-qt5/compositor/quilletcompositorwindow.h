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
    // The shell says whether a cover of the window (a live picture of it) is on screen; while
    // one is and the window itself is not, the client is asked for coverFrameRate frames a
    // second. A window neither on screen nor covered is asked for none.
    Q_PROPERTY(bool coverVisible READ coverVisible WRITE setCoverVisible NOTIFY coverVisibleChanged)
    Q_PROPERTY(qreal coverFrameRate READ coverFrameRate WRITE setCoverFrameRate NOTIFY coverFrameRateChanged)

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
    bool coverVisible() const;
    void setCoverVisible(bool visible);
    qreal coverFrameRate() const;
    // Between 0 and 60 frames a second; other values are taken to the nearer end.
    void setCoverFrameRate(qreal framesPerSecond);

    static constexpr qreal DefaultCoverFrameRate = 5;
    static constexpr qreal MaximumCoverFrameRate = 60;

signals:
    void titleChanged();
    void categoryChanged();
    void useDialogBackgroundChanged();
    void coverVisibleChanged();
    void coverFrameRateChanged();

private:
    void handleWindowProperty(const QString &name);

    const int m_windowId;
    const qint64 m_processId;
    bool m_coverVisible = false;
    qreal m_coverFrameRate = DefaultCoverFrameRate;
};

#endif
