#ifndef NFCAGENT_H
#define NFCAGENT_H

#include <QByteArray>
#include <QDBusArgument>
#include <QObject>
#include <QDBusContext>
#include <QPointer>
#include <QString>

class HomeWindow;
namespace Ngf { class Client; }

// Shows the NFC tags that the platform's NFC daemon reads: a URI or a text in the dialog
// "nfc/NfcDialog.qml". While the lock screen shows, the tag waits (the user is asked to unlock)
// and is shown once the lock screen goes; a display that turns off drops it. A tag coming into
// range plays the feedback event "nfc_touch". Offered on the system bus as
// "org.velmoraos.system_nfc". Who may call the handler methods is the system bus policy's to
// say (the shipped policy file, which a device maker narrows to its NFC daemon's user).
class NfcAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmoraos.system_nfc")

public:
    // A smart poster's icon: its MIME type and data. Accepted and not used.
    struct Icon
    {
        QString type;
        QByteArray data;
    };

    explicit NfcAgent(QObject *parent = nullptr);
    ~NfcAgent() override;

    // The dialog window, while it exists.
    HomeWindow *window() const;

public:
    // A tag's title or content longer than this is refused: a tag holds a few kilobytes.
    static constexpr int MaximumTagTextLength = 65536;

public slots:
    int handleNfcTagUri(const QString &uri);
    int handleNfcTagText(const QString &text);
    int handleNfcTagSmartPoster(const QString &uri, const QString &title, const QString &type, uint size,
                                int action, const NfcAgent::Icon &icon);
    void handleTargetPresentChanged(bool present);

private slots:
    void closeWindow();
    void screenUnlocked();
    void screenTurnedOff();

private:
    int showTag(const QString &title, const QString &content, bool isUri);
    int deferTag(const QString &title, const QString &content, bool isUri);
    bool createWindow();
    void clearDeferred();

    QPointer<HomeWindow> m_window;
    Ngf::Client *m_feedback;
    bool m_deferred = false;
    QString m_deferredTitle;
    QString m_deferredContent;
    bool m_deferredIsUri = false;
};

Q_DECLARE_METATYPE(NfcAgent::Icon)

QDBusArgument &operator<<(QDBusArgument &argument, const NfcAgent::Icon &icon);
const QDBusArgument &operator>>(const QDBusArgument &argument, NfcAgent::Icon &icon);

#endif
