// A separate process using the Notification client. It keeps one notification and runs the
// commands of its arguments in order:
//   publish CATEGORY SUMMARY   publishes or updates its notification; prints the id
//   close                      closes it
//   list                       prints "id category summary" per listed notification
//   wait                       waits for a line on standard input
#include "notification.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mailer"));
    QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream in(stdin);
    Notification notification;

    while (!arguments.isEmpty()) {
        const QString command = arguments.takeFirst();
        if (command == QLatin1String("publish") && arguments.size() >= 2) {
            notification.setCategory(arguments.takeFirst());
            notification.setSummary(arguments.takeFirst());
            notification.setBody(QStringLiteral("body"));
            notification.publish();
            out << notification.replacesId() << Qt::endl;
            if (!notification.replacesId())
                return 1;
        } else if (command == QLatin1String("close")) {
            notification.close();
        } else if (command == QLatin1String("list")) {
            const QList<QObject *> notifications = Notification::notifications();
            for (QObject *object : notifications) {
                auto *listed = static_cast<Notification *>(object);
                out << listed->replacesId() << ' ' << listed->category() << ' ' << listed->summary() << '\n';
            }
            out.flush();
            qDeleteAll(notifications);
        } else if (command == QLatin1String("wait")) {
            in.readLine();
        } else {
            return 2;
        }
    }
    return 0;
}
