#ifndef USBMODED_H
#define USBMODED_H

#include <QObject>
#include <QStringList>

// A client of usb_moded, the USB mode daemon, on the system bus ("com.meego.usb_moded" at
// "/com/meego/usb_moded"). It follows the daemon's current and target mode and passes its
// events and errors on. Without the daemon the modes stay empty.
class UsbModed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentMode READ currentMode NOTIFY currentModeChanged)
    Q_PROPERTY(QString targetMode READ targetMode NOTIFY targetModeChanged)
    Q_PROPERTY(QStringList availableModes READ availableModes NOTIFY availableModesChanged)

public:
    static const char *const Service;   // "com.meego.usb_moded"
    static const char *const Path;      // "/com/meego/usb_moded"
    static const char *const Interface; // "com.meego.usb_moded"

    explicit UsbModed(QObject *parent = nullptr);

    QString currentMode() const;
    QString targetMode() const;
    QStringList availableModes() const;

public slots:
    // Asks the daemon for a mode; the change arrives through its signals.
    void setCurrentMode(const QString &mode);

signals:
    void currentModeChanged();
    void targetModeChanged();
    void availableModesChanged();
    // Everything the daemon reports as its state: modes and events such as "USB connected".
    void stateReported(const QString &state);
    void errorReported(const QString &error);

private slots:
    void handleState(const QString &state);
    void handleTargetState(const QString &mode);
    void handleError(const QString &error);

private:
    void query();
    void setTargetMode(const QString &mode);

    QString m_currentMode;
    QString m_targetMode;
    QStringList m_availableModes;
};

#endif
