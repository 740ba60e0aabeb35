#ifndef SIMMANAGERTYPE_H
#define SIMMANAGERTYPE_H

#include <QObject>

// Holds the SIM manager kinds for QML; not creatable.
class SimManagerType : public QObject
{
    Q_OBJECT
public:
    enum Type { Voice = 1, Data = 2, Auto = 3 };
    Q_ENUM(Type)

    using QObject::QObject;
};

#endif
