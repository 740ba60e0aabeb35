/*
 * Declares the adaptor and its introspection data: three methods, two of which take one a{sv} map.
 * gdbus uses that signature to convert its text arguments, and dbus-send calls whose arguments
 * differ from it fail.
 */
#ifndef WINDOWPROMPTADAPTOR_H
#define WINDOWPROMPTADAPTOR_H

#include <QDBusAbstractAdaptor>
#include <QVariantMap>

class WindowPromptManager;

// The D-Bus face of the window prompt manager, interface "com.korvo.windowprompt". Every method
// goes straight to the manager, which checks the caller.
class WindowPromptAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvo.windowprompt")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.korvo.windowprompt\">\n"
                "    <method name=\"showTermsPrompt\">\n"
                "      <arg name=\"promptConfig\" type=\"a{sv}\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"showPendingPrompts\"/>\n"
                "    <method name=\"showStorageDevicePrompt\">\n"
                "      <arg name=\"device\" type=\"a{sv}\" direction=\"in\"/>\n"
                "    </method>\n"
                "  </interface>\n")

public:
    // Makes `manager` its QObject parent, so the adaptor lives exactly as long as the manager.
    explicit WindowPromptAdaptor(WindowPromptManager *manager);
    ~WindowPromptAdaptor() override;

public slots:
    void showTermsPrompt(const QVariantMap &promptConfig);
    void showPendingPrompts();
    void showStorageDevicePrompt(const QVariantMap &device);

private:
    // Not owned; it is the same object as the adaptor's parent.
    WindowPromptManager *m_manager;
};

#endif
