#ifndef ITEMSTATEUPDATEBATCHER_H
#define ITEMSTATEUPDATEBATCHER_H

#include <QQuickItem>

// Folds any number of state-update requests made within one frame into one stateUpdate(),
// emitted in the polish phase of the next frame.
class ItemStateUpdateBatcher : public QQuickItem
{
    Q_OBJECT

public:
    explicit ItemStateUpdateBatcher(QQuickItem *parent = nullptr);

    Q_INVOKABLE void requestStateUpdate();

signals:
    void stateUpdate();

protected:
    void updatePolish() override;
};

#endif
