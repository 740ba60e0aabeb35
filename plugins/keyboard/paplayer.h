#ifndef PAPLAYER_H
#define PAPLAYER_H

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <sndfile.h>

struct pa_context;
struct pa_proplist;
struct pa_stream;
struct pa_threaded_mainloop;

// Plays the keyboard's key sounds through the sound server's sample cache: each file is read and
// uploaded once per connection, after which a key press costs one request to the server.
class PaPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool outputEnabled READ outputEnabled WRITE setOutputEnabled NOTIFY outputEnabledChanged)

public:
    explicit PaPlayer(QObject *parent = nullptr);
    ~PaPlayer() override;

    // Uploads never exceed this many bytes; longer sounds are cut at a whole frame.
    static constexpr int MaximumUploadSize = 2048;

    bool outputEnabled() const { return m_outputEnabled; }
    void setOutputEnabled(bool enabled);

    bool isValid() const { return m_valid; }
    // The name the server knows the cached file at `index` by.
    QByteArray sampleName(int index) const;

    // Both are called with the loop locked.
    bool cacheFile(const QString &path);
    void connect();

public slots:
    bool play(const QString &file);

signals:
    void outputEnabledChanged();

private:
    // The benchmark's baseline makes its requests on this player's own loop and connection.
    friend struct PaPlayerBenchAccess;

    static void contextStateCallback(pa_context *context, void *userdata);
    static void streamStateCallback(pa_stream *stream, void *userdata);
    static void streamWriteCallback(pa_stream *stream, size_t length, void *userdata);
    void releaseContext();

    bool m_valid = false;
    bool m_outputEnabled = true;
    pa_threaded_mainloop *m_mainLoop = nullptr;
    pa_context *m_context = nullptr;
    pa_proplist *m_propertyList = nullptr;
    SNDFILE *m_uploadFile = nullptr;
    size_t m_uploadRemaining = 0;
    QStringList m_cachedFiles;
    QByteArray m_namePrefix;
};

#endif
