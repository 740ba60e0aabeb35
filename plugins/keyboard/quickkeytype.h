#ifndef QUICKKEYTYPE_H
#define QUICKKEYTYPE_H

#include <QObject>

// The kinds of keys the keyboard's QML knows.
class QuickKeyType : public QObject
{
    Q_OBJECT

public:
    enum KeyType {
        UnknownKey = 0,
        CharacterKey = 1,
        FunctionKey = 2,
        PopupKey = 3,
        ShiftKey = 4,
        SymbolKey = 5,
        DeadKey = 6
    };
    Q_ENUM(KeyType)
};

#endif
