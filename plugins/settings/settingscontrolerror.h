/*
 * Exposes these codes to QML as an enumeration: Q_ENUM registers the names, so QML can compare a
 * reported error against SettingsControlError.NotConnected rather than 4.
 */
#ifndef SETTINGSCONTROLERROR_H
#define SETTINGSCONTROLERROR_H

#include <QObject>

// The error codes that settings controls report, for QML; never created.
class SettingsControlError : public QObject
{
    Q_OBJECT

public:
    enum ErrorType {
        NoError = 0,
        InProgress = 1,
        BlockedByAccessPolicy = 2,
        BlockedByFlightMode = 3,
        NotConnected = 4,
        ConnectionFailed = 5,
        ConnectionSetupRequired = 6,
        NoSimAvailable = 7,
        NoSimActive = 8,
        UnknownError = 1000
    };
    Q_ENUM(ErrorType)

    explicit SettingsControlError(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};

#endif
