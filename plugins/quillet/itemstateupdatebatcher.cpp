/*
 * Coalesces requestStateUpdate() calls: each schedules a polish, and the polish pass emits
 * stateUpdate() once.
 */
#include "itemstateupdatebatcher.h"

ItemStateUpdateBatcher::ItemStateUpdateBatcher(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void ItemStateUpdateBatcher::requestStateUpdate()
{
    polish();
}

void ItemStateUpdateBatcher::updatePolish()
{
    emit stateUpdate();
}
