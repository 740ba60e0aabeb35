#ifndef SYSTEMDIALOGWINDOW_H
#define SYSTEMDIALOGWINDOW_H

#include <QQmlParserStatus>
#include <QQuickWindow>

// A top-level Qt Quick window that tells the compositor which kind of system dialog it is
// (window properties "CATEGORY" and "USE_DIALOG_BACKGROUND"). Both values are frozen once the
// QML declaration is complete, and published whenever a platform surface is created.
class SystemDialogWindow : public QQuickWindow, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(DialogCategory category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(bool useDialogBackground READ useDialogBackground WRITE setUseDialogBackground)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    enum DialogCategory {
        Dialog = 0,
        Alarm = 1,
        Call = 2,
    };
    Q_ENUM(DialogCategory)

    explicit SystemDialogWindow(QWindow *parent = nullptr);

    DialogCategory category() const;
    void setCategory(DialogCategory category);

    bool useDialogBackground() const;
    void setUseDialogBackground(bool use);

    QString title() const;
    void setTitle(const QString &title);

    void classBegin() override;
    void componentComplete() override;

signals:
    void categoryChanged();
    void titleChanged();

protected:
    bool event(QEvent *event) override;

private:
    void updateWindowCategory();

    DialogCategory m_category = Dialog;
    bool m_useDialogBackground = false;
    bool m_completed = false;
};

#endif
