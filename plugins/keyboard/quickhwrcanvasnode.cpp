/*
 * Backs the canvas's node with an offscreen framebuffer. createFbo makes one of the item's size,
 * clears it to transparent and shows its GL texture through the node, and beginRender and
 * endRender bracket each drawing pass into it. program() builds the ink shader once and then
 * reuses it. Every call here needs a current OpenGL context, as on the scene graph's render
 * thread.
 */
#include "quickhwrcanvasnode.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QQuickItem>
#include <QQuickWindow>

QuickHwrCanvasNode::QuickHwrCanvasNode() = default;

QuickHwrCanvasNode::~QuickHwrCanvasNode() = default;

void QuickHwrCanvasNode::createFbo(QQuickItem *canvas)
{
    // The old framebuffer and texture go once the new ones are in place.
    m_fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(int(canvas->width()), int(canvas->height())),
                                                       QOpenGLFramebufferObject::CombinedDepthStencil,
                                                       GL_TEXTURE_2D);
    // Fresh framebuffer memory holds whatever the driver left there.
    beginRender();
    // Cleared to transparent black, so areas without ink let the items below show through.
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    endRender();

    // createTextureFromNativeObject takes the native object by address, so the id is held in a
    // local.
    const GLuint textureId = m_fbo->texture();
    std::unique_ptr<QSGTexture> texture(canvas->window()->createTextureFromNativeObject(
        QQuickWindow::NativeObjectTexture, &textureId, 0, m_fbo->size(), QQuickWindow::TextureHasAlphaChannel));
    // The node only points at the texture while m_texture owns it. Assigning m_texture frees the
    // old texture only after the node already uses the new one.
    setTexture(texture.get());
    m_texture = std::move(texture);
}

void QuickHwrCanvasNode::beginRender()
{
    m_fbo->bind();
    // The viewport is set to the framebuffer's size, since the one in use covers the window.
    QOpenGLContext::currentContext()->functions()->glViewport(0, 0, m_fbo->width(), m_fbo->height());
}

void QuickHwrCanvasNode::endRender()
{
    // Rebinds the context's default framebuffer so the scene graph's own drawing goes to the
    // window again.
    QOpenGLFramebufferObject::bindDefault();
}

QOpenGLShaderProgram *QuickHwrCanvasNode::program()
{
    if (m_program)
        return m_program.get();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex,
        "attribute highp vec4 vertices;"
        "attribute highp vec4 colors;"
        "varying vec4 fragColor;"
        "uniform mat4 matrix;"
        "void main() {"
        "    fragColor = colors;"
        "    gl_Position = matrix*vertices;"
        "}");
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment,
        "varying vec4 fragColor;"
        "void main() {"
        "    gl_FragColor = fragColor;"
        "}");
    // Locations are fixed before linking, so the drawing code must feed vertices as attribute 0
    // and colors as attribute 1.
    m_program->bindAttributeLocation("vertices", 0);
    m_program->bindAttributeLocation("colors", 1);
    m_program->link();
    return m_program.get();
}
