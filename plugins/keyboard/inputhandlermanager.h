#ifndef INPUTHANDLERMANAGER_H
#define INPUTHANDLERMANAGER_H

#include <QObject>

class QQmlComponent;
class QQuickItem;

// Creates and deletes the keyboard's input handler items and clears the prediction engines' data.
class InputHandlerManager : public QObject
{
    Q_OBJECT

public:
    explicit InputHandlerManager(QObject *parent = nullptr);

    // The directory the prediction engines keep their data in.
    static QString handlerDataDirectory();

    Q_INVOKABLE QQuickItem *createInstance(QQmlComponent *component, QObject *componentParent);
    Q_INVOKABLE void deleteInstance(QQuickItem *item);
    Q_INVOKABLE void clearHandlerData();
};

#endif
