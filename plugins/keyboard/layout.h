/*
 * Declares a layout as a QObject whose string properties are set at construction and exposed to
 * QML as constants; only the enabled flag changes and notifies.
 */
#ifndef LAYOUT_H
#define LAYOUT_H

#include <QObject>
#include <QString>

// One keyboard layout as its description file gives it, with its enabled state.
class Layout : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString layout READ layout CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString handler READ handler CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)

public:
    Layout(const QString &layout, const QString &name, const QString &languageCode,
           const QString &handler, const QString &settings, const QString &type,
           QObject *parent = nullptr);

    QString layout() const { return m_layout; }
    QString name() const { return m_name; }
    QString languageCode() const { return m_languageCode; }
    bool enabled() const { return m_enabled; }
    // Returns whether the state changed.
    bool setEnabled(bool enabled);
    QString handler() const { return m_handler; }
    QString settings() const { return m_settings; }
    QString type() const { return m_type; }

signals:
    void enabledChanged();

private:
    // The group name from the description file; LayoutModel stores this in the enabled-layouts
    // list and looks layouts up by it.
    QString m_layout;
    QString m_name;
    QString m_languageCode;
    QString m_handler;
    QString m_settings;
    QString m_type;
    // Starts disabled; LayoutModel sets it from the enabled-layouts list after loading.
    bool m_enabled = false;
};

#endif
