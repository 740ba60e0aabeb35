#include "dbusmock.h"
#include "mremoteaction.h"

#include <QtTest>

class tst_MRemoteAction : public QObject
{
    Q_OBJECT

private slots:
    void toStringParsesBackToTheSameCall_data();
    void toStringParsesBackToTheSameCall();
    void rejectsMalformedStrings_data();
    void rejectsMalformedStrings();
    void triggerReachesTheService();
};

void tst_MRemoteAction::toStringParsesBackToTheSameCall_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QVariantList>("arguments");

    QTest::newRow("no arguments") << "com.korvo.settings.ui" << QVariantList();
    QTest::newRow("one string") << "com.korvo.settings.ui" << QVariantList { QStringLiteral("system_settings/system/storage") };
    QTest::newRow("blanks and separators in strings")
        << "org.example.Mail" << QVariantList { QStringLiteral("a b;c d"), QStringLiteral(" "), QString() };
    QTest::newRow("mixed types")
        << "org.example.Mail"
        << QVariantList { 42, true, 2.5, QStringList { QStringLiteral("x"), QStringLiteral("y z") },
                          QVariantMap { { QStringLiteral("id"), 7 } }, QByteArray("\x00\x01", 2) };
    QTest::newRow("empty interface") << "" << QVariantList { uint(3) };
}

void tst_MRemoteAction::toStringParsesBackToTheSameCall()
{
    QFETCH(QString, interface);
    QFETCH(QVariantList, arguments);

    const MRemoteAction action(QStringLiteral("com.korvo.settings"), QStringLiteral("/com/korvo/settings/ui"),
                               interface, QStringLiteral("showPage"), arguments);
    const QString encoded = action.toString();
    QVERIFY(!encoded.isEmpty());

    const MRemoteAction parsed(encoded);
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.service(), action.service());
    QCOMPARE(parsed.path(), action.path());
    QCOMPARE(parsed.interface(), interface);
    QCOMPARE(parsed.method(), action.method());
    QCOMPARE(parsed.arguments(), arguments);
    QCOMPARE(parsed.toString(), encoded);
}

void tst_MRemoteAction::rejectsMalformedStrings_data()
{
    QTest::addColumn<QString>("string");

    QTest::newRow("empty") << "";
    QTest::newRow("too few fields") << "com.example /path com.example.Iface";
    QTest::newRow("bad path") << "com.example no/slash com.example.Iface Method";
    QTest::newRow("bad service") << "noDots /path com.example.Iface Method";
    QTest::newRow("bad method") << "com.example /path com.example.Iface Bad-Method";
    QTest::newRow("argument not base64") << "com.example /path com.example.Iface Method %%%";
    QTest::newRow("argument not a variant") << "com.example /path com.example.Iface Method aGVsbG8=";
}

void tst_MRemoteAction::rejectsMalformedStrings()
{
    QFETCH(QString, string);
    const MRemoteAction parsed(string);
    QVERIFY(!parsed.isValid());
    QVERIFY(parsed.toString().isEmpty());
}

void tst_MRemoteAction::triggerReachesTheService()
{
    const QString path = QStringLiteral("/com/korvo/settings/ui");
    const QString interface = QStringLiteral("com.korvo.settings.ui");
    DBusMock settings(DBusMock::SessionBus);
    QVERIFY(settings.start(QStringLiteral("com.korvo.settings"), path, interface));
    QVERIFY(settings.addMethod(path, interface, QStringLiteral("showPage"), QStringLiteral("si"), QString(), QString()));

    // Sent from a parsed string, as the notification server does when an action is invoked.
    const MRemoteAction described(QStringLiteral("com.korvo.settings"), path, interface, QStringLiteral("showPage"),
                                  { QStringLiteral("system_settings/system/storage"), 3 });
    {
        MRemoteAction action(described.toString());
        action.trigger();
    }

    QList<QPair<QString, QVariantList>> calls;
    QTRY_VERIFY_WITH_TIMEOUT(!(calls = settings.calls(path)).isEmpty(), 5000);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, QStringLiteral("showPage"));
    QCOMPARE(calls.first().second, (QVariantList { QStringLiteral("system_settings/system/storage"), 3 }));
}

QTEST_GUILESS_MAIN(tst_MRemoteAction)
#include "tst_mremoteaction.moc"
