#ifndef QUICKSEPARATORSTATE_H
#define QUICKSEPARATORSTATE_H

#include <QObject>

// Whether a key separator is drawn.
class QuickSeparatorState : public QObject
{
    Q_OBJECT

public:
    enum State { AutomaticSeparator = 0, VisibleSeparator = 1, HiddenSeparator = 2 };
    Q_ENUM(State)
};

#endif
