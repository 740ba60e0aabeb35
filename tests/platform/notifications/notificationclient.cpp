// A separate process using the Notification client, driven by its arguments:
//   notificationclient publish CATEGORY SUMMARY [ID]   replaces ID when given; prints the id
//   notificationclient close ID
//   notificationclient list                        prints "id category summary" per line
#include "notification.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mailer"));
    const QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    const QString command = arguments.value(0);

    if (command == QLatin1String("publish")) {
        Notification notification;
        notification.setCategory(arguments.value(1));
        notification.setReplacesId(arguments.value(3).toUInt());
        notification.setSummary(arguments.value(2));
        notification.setBody(QStringLiteral("body"));
        notification.publish();
        out << notification.replacesId() << '\n';
        return notification.replacesId() ? 0 : 1;
    }
    if (command == QLatin1String("close")) {
        Notification notification;
        notification.setReplacesId(arguments.value(1).toUInt());
        notification.close();
        return 0;
    }
    if (command == QLatin1String("list")) {
        const QList<QObject *> notifications = Notification::notifications();
        for (QObject *object : notifications) {
            auto *notification = static_cast<Notification *>(object);
            out << notification->replacesId() << ' ' << notification->category() << ' ' << notification->summary() << '\n';
        }
        qDeleteAll(notifications);
        return 0;
    }
    return 2;
}
