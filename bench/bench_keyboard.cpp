// Key sounds: our player's play() of a cached sample against asking the server to play the same
// sample directly, over a private server with a null sink. Handwriting: tessellating a
// 1,000-point stroke against copying its points alone.
#include "benchsupport.h"
#include "hwrstroketessellator.h"
#include "paplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <pulse/context.h>
#include <pulse/scache.h>
#include <pulse/thread-mainloop.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const int Plays = 1000;

QVector<QVector2D> strokePoints()
{
    QVector<QVector2D> points;
    for (int i = 0; i < HwrStrokeTessellator::MaximumPoints; ++i)
        points.append(QVector2D(float(i) * 3.0f, 50.0f + 40.0f * std::sin(float(i) / 20.0f)));
    return points;
}

void BM_Tessellate(benchmark::State &state)
{
    const QVector<QVector2D> points = strokePoints();
    for (auto _ : state) {
        HwrStrokeTessellator tessellator;
        tessellator.begin(points.first());
        for (int i = 1; i < points.size(); ++i)
            tessellator.addPoint(points.at(i));
        tessellator.finish();
        benchmark::DoNotOptimize(tessellator.takeBatches());
    }
}

void BM_CopyPoints(benchmark::State &state)
{
    const QVector<QVector2D> points = strokePoints();
    for (auto _ : state) {
        QVector<QVector2D> copy;
        for (const QVector2D &point : points)
            copy.append(point);
        benchmark::DoNotOptimize(copy);
    }
}

// A private sound server for the run, and a sound file to play.
struct SoundSetup {
    QTemporaryDir directory;
    QProcess server;
    QString sound;

    bool start()
    {
        const QString path = directory.path();
        QFile config(path + "/client.conf");
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("autospawn = no\n");
        config.close();
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + path + "/native"));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", path);
        environment.insert("XDG_RUNTIME_DIR", path);
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                                    "--load=module-native-protocol-unix socket=" + path + "/native auth-anonymous=1",
                                    "--load=module-null-sink sink_name=nullsink"});
        if (!server.waitForStarted())
            return false;
        for (int i = 0; i < 100 && !QFile::exists(path + "/native"); ++i)
            QThread::msleep(100);

        sound = path + "/click.wav";
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *file = sf_open(QFile::encodeName(sound).constData(), SFM_WRITE, &info);
        if (!file)
            return false;
        std::vector<short> data(400, 2000);
        sf_writef_short(file, data.data(), sf_count_t(data.size()));
        sf_close(file);
        return true;
    }

    ~SoundSetup()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
};

SoundSetup *soundSetup = nullptr;

void BM_PlayOurs(benchmark::State &state)
{
    PaPlayer player;
    if (!player.play(soundSetup->sound)) {
        state.SkipWithError("no sound server");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < Plays; ++i)
            benchmark::DoNotOptimize(player.play(soundSetup->sound));
    }
}

// The same requests made straight on a connection of the same kind, for a sample our player
// uploaded.
void BM_PlayDirect(benchmark::State &state)
{
    PaPlayer uploader;
    if (!uploader.play(soundSetup->sound)) {
        state.SkipWithError("no sound server");
        return;
    }
    const QByteArray name = uploader.sampleName(0).toUtf8();

    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    pa_context *context = pa_context_new(pa_threaded_mainloop_get_api(loop), "bench");
    pa_context_set_state_callback(context, [](pa_context *, void *userdata) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(userdata), 0);
    }, loop);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && pa_context_get_state(context) != PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(loop);
    pa_threaded_mainloop_unlock(loop);

    for (auto _ : state) {
        for (int i = 0; i < Plays; ++i) {
            pa_threaded_mainloop_lock(loop);
            pa_operation *operation = pa_context_play_sample(context, name.constData(), nullptr, PA_VOLUME_INVALID,
                                                             nullptr, nullptr);
            if (operation)
                pa_operation_unref(operation);
            pa_threaded_mainloop_unlock(loop);
        }
    }

    pa_threaded_mainloop_lock(loop);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

} // namespace

BENCHMARK(BM_Tessellate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayDirect)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SoundSetup setup;
    if (!setup.start())
        qWarning("bench: no private sound server");
    soundSetup = &setup;
    return runBenchmarks(argc, argv, {
        {QStringLiteral("keyfeedback-play"), QStringLiteral("BM_PlayOurs"), QStringLiteral("BM_PlayDirect")},
        {QStringLiteral("hwr-tessellate"), QStringLiteral("BM_Tessellate"), QStringLiteral("BM_CopyPoints")},
    });
}
