#ifndef SYSTEMNOTIFICATION_H
#define SYSTEMNOTIFICATION_H

#include <QString>
#include <QStringList>
#include <QVariantHash>

// A notification that the home process publishes itself, through the NotificationManager: the
// system application name and an empty application icon. Each agent fills in what
// its notification says; the texts are usually translated already (qtTrId). Expiry is -1 (the
// server's default) unless the agent sets another.
//
//   SystemNotification notification;
//   notification.hints = { { QuilletNotification::HINT_CATEGORY, "device.error" },
//                          { QuilletNotification::HINT_PREVIEW_BODY, text } };
//   const uint id = notification.publish();
struct SystemNotification
{
    QString summary;
    QString body;
    QStringList actions; // pairs of action name and label
    QVariantHash hints;
    int expireTimeout = -1;

    // Publishes it, or updates the notification `replacesId`; returns its id.
    uint publish(uint replacesId = 0) const;
    // Closes a notification of the home process as its own code asked for it (reason 3).
    static void close(uint id);
};

#endif
