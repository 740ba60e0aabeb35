// dconf and GLib first: they use "signals" as a name, which Qt defines as a macro.
#include <dconf.h>

#include "dconfbackend.h"
#include "gvariantconversion.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace MLite {

// Only warnings and worse are logged unless logging rules lower the threshold.
Q_LOGGING_CATEGORY(lcDConf, "org.velmoraos.mlite.dconf", QtWarningMsg)

DConfBackend *DConfBackend::instance()
{
    // Never destroyed: items may outlive the application object, and dconf keeps the
    // client's watches for the life of the process anyway.
    static DConfBackend *backend = new DConfBackend;
    return backend;
}

DConfBackend::DConfBackend()
    : m_client(dconf_client_new())
{
    // `this` travels as the callback's user data; the static handleChanged() gets the backend back
    // from it.
    g_signal_connect(m_client, "changed", G_CALLBACK(&DConfBackend::handleChanged), this);
}

DConfBackend::~DConfBackend()
{
    g_signal_handlers_disconnect_by_data(m_client, this);
    g_object_unref(m_client);
}

QVariant DConfBackend::read(const QString &key) const
{
    const QByteArray path = key.toUtf8();
    // Directories (ending "/") and malformed paths are refused and read like unset keys.
    if (!dconf_is_key(path.constData(), nullptr))
        return QVariant();
    // Null means the key is unset; otherwise the caller owns a reference, released after
    // conversion.
    GVariant *value = dconf_client_read(m_client, path.constData());
    if (!value)
        return QVariant();
    QVariant result = toQVariant(value);
    g_variant_unref(value);
    return result;
}

void DConfBackend::write(const QString &key, const QVariant &value)
{
    GVariant *stored = nullptr;
    // An invalid QVariant leaves `stored` null, and writing null makes dconf reset the key.
    if (value.isValid()) {
        stored = toGVariant(value);
        if (!stored) {
            qCWarning(lcDConf) << "Cannot store a value of type" << value.typeName() << "at" << key;
            return;
        }
    }

    const QByteArray path = key.toUtf8();
    if (!dconf_is_key(path.constData(), nullptr)) {
        qCWarning(lcDConf) << "Not a configuration key:" << key;
        if (stored)
            g_variant_unref(g_variant_ref_sink(stored));
        return;
    }

    // A fast write is visible to reads at once; dconf-service stores it in the background.
    GError *error = nullptr;
    if (!dconf_client_write_fast(m_client, path.constData(), stored, &error)) {
        qCWarning(lcDConf) << "Writing" << key << "failed:" << error->message;
        g_error_free(error);
    }
    emit changed({ key });
}

void DConfBackend::sync()
{
    // Blocks until pending fast writes have been handed to dconf-service.
    dconf_client_sync(m_client);
}

void DConfBackend::watch(const QString &path)
{
    // The path may be a key or a directory ending "/"; the fast variant returns at once, and
    // matches arrive through "changed".
    dconf_client_watch_fast(m_client, path.toUtf8().constData());
}

void DConfBackend::unwatch(const QString &path)
{
    dconf_client_unwatch_fast(m_client, path.toUtf8().constData());
}

bool DConfBackend::affects(const QString &changedPath, const QString &key)
{
    // affects("/a/b/", "/a/b/c") is true; affects("/a/b", "/a/bc") is false, because a path
    // without a trailing slash must match exactly.
    if (changedPath.endsWith(QLatin1Char('/')))
        return key.startsWith(changedPath);
    return key == changedPath;
}

void DConfBackend::handleChanged(DConfClient *, const char *prefix, const char *const *changes,
                                 const char *, void *self)
{
    auto *backend = static_cast<DConfBackend *>(self);
    QStringList paths;
    // `changes` is a null-terminated list of paths relative to `prefix`: prefix "/a/" with "x" and
    // "y" gives "/a/x" and "/a/y".
    for (const char *const *change = changes; *change; ++change)
        paths.append(QString::fromUtf8(prefix) + QString::fromUtf8(*change));
    emit backend->changed(paths);
}

} // namespace MLite
