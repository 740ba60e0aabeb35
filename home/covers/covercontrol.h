#ifndef COVERCONTROL_H
#define COVERCONTROL_H

#include <QObject>

// The cover status that the home screen sets, broadcast to applications on the session bus as the
// signal "coverstatus" of "com.korvo.quillet" at "/com/korvo/quillet" whenever it changes.
class CoverControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit CoverControl(QObject *parent = nullptr);
    ~CoverControl() override;

    int status() const;
    void setStatus(int status);

signals:
    void statusChanged();

private:
    int m_status = 0;
};

#endif
