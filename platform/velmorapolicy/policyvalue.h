#ifndef POLICYVALUE_H
#define POLICYVALUE_H

#include <QObject>
#include <QVariant>

class MGConfItem;

namespace Velmora {

// One value of the device policy, chosen by its policy type. The device's administrator sets
// policies through configuration keys; a feature whose key is unset is allowed.
//
//   type  name               key                                    value
//   10    ScreenshotEnabled  "/velmora/policy/screenshot_enabled"   bool, true when unset
//
// A key holding anything but a bool gives false, so a mistyped setting never opens a feature.
// A type without a key has an invalid value, which converts to false: an unknown policy never
// allows anything. value() follows the key while the object lives (valueChanged()).
class PolicyValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int policyType READ policyType WRITE setPolicyType NOTIFY policyTypeChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    enum PolicyType {
        UnknownPolicy = -1,
        ScreenshotEnabled = 10
    };
    Q_ENUM(PolicyType)

    explicit PolicyValue(QObject *parent = nullptr);
    ~PolicyValue() override;

    int policyType() const;
    void setPolicyType(int type);

    QVariant value() const;

    // The configuration key behind a policy type; empty for a type without one.
    static QString keyOf(int type);

signals:
    void policyTypeChanged();
    void valueChanged();

private:
    int m_type = UnknownPolicy;
    MGConfItem *m_key = nullptr;
};

} // namespace Velmora

#endif
