#ifndef LATCH_H
#define LATCH_H

#include <QObject>
#include <QQmlParserStatus>

// A boolean that, once its component is complete and it reaches `latchOn`, keeps that value
// until reset().
class Latch : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool latchOn READ latchOn WRITE setLatchOn NOTIFY latchOnChanged)

public:
    explicit Latch(QObject *parent = nullptr);
    ~Latch() override;

    bool value() const;
    void setValue(bool value);
    bool latchOn() const;
    void setLatchOn(bool latchOn);

    Q_INVOKABLE void reset();

    void classBegin() override;
    void componentComplete() override;

signals:
    void valueChanged();
    void latchOnChanged();

private:
    bool m_value = false;
    bool m_latchOn = true;
    bool m_completed = false;
};

#endif
