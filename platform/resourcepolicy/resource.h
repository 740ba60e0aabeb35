#ifndef RESOURCEPOLICY_RESOURCE_H
#define RESOURCEPOLICY_RESOURCE_H

#include <QString>

namespace ResourcePolicy {

// One resource a ResourceSet asks the resource manager for, named as the manager knows it.
class Resource
{
public:
    virtual ~Resource() = default;
    virtual QString name() const = 0;
};

} // namespace ResourcePolicy

#endif
