#ifndef QWAYLANDSURFACE_H
#define QWAYLANDSURFACE_H

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QWaylandSurfaceOp;

// The compositor's view of one client surface: the client's class name, the window properties
// it sets (such as "CATEGORY") and the surface it is transient for. Surfaces are created by the
// compositor and owned by it.
class QWaylandSurface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString className READ className NOTIFY classNameChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QVariantMap windowProperties READ windowProperties NOTIFY windowPropertiesChanged)

public:
    explicit QWaylandSurface(QObject *parent = nullptr);
    ~QWaylandSurface() override;

    QString className() const;
    void setClassName(const QString &className);
    QString title() const;
    void setTitle(const QString &title);

    QVariantMap windowProperties() const;
    // Sets one property as its client did; an invalid value removes it.
    void setWindowProperty(const QString &name, const QVariant &value);

    QWaylandSurface *transientParent() const;
    void setTransientParent(QWaylandSurface *parent);

    // Hands an operation to the client; false when the client does not support it.
    virtual bool sendInterfaceOp(QWaylandSurfaceOp &op);

signals:
    void classNameChanged();
    void titleChanged();
    void windowPropertyChanged(const QString &name, const QVariant &value);
    void windowPropertiesChanged();

private:
    QString m_className;
    QString m_title;
    QVariantMap m_windowProperties;
    QPointer<QWaylandSurface> m_transientParent;
};

#endif
