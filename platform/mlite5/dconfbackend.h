#ifndef DCONFBACKEND_H
#define DCONFBACKEND_H

#include <QObject>
#include <QVariant>

typedef struct _DConfClient DConfClient;

namespace MLite {

// The process's one dconf client. Items and groups read, write and watch through it, and
// learn of changes through changed(): at once for this process's own writes, through dconf's
// change signal for other writers. dconf echoes our own writes later; listeners compare with
// the value they hold, so an echo of a value they already have changes nothing.
class DConfBackend : public QObject
{
    Q_OBJECT
public:
    static DConfBackend *instance();

    QVariant read(const QString &key) const;
    void write(const QString &key, const QVariant &value);
    void sync();

    void watch(const QString &path);
    void unwatch(const QString &path);

    // True when the change of `changedPath` (a key, or a directory ending in "/") touches `key`.
    static bool affects(const QString &changedPath, const QString &key);

signals:
    void changed(const QStringList &paths);

private:
    DConfBackend();
    ~DConfBackend() override;

    static void handleChanged(DConfClient *client, const char *prefix, const char *const *changes,
                              const char *tag, void *self);

    DConfClient *m_client = nullptr;
};

} // namespace MLite

#endif
