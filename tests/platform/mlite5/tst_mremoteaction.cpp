/*
 * Tests MRemoteAction's string form "service path interface method arg...", where each argument is
 * the base64 of a QDataStream variant image, and VariantImageReader, which decodes such images
 * within MaxDepth, MaxElements and MaxBytes. Helpers build images by hand from a big-endian type
 * id, a null-flag byte and, for containers, a 32-bit count, so tests can forge counts and nesting
 * that a real stream would never hold. Round-trip rows require toString output to parse back to
 * the same call. Refused rows require read to fail, leave its output as it was, and make an action
 * carrying the image invalid with no arguments. A DBusMock session service checks that trigger
 * delivers the call.
 */
#include "dbusmock.h"
#include "mremoteaction.h"
#include "variantimagereader.h"

#include <QDBusObjectPath>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray imageOf(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so that the byte layout does not follow the running Qt's
    // default version.
    stream.setVersion(QDataStream::Qt_5_15);
    stream << value;
    return bytes;
}

QByteArray number(quint32 value)
{
    // Gives 4 bytes in big-endian order, as QDataStream writes counts and type ids: number(1) is
    // 00 00 00 01.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The head of a variant image: type id, then the null flag.
QByteArray head(quint32 type)
{
    return number(type) + QByteArray(1, '\0');
}

// A list image nested `depth` times around an empty list.
QByteArray nestedLists(int depth)
{
    QByteArray image;
    // Each level is a list with count 1 whose only element is the next level. depth 2 gives
    // list(1) list(1) list(0), which is three list heads in all.
    for (int i = 0; i < depth; ++i)
        image += head(QMetaType::QVariantList) + number(1);
    return image + head(QMetaType::QVariantList) + number(0);
}

QVariant nestedList(int depth)
{
    // Builds the value that nestedLists describes: depth 0 is [] and depth 2 is [[[]]].
    QVariant value = QVariantList();
    for (int i = 0; i < depth; ++i)
        value = QVariantList { value };
    return value;
}

QVariantList manyInts(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(i);
    return list;
}

QString actionWithImage(const QByteArray &image)
{
    // The header fields are fixed and well formed, so only the argument image decides whether the
    // action is valid.
    return QStringLiteral("com.example /com/example com.example.Iface Method ") + QString::fromLatin1(image.toBase64());
}

} // namespace

class tst_MRemoteAction : public QObject
{
    Q_OBJECT

private slots:
    void toStringParsesBackToTheSameCall_data();
    void toStringParsesBackToTheSameCall();
    void rejectsMalformedStrings_data();
    void rejectsMalformedStrings();
    void readerReadsEveryAcceptedType_data();
    void readerReadsEveryAcceptedType();
    void readerRefusesHostileImages_data();
    void readerRefusesHostileImages();
    void toStringRefusesWhatWouldNotParseBack_data();
    void toStringRefusesWhatWouldNotParseBack();
    void stringsOfEarlierVersionsStillParse();
    void headerIsReadWithoutTheArguments();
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
    // An empty interface must survive the round trip. headerIsReadWithoutTheArguments shows that
    // "-" stands for it in the string form.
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
    // Encoding the parsed action again gives the identical string.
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
    QTest::newRow("argument with trailing base64 garbage")
        << "com.example /path com.example.Iface Method AAAAAgAAAAAD%%";
    QTest::newRow("two blanks between arguments") << "com.example /path com.example.Iface Method AAAAAgAAAAAD  AAAAAgAAAAAD";
    // 33 arguments are refused here, and toStringRefusesWhatWouldNotParseBack refuses 33 arguments
    // when writing too.
    QTest::newRow("too many arguments")
        << "com.example /path com.example.Iface Method" + QString(" AAAAAgAAAAAD").repeated(33);
    // 200000 characters of argument text, refused on length alone.
    QTest::newRow("longer than any action") << "com.example /path com.example.Iface Method " + QString(200000, 'A');
}

void tst_MRemoteAction::rejectsMalformedStrings()
{
    QFETCH(QString, string);
    const MRemoteAction parsed(string);
    QVERIFY(!parsed.isValid());
    // An invalid action has an empty string form.
    QVERIFY(parsed.toString().isEmpty());
}

void tst_MRemoteAction::readerReadsEveryAcceptedType_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("bool") << QVariant(true);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int. Each numeric
    // row uses an extreme of its type.
    QTest::newRow("int") << QVariant(-2147483647 - 1);
    QTest::newRow("uint") << QVariant(4294967295u);
    QTest::newRow("long long") << QVariant(qlonglong(-9223372036854775807LL));
    QTest::newRow("unsigned long long") << QVariant(qulonglong(18446744073709551615ULL));
    QTest::newRow("double") << QVariant(-1.5e300);
    QTest::newRow("short") << QVariant::fromValue(short(-32768));
    QTest::newRow("unsigned short") << QVariant::fromValue(ushort(65535));
    QTest::newRow("unsigned char") << QVariant::fromValue(uchar(255));
    QTest::newRow("string") << QVariant(QStringLiteral("a b\u00e9\u4e2d") + QString::fromUcs4(U"\U0001F600"));
    QTest::newRow("null string") << QVariant(QString());
    QTest::newRow("empty string") << QVariant(QLatin1String(""));
    QTest::newRow("byte array") << QVariant(QByteArray("\x00\xff\x80", 3));
    QTest::newRow("null byte array") << QVariant(QByteArray());
    QTest::newRow("string list") << QVariant(QStringList { "x", "", "y z" });
    QTest::newRow("list of every kind")
        << QVariant(QVariantList { 1, QStringLiteral("s"), QVariantList { true }, QVariantMap { { "k", 2.5 } } });
    QTest::newRow("map") << QVariant(QVariantMap { { "", 1 }, { "list", QVariantList { 1u, QByteArray("b") } } });
    // MaxDepth - 1 wrappings plus the innermost list make MaxDepth list levels, which are
    // accepted. nestedLists(MaxDepth) has one level more and is refused.
    QTest::newRow("nested to the limit") << nestedList(VariantImageReader::MaxDepth - 1);
    // Exactly MaxElements elements are accepted. toString refuses MaxElements + 1.
    QTest::newRow("elements to the limit") << QVariant(manyInts(VariantImageReader::MaxElements));
}

void tst_MRemoteAction::readerReadsEveryAcceptedType()
{
    QFETCH(QVariant, value);

    // accepts() judges the value itself, while read() judges its serialized image. Both must agree
    // on every row here.
    QVERIFY(VariantImageReader::accepts(value));
    QVariant read;
    QVERIFY(VariantImageReader::read(imageOf(value), &read));
    // The type is compared as well, because QVariant equality can hold between different numeric
    // types; a ushort read back as an int could otherwise pass.
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);

    // And as an argument of an action's string form.
    const MRemoteAction parsed(MRemoteAction("com.example", "/p", "com.example.I", "m", { value }).toString());
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.arguments(), QVariantList { value });
}

void tst_MRemoteAction::readerRefusesHostileImages_data()
{
    QTest::addColumn<QByteArray>("image");

    // QDataStream reserves room for the count it reads: 2^31 - 1 elements abort the process.
    const QByteArray huge = number(0x7fffffff);
    QTest::newRow("list of 2^31 - 1 elements") << head(QMetaType::QVariantList) + huge;
    // 0x80000000 is negative when taken as a signed 32-bit count.
    QTest::newRow("list of 2^31 elements") << head(QMetaType::QVariantList) + number(0x80000000);
    QTest::newRow("string list of 2^31 - 1 elements") << head(QMetaType::QStringList) + huge;
    QTest::newRow("map of 2^31 - 1 entries") << head(QMetaType::QVariantMap) + huge;
    QTest::newRow("string of 2^31 - 1 bytes") << head(QMetaType::QString) + huge;
    // QDataStream uses 0xffffffff as the length of a null byte array, so 0xfffffffe is the largest
    // real length.
    QTest::newRow("byte array of 4 GiB") << head(QMetaType::QByteArray) + number(0xfffffffe);
    QTest::newRow("one list too deep") << nestedLists(VariantImageReader::MaxDepth);
    QTest::newRow("100000 nested lists") << nestedLists(100000);
    // One outer list of two elements, each a list of 600 ints. The row expects the total across
    // the image to go over the limit.
    QTest::newRow("too many elements in all")
        << head(QMetaType::QVariantList) + number(2) + imageOf(manyInts(600)) + imageOf(manyInts(600));
    QTest::newRow("unknown type id") << QByteArray("hello");
    // QMetaType::User marks a type given by name. Here the name is 13 bytes: 12 letters and the
    // terminating zero, as QDataStream writes type names.
    QTest::newRow("registered type by name") << head(QMetaType::User) + number(13) + QByteArray("QDBusVariant", 13);
    QTest::newRow("date-time") << imageOf(QDateTime::currentDateTime());
    QTest::newRow("hash") << imageOf(QVariantHash { { "k", 1 } });
    QTest::newRow("float") << imageOf(QVariant::fromValue(1.5f));
    QTest::newRow("char") << imageOf(QVariant::fromValue(QChar('x')));
    QTest::newRow("invalid variant") << imageOf(QVariant());
    QTest::newRow("invalid variant in a list") << head(QMetaType::QVariantList) + number(1) + imageOf(QVariant());
    // The byte after the type id must be a null flag of 0 or 1. Here it is 2.
    QTest::newRow("null flag neither 0 nor 1") << number(QMetaType::Int) + QByteArray("\x02\0\0\0\x01", 5);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated int") << imageOf(42).chopped(1);
    QTest::newRow("truncated string") << imageOf(QStringLiteral("text")).chopped(2);
    QTest::newRow("string of odd length") << head(QMetaType::QString) + number(3) + QByteArray("abc");
    // chopped(9) removes the second element's 5-byte head and its 4-byte value, so the list claims
    // two elements but holds one.
    QTest::newRow("truncated list") << imageOf(QVariantList { 1, 2 }).chopped(9);
    // A complete int image followed by one extra zero byte.
    QTest::newRow("trailing bytes") << imageOf(42) + QByteArray(1, '\0');
    QTest::newRow("map key twice")
        << head(QMetaType::QVariantMap) + number(2) + number(2) + QByteArray("\0k", 2) + imageOf(1) + number(2)
            + QByteArray("\0k", 2) + imageOf(2);
    // The payload alone is MaxBytes, so the image, which adds its head and length, is larger than
    // the limit.
    QTest::newRow("larger than the size limit") << imageOf(QByteArray(VariantImageReader::MaxBytes, 'x'));
}

void tst_MRemoteAction::readerRefusesHostileImages()
{
    QFETCH(QByteArray, image);

    // This sentinel shows whether a failed read wrote to its output.
    QVariant value = QStringLiteral("untouched");
    QVERIFY(!VariantImageReader::read(image, &value));
    QCOMPARE(value, QVariant(QStringLiteral("untouched")));
    const MRemoteAction parsed(actionWithImage(image));
    QVERIFY(!parsed.isValid());
    QVERIFY(parsed.arguments().isEmpty());
}

void tst_MRemoteAction::toStringRefusesWhatWouldNotParseBack_data()
{
    QTest::addColumn<QVariantList>("arguments");

    QMultiMap<QString, QVariant> twice;
    twice.insert("k", 1);
    twice.insert("k", 2);
    // Every row here is a value that read() would refuse, so toString must refuse to produce it.
    QTest::newRow("object path") << QVariantList { QVariant::fromValue(QDBusObjectPath("/a")) };
    QTest::newRow("date-time") << QVariantList { QDateTime::currentDateTime() };
    QTest::newRow("invalid") << QVariantList { QVariant() };
    QTest::newRow("hash in a list") << QVariantList { QVariantList { QVariantHash() } };
    QTest::newRow("too deep") << QVariantList { nestedList(VariantImageReader::MaxDepth) };
    QTest::newRow("too many elements") << QVariantList { manyInts(VariantImageReader::MaxElements + 1) };
    QTest::newRow("too large") << QVariantList { QByteArray(VariantImageReader::MaxBytes, 'x') };
    QTest::newRow("too many arguments") << manyInts(33);
    // The copy into QVariantMap keeps both entries for "k", which read would refuse as a duplicate
    // key.
    QTest::newRow("map with a key twice") << QVariantList { QVariant(QVariantMap(twice)) };
}

void tst_MRemoteAction::toStringRefusesWhatWouldNotParseBack()
{
    QFETCH(QVariantList, arguments);
    const MRemoteAction action("com.example", "/p", "com.example.I", "m", arguments);
    // The action itself is valid. Only its string form is refused.
    QVERIFY(action.isValid());
    QVERIFY(action.toString().isEmpty());
}

// Hint values written by earlier versions: the same images, made by QDataStream.
void tst_MRemoteAction::stringsOfEarlierVersionsStillParse()
{
    const MRemoteAction stored(QStringLiteral(
        "com.korvo.settings /com/korvo/settings/ui com.korvo.settings.ui showPage "
        "AAAACgAAAAA8AHMAeQBzAHQAZQBtAF8AcwBlAHQAdABpAG4AZwBzAC8AcwB5AHMAdABlAG0ALwBzAHQAbwByAGEAZwBl AAAAAgAAAAAD"));
    QVERIFY(stored.isValid());
    QCOMPARE(stored.method(), QStringLiteral("showPage"));
    QCOMPARE(stored.arguments(), (QVariantList { QStringLiteral("system_settings/system/storage"), 3 }));
}

void tst_MRemoteAction::headerIsReadWithoutTheArguments()
{
    MRemoteAction::Header header;
    // readHeader parses only the first four fields, so an argument that read() refuses, a list
    // counting 2^31 elements, does not stop it.
    QVERIFY(MRemoteAction::readHeader(actionWithImage(head(QMetaType::QVariantList) + number(0x80000000)), &header));
    QCOMPARE(header.service, QStringLiteral("com.example"));
    QCOMPARE(header.path, QStringLiteral("/com/example"));
    QCOMPARE(header.interface, QStringLiteral("com.example.Iface"));
    QCOMPARE(header.method, QStringLiteral("Method"));
    // "/" is a valid path, and "-" yields an empty interface.
    QVERIFY(MRemoteAction::readHeader(QStringLiteral("com.example / - Method"), &header));
    QCOMPARE(header.interface, QString());

    // The same path check as for full parsing applies, so a path without a leading slash fails.
    QVERIFY(!MRemoteAction::readHeader(QStringLiteral("com.example no/slash com.example.Iface Method"), &header));
    QVERIFY(!MRemoteAction::readHeader(QString(), &header));
}

void tst_MRemoteAction::triggerReachesTheService()
{
    const QString path = QStringLiteral("/com/korvo/settings/ui");
    const QString interface = QStringLiteral("com.korvo.settings.ui");
    DBusMock settings(DBusMock::SessionBus);
    QVERIFY(settings.start(QStringLiteral("com.korvo.settings"), path, interface));
    // The signature "si" requires the second argument to arrive as an int, which the parsed 3 must
    // keep.
    QVERIFY(settings.addMethod(path, interface, QStringLiteral("showPage"), QStringLiteral("si"), QString(), QString()));

    // Sent from a parsed string, as the notification server does when an action is invoked.
    const MRemoteAction described(QStringLiteral("com.korvo.settings"), path, interface, QStringLiteral("showPage"),
                                  { QStringLiteral("system_settings/system/storage"), 3 });
    {
        // The action is rebuilt from its string and destroyed at the end of this block. The call
        // must still reach the service.
        MRemoteAction action(described.toString());
        action.trigger();
    }

    QList<QPair<QString, QVariantList>> calls;
    // Polls the calls the mock recorded until one has arrived, for at most 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!(calls = settings.calls(path)).isEmpty(), 5000);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, QStringLiteral("showPage"));
    QCOMPARE(calls.first().second, (QVariantList { QStringLiteral("system_settings/system/storage"), 3 }));
}

QTEST_GUILESS_MAIN(tst_MRemoteAction)
#include "tst_mremoteaction.moc"
