#ifndef WINDOWTYPE_H
#define WINDOWTYPE_H

#include <QObject>

// The kinds of windows the home screen tells apart; only the enumeration is used from QML.
class WindowType : public QObject
{
    Q_OBJECT

public:
    enum Type {
        Internal = 0,
        Application = 1,
        Dialog = 2,
        Alarm = 3,
        PartnerSpace = 4,
        Camera = 5
    };
    Q_ENUM(Type)

    explicit WindowType(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};

#endif
