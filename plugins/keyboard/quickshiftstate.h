#ifndef QUICKSHIFTSTATE_H
#define QUICKSHIFTSTATE_H

#include <QObject>

// The keyboard's shift states, shared by its QML.
class QuickShiftState : public QObject
{
    Q_OBJECT

public:
    enum ShiftState { AutoShift = 0, NoShift = 1, LatchedShift = 2, LockedShift = 3 };
    Q_ENUM(ShiftState)
};

#endif
