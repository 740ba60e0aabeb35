/*
 * Answers QML whether a string is exactly one numeric character.
 */
#include "keyboardsupport.h"

KeyboardSupport::KeyboardSupport(QObject *parent)
    : QObject(parent)
{
}

bool KeyboardSupport::isNumber(const QString &input) const
{
    return input.size() == 1 && input.at(0).isNumber();
}
