#ifndef HOMEWINDOW_H
#define HOMEWINDOW_H

#include <QList>
#include <QPointer>
#include <QQmlError>
#include <QQuickWindow>
#include <QUrl>

class QQmlContext;
class QQmlEngine;

// A top-level window showing one QML document. Its QML context is a child of the home
// application engine's root context: context properties set here stay with this window, while
// types and singletons are shared with every other window of the process.
class HomeWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)

public:
    explicit HomeWindow(QWindow *parent = nullptr);
    ~HomeWindow() override;

    // The engine of the HomeApplication, or one engine shared by every window when the process
    // has no HomeApplication.
    static QQmlEngine *sharedEngine();
    // The error a document URL gets when it is empty or relative: such a document is not loaded.
    static QQmlError notLoadableError(const QUrl &source);

    QQmlEngine *engine() const;

    // The window category handed to the compositor as the window property "CATEGORY".
    QString category() const;
    void setCategory(const QString &category);

    void setWindowTitle(const QString &title);
    QString windowTitle() const;

    void setContextProperty(const QString &name, const QVariant &value);
    void setContextProperty(const QString &name, QObject *object);

    // Loads the document at once, replacing what was loaded before.
    void setSource(const QUrl &source);
    QUrl source() const;
    QObject *rootObject() const;
    bool hasErrors() const;
    QList<QQmlError> errors() const;

signals:
    void categoryChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyCategory();
    void fitRootItem();

    QQmlContext *m_context;
    QUrl m_source;
    QPointer<QObject> m_rootObject;
    QList<QQmlError> m_errors;
    QString m_category;
};

#endif
