#ifndef RESOURCEPOLICY_SNAPBUTTONRESOURCE_H
#define RESOURCEPOLICY_SNAPBUTTONRESOURCE_H

#include "resource.h"

namespace ResourcePolicy {

// The camera key ("SnapButton"): whoever holds it receives the key's presses.
class SnapButtonResource : public Resource
{
public:
    QString name() const override;
};

} // namespace ResourcePolicy

#endif
