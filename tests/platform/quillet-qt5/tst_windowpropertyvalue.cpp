// Window property values arrive from clients in Qt's data stream format; only plain values are
// taken, checked against the bytes at hand.
#include "windowpropertyvalue.h"

#include <QDataStream>
#include <QPoint>
#include <QtTest>

namespace {
// Writes a value the way a Qt client would, as QDataStream's type tag followed by the value.
QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}
} // namespace

class tst_WindowPropertyValue : public QObject
{
    Q_OBJECT

private slots:
    void plainValues_data();
    void plainValues();
    void refusedValues_data();
    void refusedValues();
};

void tst_WindowPropertyValue::plainValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("string") << QVariant(QString("org.example.app\nnextTrack\n3\nimage://x\n1"));
    QTest::newRow("non-Latin string") << QVariant(QString::fromUtf8("Kirjoitus \u00e4\u00f6 \u6f22"));
    QTest::newRow("empty string") << QVariant(QString(""));
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("int") << QVariant(-42);
    // 4000000000 does not fit in an int, so this stays an unsigned value.
    QTest::newRow("unsigned") << QVariant(4000000000u);
    QTest::newRow("64-bit") << QVariant(qlonglong(-1099511627776));
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3));
}

// What a Qt client streams comes back as the same value.
void tst_WindowPropertyValue::plainValues()
{
    QFETCH(QVariant, value);
    // 4096 bytes is the size limit handed to decode.
    const QVariant decoded = WindowPropertyValue::decode(streamed(value), 4096);
    // Types are compared first because QVariant equality can treat numbers of different types as
    // equal.
    QCOMPARE(decoded.userType(), value.userType());
    QCOMPARE(decoded, value);
}

void tst_WindowPropertyValue::refusedValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray text = streamed(QString("cover"));
    QTest::newRow("empty") << QByteArray();
    // Dropping the last byte leaves the string's declared length unmet.
    QTest::newRow("truncated string") << text.left(text.size() - 1);
    QTest::newRow("odd string length") << QByteArray::fromHex("0000000a00" "00000003" "006100");
    QTest::newRow("length beyond the bytes") << QByteArray::fromHex("0000000a00" "7ffffffe" "0061");
    // A whole value followed by one extra byte must still be refused.
    QTest::newRow("trailing bytes") << text + "x";
    // Points, lists and maps stream validly but are not plain values, so they are refused.
    QTest::newRow("point") << streamed(QPoint(1, 2));
    QTest::newRow("list") << streamed(QVariantList { 1, 2 });
    QTest::newRow("map") << streamed(QVariantMap { { "a", 1 } });
    QTest::newRow("user type by name") << QByteArray::fromHex("0000040000" "00000005") + QByteArray("Evil\0", 5);
    // 3000 characters stream as 2 bytes each plus headers, over 6000 bytes, well past the 4096
    // limit.
    QTest::newRow("over the size limit") << streamed(QString(3000, 'x'));
}

// Anything but a whole plain value is no value at all.
void tst_WindowPropertyValue::refusedValues()
{
    QFETCH(QByteArray, bytes);
    // Refusal shows as an invalid QVariant, never as a partial value.
    QVERIFY(!WindowPropertyValue::decode(bytes, 4096).isValid());
}

QTEST_GUILESS_MAIN(tst_WindowPropertyValue)
#include "tst_windowpropertyvalue.moc"
