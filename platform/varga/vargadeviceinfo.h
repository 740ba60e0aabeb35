#ifndef VARGADEVICEINFO_H
#define VARGADEVICEINFO_H

#include <QString>

// Information about the device the shell runs on, reduced to its model's display name.
//
// The name comes from the firmware's product strings (/sys/class/dmi/id: product_name, with
// sys_vendor before it when the product name does not already start with it), else from the
// device tree's model (/sys/firmware/devicetree/base/model), else the host name; a model string
// given to the constructor replaces all of them. The root of those paths is a constructor
// parameter so tests can point it at a fixture.
class VargaDeviceInfo
{
public:
    // Kinds of name displayName() can give. Only the product's name is offered.
    enum DisplayNameType {
        ProductName = 1,
    };

    explicit VargaDeviceInfo(const QString &model = QString(),
                             const QString &systemRoot = QStringLiteral("/sys"));

    // A stable human-readable name for the device model, never empty.
    QString displayName(int type = ProductName) const;

private:
    QString readFirstLine(const QString &relativePath) const;

    const QString m_model;
    const QString m_systemRoot;
};

#endif
