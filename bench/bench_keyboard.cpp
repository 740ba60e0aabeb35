// Key sounds: our player's play() of a cached sample against asking the server to play the same
// sample directly on the player's own connection, over a private server with a null sink. Handwriting: tessellating a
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
#include <pulse/introspect.h>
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

} // namespace

struct PaPlayerBenchAccess
{
    static pa_threaded_mainloop *loop(PaPlayer &player) { return player.m_mainLoop; }
    static pa_context *context(PaPlayer &player) { return player.m_context; }
};

namespace {

// Plays are timed in batches small enough for the server to accept every one of them: between
// batches, with the clock stopped, the server is given time to finish the sounds, so no batch
// runs into its limit of streams per sink.
const int Batch = 100;

struct SinkInputCount {
    pa_threaded_mainloop *loop;
    int count = 0;
    bool done = false;
};

// Waits (with the loop unlocked) until the server lists no playing sounds. The list is answered
// after every earlier request on the connection, so the batch's plays have all been handled.
void settle(PaPlayer &player)
{
    pa_threaded_mainloop *loop = PaPlayerBenchAccess::loop(player);
    pa_context *context = PaPlayerBenchAccess::context(player);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        SinkInputCount inputs{loop};
        pa_threaded_mainloop_lock(loop);
        pa_operation *operation = pa_context_get_sink_input_info_list(
            context,
            [](pa_context *, const pa_sink_input_info *info, int eol, void *userdata) {
                auto *inputs = static_cast<SinkInputCount *>(userdata);
                if (eol) {
                    inputs->done = true;
                    pa_threaded_mainloop_signal(inputs->loop, 0);
                } else if (info) {
                    ++inputs->count;
                }
            },
            &inputs);
        while (operation && !inputs.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        if (operation)
            pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop);
        if (inputs.count == 0)
            return;
        QThread::msleep(5);
    }
}

// Runs `play` Plays times per iteration, in timed batches with the server settling between them.
template<typename Play>
void timePlays(benchmark::State &state, PaPlayer &player, Play play)
{
    for (auto _ : state) {
        for (int played = 0; played < Plays; played += Batch) {
            for (int i = 0; i < Batch; ++i)
                play();
            state.PauseTiming();
            settle(player);
            state.ResumeTiming();
        }
    }
}

void BM_PlayOurs(benchmark::State &state)
{
    PaPlayer player;
    if (!player.play(soundSetup->sound)) {
        state.SkipWithError("no sound server");
        return;
    }
    timePlays(state, player, [&] { benchmark::DoNotOptimize(player.play(soundSetup->sound)); });
}

// The same request made straight on the player's connection, for the sample it uploaded.
void BM_PlayDirect(benchmark::State &state)
{
    PaPlayer player;
    if (!player.play(soundSetup->sound)) {
        state.SkipWithError("no sound server");
        return;
    }
    const QByteArray name = player.sampleName(0);
    pa_threaded_mainloop *loop = PaPlayerBenchAccess::loop(player);
    pa_context *context = PaPlayerBenchAccess::context(player);
    timePlays(state, player, [&] {
        pa_threaded_mainloop_lock(loop);
        pa_operation *operation = pa_context_play_sample(context, name.constData(), nullptr, PA_VOLUME_INVALID,
                                                         nullptr, nullptr);
        if (operation)
            pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop);
    });
}

} // namespace

BENCHMARK(BM_Tessellate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPoints)->Unit(benchmark::kMicrosecond);
// A fixed number of iterations: the settling between batches is not timed but takes real time.
// The sound server shares the machine, so each side takes its fastest repetition.
BENCHMARK(BM_PlayOurs)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7)
    ->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);
BENCHMARK(BM_PlayDirect)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7)
    ->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true");
    SoundSetup setup;
    if (!setup.start())
        qWarning("bench: no private sound server");
    soundSetup = &setup;
    return runBenchmarks(argc, argv, {
        {QStringLiteral("keyfeedback-play"), QStringLiteral("BM_PlayOurs/iterations:10/repeats:7_min"),
         QStringLiteral("BM_PlayDirect/iterations:10/repeats:7_min")},
        {QStringLiteral("hwr-tessellate"), QStringLiteral("BM_Tessellate"), QStringLiteral("BM_CopyPoints")},
    });
}
