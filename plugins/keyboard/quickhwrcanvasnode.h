#ifndef QUICKHWRCANVASNODE_H
#define QUICKHWRCANVASNODE_H

#include <QSGSimpleTextureNode>

#include <memory>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QQuickItem;

// The canvas's scene-graph node: an offscreen framebuffer the ink is drawn into, shown as a texture.
class QuickHwrCanvasNode : public QSGSimpleTextureNode
{
public:
    QuickHwrCanvasNode();
    ~QuickHwrCanvasNode() override;

    // Makes a framebuffer of the canvas's size; a new framebuffer starts cleared.
    void createFbo(QQuickItem *canvas);
    void beginRender();
    void endRender();
    // The ink's shader program, made on first use in the render thread and freed with the node.
    QOpenGLShaderProgram *program();

private:
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::unique_ptr<QSGTexture> m_texture;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
};

#endif
