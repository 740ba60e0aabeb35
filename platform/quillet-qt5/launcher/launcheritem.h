#ifndef LAUNCHERITEM_H
#define LAUNCHERITEM_H

#include "mdesktopentry.h"

#include <QObject>
#include <QStringList>

// An application as its desktop entry file describes it. reload() reads the file again.
class LauncherItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath NOTIFY itemChanged)
    Q_PROPERTY(QString fileID READ fileID NOTIFY itemChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString iconId READ iconId NOTIFY itemChanged)
    Q_PROPERTY(QString exec READ exec NOTIFY itemChanged)
    Q_PROPERTY(QStringList mimeType READ mimeType NOTIFY itemChanged)
    Q_PROPERTY(bool dBusActivated READ dBusActivated NOTIFY itemChanged)
    Q_PROPERTY(bool shouldDisplay READ shouldDisplay NOTIFY itemChanged)
    Q_PROPERTY(bool isLaunching READ isLaunching WRITE setIsLaunching NOTIFY isLaunchingChanged)

public:
    explicit LauncherItem(const QString &filePath = QString(), QObject *parent = nullptr);
    ~LauncherItem() override;

    // The absolute path of the desktop file.
    QString filePath() const;
    // The desktop file's name, such as "korvo-mail.desktop".
    QString fileID() const;
    // A readable desktop entry of type "Application" that is not hidden.
    bool isValid() const;
    // The localised name.
    QString title() const;
    QString iconId() const;
    QString exec() const;
    QStringList mimeType() const;
    bool dBusActivated() const;
    // Not marked NoDisplay.
    bool shouldDisplay() const;

    bool isLaunching() const;
    void setIsLaunching(bool launching);

    // The raw value of a key of the "Desktop Entry" group; empty when absent.
    Q_INVOKABLE QString readValue(const QString &key) const;

    // Starts the application. A D-Bus activated entry is asked to activate over the session bus,
    // under the name its file is called by; any other runs its Exec line's program with the
    // line's arguments (no shell, field codes dropped) in this process's environment, which makes
    // it a client of the compositor once one serves. False when the entry is invalid or names no
    // program, or the program could not be started.
    Q_INVOKABLE bool launchApplication();

public slots:
    void reload();

signals:
    void itemChanged();
    void isLaunchingChanged();

private:
    QString m_filePath;
    MDesktopEntry m_entry;
    bool m_isLaunching = false;
};

#endif
