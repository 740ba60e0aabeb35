/*
 * Maps a path onto the configuration keys below it through the shared DConfBackend. The path is
 * normalised, and while it is set its directory form is watched. Each key is that directory plus a
 * name, and backend change notifications become valueChanged signals carrying names relative to
 * the group. Nothing is cached, so value() reads the backend every time.
 */
#include "mdconfgroup.h"

#include "dconfbackend.h"

using MLite::DConfBackend;

MDConfGroup::MDConfGroup(QObject *parent, BindOption)
    : QObject(parent)
{
    connect(DConfBackend::instance(), &DConfBackend::changed, this, &MDConfGroup::handleChanged);
}

MDConfGroup::~MDConfGroup()
{
    if (!m_path.isEmpty())
        DConfBackend::instance()->unwatch(watchedDirectory());
}

QString MDConfGroup::path() const
{
    return m_path;
}

void MDConfGroup::setPath(const QString &path)
{
    QString normalized = path;
    // Trailing slashes go except a lone one: "/a/b//" becomes "/a/b" and "//" becomes "/".
    while (normalized.size() > 1 && normalized.endsWith(QLatin1Char('/')))
        normalized.chop(1);
    if (normalized == m_path)
        return;

    DConfBackend *backend = DConfBackend::instance();
    // The old directory is unwatched before m_path changes, since watchedDirectory() derives from
    // it.
    if (!m_path.isEmpty())
        backend->unwatch(watchedDirectory());
    m_path = normalized;
    if (!m_path.isEmpty())
        backend->watch(watchedDirectory());
    emit pathChanged();
}

QVariant MDConfGroup::value(const QString &name, const QVariant &defaultValue, int typeHint) const
{
    QVariant stored = DConfBackend::instance()->read(keyFor(name));
    if (!stored.isValid())
        return defaultValue;
    // convert() changes stored in place; a failed one, such as text "abc" asked for as Int, gives
    // the default.
    if (typeHint != QMetaType::UnknownType && stored.userType() != typeHint && !stored.convert(typeHint))
        return defaultValue;
    return stored;
}

void MDConfGroup::setValue(const QString &name, const QVariant &value)
{
    DConfBackend::instance()->write(keyFor(name), value);
}

void MDConfGroup::sync()
{
    DConfBackend::instance()->sync();
}

QString MDConfGroup::keyFor(const QString &name) const
{
    return watchedDirectory() + name;
}

QString MDConfGroup::watchedDirectory() const
{
    return m_path == QLatin1String("/") ? m_path : m_path + QLatin1Char('/');
}

void MDConfGroup::handleChanged(const QStringList &changedPaths)
{
    if (m_path.isEmpty())
        return;
    const QString directory = watchedDirectory();
    for (const QString &path : changedPaths) {
        // With directory /a/, a change of /a/b/c reports b/c, while a change of an ancestor
        // directory such as / reports an empty name.
        if (path.startsWith(directory))
            emit valueChanged(path.mid(directory.size()));
        else if (directory.startsWith(path) && path.endsWith(QLatin1Char('/')))
            emit valueChanged(QString());
    }
}
