#ifndef ACCESSPOLICY_H
#define ACCESSPOLICY_H

#include <QObject>

class MGConfItem;

namespace Velmora {

// Whether the device policy lets the user reach a few features, read from configuration keys
// the device's administrator sets:
//
//   cameraEnabled    "/velmora/policy/camera_enabled"    bool, true when unset
//   browserEnabled   "/velmora/policy/browser_enabled"   bool, true when unset
//
// As with PolicyValue, a key holding anything but a bool denies. Changes of a key are followed
// while the object lives; the change signal fires only when the answer turns over.
class AccessPolicy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY cameraEnabledChanged)
    Q_PROPERTY(bool browserEnabled READ browserEnabled NOTIFY browserEnabledChanged)

public:
    explicit AccessPolicy(QObject *parent = nullptr);
    ~AccessPolicy() override;

    bool cameraEnabled() const;
    bool browserEnabled() const;

    static QString cameraKey();
    static QString browserKey();

signals:
    void cameraEnabledChanged();
    void browserEnabledChanged();

private:
    static bool allows(const MGConfItem *key);

    MGConfItem *m_camera;
    MGConfItem *m_browser;
    bool m_cameraEnabled;
    bool m_browserEnabled;
};

} // namespace Velmora

#endif
