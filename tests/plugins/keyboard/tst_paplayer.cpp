/*
 * Tests PaPlayer, which uploads key sounds into a PulseAudio server's sample cache and plays them.
 * initTestCase writes a client config, points the client environment at a private socket, and
 * starts the server that startServer configures. init() empties the sample cache before each case,
 * and samples() reads the cache back through pactl. The cases can therefore compare the exact
 * names, formats and lengths that the player uploaded. writeSound creates 16-bit or other sound
 * files with libsndfile at 1000 frames a second, so a listed length in seconds maps directly to a
 * frame count. main() also lets the binary run as a short-lived keyboard process for the restart
 * case.
 */
#include "messagecapture.h"
#include "paplayer.h"
#include "testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <sndfile.h>

#include <memory>
#include <vector>

// Key sounds against a real sound server with a null sink, on a private socket.
class TestPaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void uploadsWholeFrames_data();
    void uploadsWholeFrames();
    void refusesOtherFormats_data();
    void refusesOtherFormats();
    void outputDisabled();
    void playersKeepSamplesApart();
    void reuploadsAfterServerRestart();
    void keyboardRestartLeavesNoExtraSamples();

private:
    void startServer();
    void stopServer();
    QStringList samples();
    QString writeSound(const QString &name, int format, int channels, int frames);

    QString m_directory;
    std::unique_ptr<QProcess> m_server;
};

void TestPaPlayer::initTestCase()
{
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("pulse"));
    QFile config(m_directory + "/client.conf");
    QVERIFY(config.open(QIODevice::WriteOnly));
    // With autospawn off, a client that cannot reach the private server fails instead of starting
    // a server of its own.
    config.write("autospawn = no\n");
    config.close();
    // These variables are set before the server starts, so both pactl and PaPlayer in this process
    // and its children reach the private socket.
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + m_directory + "/native"));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
    startServer();
}

void TestPaPlayer::cleanupTestCase()
{
    stopServer();
}

void TestPaPlayer::init()
{
    // Each case starts from an empty sample cache.
    for (const QString &line : samples()) {
        // The second tab-separated field of each listed line is the sample name.
        const QString name = line.section(QLatin1Char('\t'), 1, 1);
        QCOMPARE(TestEnvironment::run({"pactl", "remove-sample", name}), 0);
    }
}

void TestPaPlayer::startServer()
{
    m_server = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_RUNTIME_DIR point into the scratch directory, so the server keeps its state and
    // runtime files there.
    environment.insert("HOME", m_directory);
    environment.insert("XDG_RUNTIME_DIR", m_directory);
    m_server->setProcessEnvironment(environment);
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server stays in the foreground so QProcess can stop it, never exits when idle, and skips
    // the default script. It loads only the unix socket with anonymous access and a null sink.
    m_server->start("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                                   "--load=module-native-protocol-unix socket=" + m_directory
                                       + "/native auth-anonymous=1",
                                   "--load=module-null-sink sink_name=nullsink"});
    QVERIFY(m_server->waitForStarted());
    // The server is ready once "pactl info" succeeds, polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(TestEnvironment::run({"pactl", "info"}, nullptr, 2000) == 0, 20000);
}

void TestPaPlayer::stopServer()
{
    if (!m_server)
        return;
    m_server->terminate();
    // Waits up to 10 seconds, then drops the process object so a later stopServer() returns at
    // once.
    m_server->waitForFinished(10000);
    m_server.reset();
}

// "index<TAB>name<TAB>sample format<TAB>seconds" per cached sample.
QStringList TestPaPlayer::samples()
{
    QByteArray output;
    if (TestEnvironment::run({"pactl", "list", "samples", "short"}, &output) != 0)
        return {QStringLiteral("<pactl failed>")};
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestPaPlayer::writeSound(const QString &name, int format, int channels, int frames)
{
    const QString path = m_directory + "/" + name;
    SF_INFO info = {};
    info.samplerate = 1000; // one frame a millisecond: the listed duration gives the frames
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return QString();
    // The frames are interleaved, with channels samples per frame, all set to 1000.
    std::vector<short> data(size_t(frames) * size_t(channels), 1000);
    sf_writef_short(file, data.data(), frames);
    sf_close(file);
    return path;
}

void TestPaPlayer::uploadsWholeFrames_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("listed");

    // 100 mono frames at 1000 Hz are listed as 0.100 seconds.
    QTest::newRow("mono") << 1 << 100 << "s16le 1ch 1000Hz\t0.100";
    QTest::newRow("stereo") << 2 << 300 << "s16le 2ch 1000Hz\t0.300";
    // 2048 bytes are 512 stereo frames; three channels cut at 341 whole frames.
    QTest::newRow("long stereo is cut") << 2 << 2000 << "s16le 2ch 1000Hz\t0.512";
    // 2048 bytes at 6 bytes a frame give 341 whole frames, which is 0.341 seconds.
    QTest::newRow("three channels cut at a whole frame") << 3 << 2000 << "s16le 3ch 1000Hz\t0.341";
}

void TestPaPlayer::uploadsWholeFrames()
{
    QFETCH(int, channels);
    QFETCH(int, frames);
    QFETCH(QString, listed);

    const QString path = writeSound(QStringLiteral("sound.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, frames);
    QVERIFY(!path.isEmpty());
    PaPlayer player;
    QVERIFY(player.isValid());
    MessageCapture messages;
    QVERIFY(player.play(path));
    // Playing the same file twice uploads it once, so the cache holds a single sample.
    QVERIFY(player.play(path));

    const QStringList list = samples();
    QCOMPARE(list.size(), 1);
    // The first uploaded sample takes the name sampleName(0).
    QCOMPARE(list.first().section(QLatin1Char('\t'), 1), QString::fromLatin1(player.sampleName(0)) + "\t" + listed);
    // The server found the sample it was asked to play.
    QTest::qWait(200);
    QVERIFY2(messages.warnings().isEmpty(), qPrintable(messages.warnings().join('\n')));
}

void TestPaPlayer::refusesOtherFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("message");

    QTest::newRow("8-bit wav") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << "supporting only wav format, pcm16 for now";
    QTest::newRow("float wav") << int(SF_FORMAT_WAV | SF_FORMAT_FLOAT) << "supporting only wav format, pcm16 for now";
    QTest::newRow("16-bit aiff") << int(SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << "supporting only wav format, pcm16 for now";
    // Format 0 stands for a text file given a .wav name, which libsndfile cannot open.
    QTest::newRow("not a sound") << 0 << "Unable to read file";
}

void TestPaPlayer::refusesOtherFormats()
{
    QFETCH(int, format);
    QFETCH(QString, message);

    QString path;
    if (format) {
        path = writeSound(QStringLiteral("other.snd"), format, 1, 100);
    } else {
        path = m_directory + "/text.wav";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF, but not really");
    }
    QVERIFY(!path.isEmpty());

    PaPlayer player;
    MessageCapture messages;
    QVERIFY(!player.play(path));
    QVERIFY(messages.contains(message));
    QVERIFY(messages.contains(QStringLiteral("Sample caching failed")));
    // A refused file logs both messages and leaves nothing in the cache.
    QCOMPARE(samples(), QStringList());
}

void TestPaPlayer::outputDisabled()
{
    const QString path = writeSound(QStringLiteral("quiet.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 50);
    PaPlayer player;
    QSignalSpy changed(&player, &PaPlayer::outputEnabledChanged);
    player.setOutputEnabled(false);
    player.setOutputEnabled(false);
    // Setting the same value again emits no second signal.
    QCOMPARE(changed.count(), 1);
    // With output disabled, play() fails without uploading anything.
    QVERIFY(!player.play(path));
    QCOMPARE(samples(), QStringList());
}

void TestPaPlayer::playersKeepSamplesApart()
{
    const QString one = writeSound(QStringLiteral("one.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100);
    const QString two = writeSound(QStringLiteral("two.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 200);
    PaPlayer first;
    PaPlayer second;
    // Each player has its own name prefix, so two players' samples never overwrite each other.
    QVERIFY(first.sampleName(0) != second.sampleName(0));
    QVERIFY(first.play(one));
    QVERIFY(second.play(two));

    QStringList list;
    for (const QString &line : samples())
        list.append(line.section(QLatin1Char('\t'), 1));
    // Both lists are sorted because the test does not depend on the server's listing order.
    list.sort();
    QStringList expected{QString::fromLatin1(first.sampleName(0)) + "\ts16le 1ch 1000Hz\t0.100",
                         QString::fromLatin1(second.sampleName(0)) + "\ts16le 1ch 1000Hz\t0.200"};
    expected.sort();
    QCOMPARE(list, expected);
}

void TestPaPlayer::reuploadsAfterServerRestart()
{
    const QString first = writeSound(QStringLiteral("first.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100);
    const QString second = writeSound(QStringLiteral("second.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100);
    PaPlayer player;
    QVERIFY(player.play(first));
    QVERIFY(player.play(second));
    QCOMPARE(samples().size(), 2);

    // Either warning is accepted, since which one appears depends on when the player notices the
    // server going away.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Connection (failed|terminated)"));
    stopServer();
    // The player learns of the lost connection asynchronously, so the check polls.
    QTRY_VERIFY(!player.isValid());
    startServer();

    // The cache starts over: the second sound is now the first one uploaded.
    QVERIFY(player.play(second));
    QVERIFY(player.isValid());
    const QStringList list = samples();
    QCOMPARE(list.size(), 1);
    // After reconnecting, sampleName(0) names the stereo file that was uploaded second before the
    // restart.
    QCOMPARE(list.first().section(QLatin1Char('\t'), 1), QString::fromLatin1(player.sampleName(0)) + "\ts16le 2ch 1000Hz\t0.100");
}

// A keyboard process that plays its sounds and ends, started twice as a restarted keyboard is:
// the second upload reuses the first one's names.
void TestPaPlayer::keyboardRestartLeavesNoExtraSamples()
{
    const QString one = writeSound(QStringLiteral("restart-one.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100);
    const QString two = writeSound(QStringLiteral("restart-two.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 200);
    for (int run = 0; run < 2; ++run) {
        QByteArray output;
        QCOMPARE(TestEnvironment::run({ QCoreApplication::applicationFilePath(), "--keyboard-process", one, two },
                                      &output),
                 0);
        QStringList names;
        for (const QString &line : samples())
            names.append(line.section(QLatin1Char('\t'), 1, 1));
        names.sort();
        // After each run, exactly the two keyboard samples remain in the cache, even though the
        // process has exited. The second run must not add new names.
        QCOMPARE(names, (QStringList { "keyboard_0", "keyboard_1" }));
    }
}

// With "--keyboard-process FILE...", the program is a keyboard process that plays each file once.
int main(int argc, char **argv)
{
    // At least one file must follow the flag, otherwise the binary runs the tests.
    if (argc > 2 && qstrcmp(argv[1], "--keyboard-process") == 0) {
        QCoreApplication application(argc, argv);
        PaPlayer player;
        for (int i = 2; i < argc; ++i) {
            // The first failed file ends the process with status 1, which makes the exit-code
            // comparison in the restart case fail.
            if (!player.play(QString::fromLocal8Bit(argv[i])))
                return 1;
        }
        return 0;
    }
    // The test run itself uses QGuiApplication, while the keyboard process above needs only
    // QCoreApplication.
    QGuiApplication application(argc, argv);
    TestPaPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_paplayer.moc"
