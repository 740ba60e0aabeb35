/*
 * Plays short WAV key sounds through a PulseAudio threaded main loop and the server's sample
 * cache. The constructor starts the loop and connects a context under the loop lock. play takes
 * that lock, reconnects if the context is not ready, uploads a file the first time it is asked
 * for, then asks the server to play the cached sample by name. A sample's name is the player's
 * prefix plus the file's index in m_cachedFiles, so that list grows only by a successful upload.
 * Callbacks run on the loop thread and wake waiting callers with pa_threaded_mainloop_signal.
 */
#include "paplayer.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <unistd.h>
#include <vector>

namespace {

// Numbers the players of this process, so that two of them (two QML engines) keep their samples
// apart in the server. The numbers start again with the process, so a restarted keyboard
// uploads under the names it used before and leaves nothing behind in the server.
QAtomicInt playerCount;

QByteArray namePrefix(int player)
{
    // Example: player 0 uses keyboard_, player 2 uses keyboard_2_, so that player's third cached
    // file is keyboard_2_2.
    return player == 0 ? QByteArrayLiteral("keyboard_") : "keyboard_" + QByteArray::number(player) + '_';
}

void playCallback(pa_context *context, int success, void *userdata)
{
    Q_UNUSED(context)
    Q_UNUSED(userdata)
    if (!success)
        qWarning() << "Failure playing sound!";
}

} // namespace

PaPlayer::PaPlayer(QObject *parent)
    : QObject(parent)
    , m_namePrefix(namePrefix(playerCount.fetchAndAddOrdered(1)))
{
    m_mainLoop = pa_threaded_mainloop_new();
    if (!m_mainLoop) {
        qWarning() << "Failed to create pulseaudio threaded mainloop";
        return;
    }
    // The lock is held across start and connect because connect waits on the loop, and waiting
    // requires the lock.
    pa_threaded_mainloop_lock(m_mainLoop);
    if (pa_threaded_mainloop_start(m_mainLoop) < 0) {
        pa_threaded_mainloop_unlock(m_mainLoop);
        qWarning() << "failed to create pulseaudio threaded mainloop";
        return;
    }
    connect();
    m_propertyList = pa_proplist_new();
    // Every play request carries this property list, so the server can apply the stream-restore
    // settings it keeps for that id.
    pa_proplist_sets(m_propertyList, "module-stream-restore.id", "x-feedback-sound-level");
    pa_threaded_mainloop_unlock(m_mainLoop);
}

PaPlayer::~PaPlayer()
{
    if (!m_mainLoop)
        return;
    // Context and property list are released under the lock; the loop is stopped only after
    // unlocking, because stopping waits for the loop thread, which may need that lock.
    pa_threaded_mainloop_lock(m_mainLoop);
    if (m_propertyList)
        pa_proplist_free(m_propertyList);
    releaseContext();
    pa_threaded_mainloop_unlock(m_mainLoop);
    pa_threaded_mainloop_stop(m_mainLoop);
    pa_threaded_mainloop_free(m_mainLoop);
}

QByteArray PaPlayer::sampleName(int index) const
{
    return m_namePrefix + QByteArray::number(index);
}

void PaPlayer::setOutputEnabled(bool enabled)
{
    if (m_outputEnabled == enabled)
        return;
    m_outputEnabled = enabled;
    emit outputEnabledChanged();
}

void PaPlayer::releaseContext()
{
    if (!m_context)
        return;
    // The callback is removed first so state changes from the disconnect no longer reach this
    // player; m_valid false makes the next play reconnect.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    m_valid = false;
}

void PaPlayer::connect()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainLoop), "korvo keyboard");
    if (!m_context) {
        qWarning() << "Unable to create Pulseaudio context";
        return;
    }
    pa_context_set_state_callback(m_context, &PaPlayer::contextStateCallback, this);
    // If connecting cannot even start, the context stays set but invalid, and the next play
    // releases it and tries again.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return;
    // Waits, with the lock released inside pa_threaded_mainloop_wait, until contextStateCallback
    // reports ready or a failed or terminated state.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
            break;
        pa_threaded_mainloop_wait(m_mainLoop);
    }
}

void PaPlayer::contextStateCallback(pa_context *context, void *userdata)
{
    auto *player = static_cast<PaPlayer *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        player->m_valid = true;
        // A new connection has an empty cache of ours.
        player->m_cachedFiles.clear();
        break;
    case PA_CONTEXT_FAILED:
        qWarning() << "Connection failed";
        player->m_valid = false;
        break;
    case PA_CONTEXT_TERMINATED:
        qWarning() << "Connection terminated";
        player->m_valid = false;
        break;
    default:
        break;
    }
    pa_threaded_mainloop_signal(player->m_mainLoop, 0);
}

bool PaPlayer::play(const QString &file)
{
    if (!m_outputEnabled || !m_mainLoop)
        return false;
    pa_threaded_mainloop_lock(m_mainLoop);
    // A failed or dropped connection is rebuilt here, on the caller's thread, before anything is
    // sent.
    if (!m_valid) {
        releaseContext();
        qDebug() << "Reconnecting...";
        connect();
        if (!m_valid) {
            pa_threaded_mainloop_unlock(m_mainLoop);
            return false;
        }
    }
    int index = m_cachedFiles.indexOf(file);
    if (index < 0) {
        if (!cacheFile(file)) {
            qWarning() << "Sample caching failed";
            pa_threaded_mainloop_unlock(m_mainLoop);
            return false;
        }
        // cacheFile appends on success, so the new file is the last entry and its index matches
        // the name it was uploaded under.
        index = m_cachedFiles.size() - 1;
    }
    // The server plays the cached sample at its default volume (PA_VOLUME_INVALID); the result
    // arrives later in playCallback, which treats an invalid sink index as failure.
    pa_operation *operation = pa_context_play_sample_with_proplist(
        m_context, sampleName(index).constData(), nullptr, PA_VOLUME_INVALID, m_propertyList,
        [](pa_context *context, uint32_t sinkIndex, void *userdata) {
            playCallback(context, sinkIndex != PA_INVALID_INDEX, userdata);
        },
        nullptr);
    if (!operation) {
        qWarning() << "error playing";
        pa_threaded_mainloop_unlock(m_mainLoop);
        return false;
    }
    pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(m_mainLoop);
    return true;
}

bool PaPlayer::cacheFile(const QString &path)
{
    if (!m_valid) {
        qWarning() << "cache failed, invalid state";
        return false;
    }
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        qWarning() << "Unable to read file" << path;
        return false;
    }
    // Only 16-bit PCM WAV with 1 to PA_CHANNELS_MAX channels and at least one frame is accepted,
    // to match the S16LE spec built below.
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV
        || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16
        || info.channels < 1 || info.channels > int(PA_CHANNELS_MAX) || info.frames <= 0) {
        qWarning() << "supporting only wav format, pcm16 for now";
        sf_close(file);
        return false;
    }

    pa_sample_spec format;
    format.format = PA_SAMPLE_S16LE;
    format.rate = uint32_t(info.samplerate);
    format.channels = uint8_t(info.channels);
    // Named with the index the file will get if the upload succeeds, which is the current list
    // size.
    pa_stream *stream = pa_stream_new(m_context, sampleName(m_cachedFiles.size()).constData(),
                                      &format, nullptr);
    if (!stream) {
        qWarning() << "Unable to create stream";
        sf_close(file);
        return false;
    }

    // The whole sound in bytes, cut to whole frames within the upload limit.
    const size_t frameSize = pa_frame_size(&format);
    // Example: 3 channels give 6-byte frames and 2048 % 6 is 2, so the limit is 2046 bytes or 341
    // frames; a 10000-frame file uploads 2046 bytes, a 100-frame file 600.
    const size_t limit = MaximumUploadSize - MaximumUploadSize % frameSize;
    const size_t length = size_t(qMin<sf_count_t>(info.frames, sf_count_t(limit / frameSize))) * frameSize;

    pa_stream_set_state_callback(stream, &PaPlayer::streamStateCallback, this);
    pa_stream_set_write_callback(stream, &PaPlayer::streamWriteCallback, this);
    if (pa_stream_connect_upload(stream, length) < 0) {
        qWarning() << "Failed to create upload stream";
        pa_stream_unref(stream);
        sf_close(file);
        return false;
    }

    // The write callback reads from these members; the loop below waits until the server ends the
    // upload (terminated) or rejects it (failed).
    m_uploadFile = file;
    m_uploadRemaining = length;
    bool success = false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_TERMINATED) {
            success = true;
            break;
        }
        if (state == PA_STREAM_FAILED)
            break;
        pa_threaded_mainloop_wait(m_mainLoop);
    }
    // Callbacks are detached before the stream is released and the upload members are reset, so no
    // late callback reads a closed file.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
    sf_close(file);
    m_uploadFile = nullptr;
    m_uploadRemaining = 0;
    if (success)
        m_cachedFiles.append(path);
    return success;
}

void PaPlayer::streamStateCallback(pa_stream *stream, void *userdata)
{
    Q_UNUSED(stream)
    pa_threaded_mainloop_signal(static_cast<PaPlayer *>(userdata)->m_mainLoop, 0);
}

void PaPlayer::streamWriteCallback(pa_stream *stream, size_t length, void *userdata)
{
    auto *player = static_cast<PaPlayer *>(userdata);
    if (!player->m_uploadFile) {
        qWarning() << Q_FUNC_INFO << "called without upload file";
        return;
    }
    // The server may ask in pieces; never more than the announced length is sent.
    const size_t wanted = qMin(length, player->m_uploadRemaining);
    // Example: with 2048 bytes announced and requests of 1024 each, the second request leaves
    // nothing remaining and finishes the upload; a short read finishes it early too.
    std::vector<char> buffer(wanted);
    const sf_count_t read = sf_read_raw(player->m_uploadFile, buffer.data(), sf_count_t(wanted));
    if (read < sf_count_t(wanted))
        qWarning() << "Failed to read enough data from sf_read_raw()";
    const size_t written = read > 0 ? size_t(read) : 0;
    if (written > 0 && pa_stream_write(stream, buffer.data(), written, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        qWarning() << "Error writing to stream";
    player->m_uploadRemaining -= qMin(written, player->m_uploadRemaining);
    if (player->m_uploadRemaining == 0 || written < wanted)
        pa_stream_finish_upload(stream);
}
