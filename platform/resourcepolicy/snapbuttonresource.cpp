/*
 * Gives the camera-key resource the name the manager knows it by.
 */
#include "snapbuttonresource.h"

namespace ResourcePolicy {

QString SnapButtonResource::name() const
{
    return QStringLiteral("SnapButton");
}

} // namespace ResourcePolicy
