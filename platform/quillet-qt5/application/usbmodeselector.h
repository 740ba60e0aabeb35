#ifndef USBMODESELECTOR_H
#define USBMODESELECTOR_H

#include <QObject>

class UsbModed;

// Decides, from what usb_moded reports, when the user is to be told about USB connections and
// when the mode selection dialog is wanted. The home shell shows both.
//
// usb_moded state          what the selector does
// "USB connected dialog show", "mode_requested_show_dialog"   asks for the dialog
// "USB disconnected"       closes the dialog, notifies Disconnected
// "USB connected locked"   notifies Locked
// a mode name              notifies that mode (see modeNotification()), closes the dialog
// target mode != current   preparingMode is the target (without a "_mode" suffix, so
//                          "mtp_mode" is "mtp") until the daemon reaches it
// an error                 showError(error)
class USBModeSelector : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)
    Q_PROPERTY(QString preparingMode READ preparingMode NOTIFY preparingModeChanged)

public:
    enum Notification {
        Disconnected = 0,
        Charging,
        ConnectionSharing,
        MTP,
        MassStorage,
        Developer,
        PCSuite,
        Adb,
        Diag,
        Host,
        Locked
    };
    Q_ENUM(Notification)

    explicit USBModeSelector(QObject *parent = nullptr);
    ~USBModeSelector() override;

    bool windowVisible() const;
    QString preparingMode() const;
    // The usb_moded client, for the dialog.
    UsbModed *getUsbModed() const;

    // The notification of a usb_moded mode name, -1 for a mode that has none.
    static int modeNotification(const QString &mode);

public slots:
    void setWindowVisible(bool visible);
    void setMode(const QString &mode);

signals:
    void windowVisibleChanged();
    void showNotification(USBModeSelector::Notification notification);
    void showError(const QString &error);
    void preparingModeChanged(const QString &mode);

private:
    friend class QuilletTesting;
    void handleState(const QString &state);
    void setPreparingMode(const QString &mode);

    UsbModed *m_usbModed;
    bool m_windowVisible = false;
    QString m_preparingMode;
};

#endif
