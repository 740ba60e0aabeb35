/*
 * Reads a desktop entry file once, at construction, and keeps each group's raw key values in
 * implicitly shared data, so copies of an entry share one parse. Escapes are resolved only when a
 * value is read: value() unescapes the whole string, while the list readers split at unescaped
 * semicolons first and unescape each item. Localised lookups turn the locale into candidate keys,
 * best first, and take the first one present in the main group. The named accessors each just pick
 * a key and one of these readers.
 */
#include "mdesktopentry.h"

#include <QFile>
#include <QRegularExpression>
#include <QSharedData>

const QString MDesktopEntry::MainGroup = QStringLiteral("Desktop Entry");

// Holds the parse result; groupOrder records the order in which groups first appear so parse() can
// check which one came first.
class MDesktopEntryData : public QSharedData
{
public:
    bool parse(const QByteArray &contents);

    QString fileName;
    bool valid = false;
    QStringList groupOrder;
    QHash<QString, QHash<QString, QString>> groups; // raw values, escapes unresolved
};

namespace {

bool isGroupHeader(const QString &line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

bool isValidGroupName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        // Brackets inside the name are refused, so a header such as "[a]b]" fails the whole parse.
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Keys are letters, digits and "-" (tolerating "_" and "." seen in the wild), optionally
// followed by one locale in brackets.
bool isValidKey(const QString &key)
{
    // Matches "Name" and "Name[sr@latin]" but not "Name[]", "Name[a][b]" or a key with blanks in
    // it.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+(\\[[^\\[\\]]+\\])?$"));
    return pattern.match(key).hasMatch();
}

QString unescape(const QString &raw)
{
    QString result;
    result.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            result.append(c);
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        case '\\': result.append(QLatin1Char('\\')); break;
        case ';': result.append(QLatin1Char(';')); break;
        default:
            // An unknown escape keeps both characters, so a backslash before x stays a backslash
            // and an x.
            result.append(c);
            result.append(next);
        }
    }
    return result;
}

// Splits at unescaped ";" and resolves escapes in each element; a trailing ";" ends the list.
QStringList splitList(const QString &raw)
{
    QStringList items;
    QString current;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // An escaped pair is copied whole so an escaped semicolon does not split; unescape() turns
        // it into a plain one later, and a\;b;c; gives the items a;b and c.
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            current.append(c);
            current.append(raw.at(++i));
        } else if (c == QLatin1Char(';')) {
            items.append(unescape(current));
            current.clear();
        } else {
            current.append(c);
        }
    }
    // A trailing semicolon leaves nothing pending, so it adds no item, while a;;b still gives an
    // empty middle item.
    if (!current.isEmpty())
        items.append(unescape(current));
    return items;
}

} // namespace

bool MDesktopEntryData::parse(const QByteArray &contents)
{
    const QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    QHash<QString, QString> *current = nullptr;

    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;

        if (isGroupHeader(trimmed)) {
            const QString group = trimmed.mid(1, trimmed.size() - 2);
            if (!isValidGroupName(group))
                return false;
            // A repeated header reopens the existing group and keeps its first position; its keys
            // merge, with later lines overwriting earlier ones.
            if (!groups.contains(group))
                groupOrder.append(group);
            current = &groups[group];
            continue;
        }

        const int equals = line.indexOf(QLatin1Char('='));
        // A key line before any group header, or one without "=", is malformed and fails the whole
        // parse.
        if (!current || equals < 0)
            return false;
        // The key ends at the first "=", so Exec=env A=1 app stores key Exec with value env A=1
        // app.
        const QString key = line.left(equals).trimmed();
        if (!isValidKey(key))
            return false;
        // Blanks after "=" are not part of the value; trailing ones are (they may be escaped).
        int valueStart = equals + 1;
        while (valueStart < line.size() && (line.at(valueStart) == QLatin1Char(' ') || line.at(valueStart) == QLatin1Char('\t')))
            ++valueStart;
        current->insert(key, line.mid(valueStart));
    }

    // The first group must be the main one, so a file opening with another group fails even if a
    // Desktop Entry group follows.
    return !groupOrder.isEmpty() && groupOrder.first() == MDesktopEntry::MainGroup;
}

MDesktopEntry::MDesktopEntry(const QString &fileName)
    : d(new MDesktopEntryData)
{
    d->fileName = fileName;
    QFile file(fileName);
    // An unreadable file leaves valid false and no groups, so every reader returns empty results.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // type() and contains() run on the freshly parsed groups, so an empty Type= value or a missing
    // unlocalised Name key makes the entry invalid.
    d->valid = d->parse(file.readAll()) && !type().isEmpty() && contains(QStringLiteral("Name"));
}

MDesktopEntry::MDesktopEntry(const MDesktopEntry &other) = default;
MDesktopEntry &MDesktopEntry::operator=(const MDesktopEntry &other) = default;
MDesktopEntry::~MDesktopEntry() = default;

QString MDesktopEntry::fileName() const
{
    return d->fileName;
}

bool MDesktopEntry::isValid() const
{
    return d->valid;
}

bool MDesktopEntry::contains(const QString &group, const QString &key) const
{
    const auto it = d->groups.constFind(group);
    return it != d->groups.cend() && it->contains(key);
}

bool MDesktopEntry::contains(const QString &key) const
{
    return contains(MainGroup, key);
}

QString MDesktopEntry::value(const QString &group, const QString &key) const
{
    const auto it = d->groups.constFind(group);
    return it == d->groups.cend() ? QString() : unescape(it->value(key));
}

QString MDesktopEntry::value(const QString &key) const
{
    return value(MainGroup, key);
}

QString MDesktopEntry::localizedValue(const QString &key, const QString &locale) const
{
    const QStringList candidates = localeFallbacks(key, locale.isEmpty() ? environmentLocale() : locale);
    for (const QString &candidate : candidates) {
        // Presence wins, not content, so an empty Name[de]= hides a non-empty Name.
        if (contains(candidate))
            return value(candidate);
    }
    return QString();
}

QStringList MDesktopEntry::stringListValue(const QString &key) const
{
    // Reads only the main group; an absent key gives an empty list.
    return splitList(d->groups.value(MainGroup).value(key));
}

QStringList MDesktopEntry::localizedStringListValue(const QString &key, const QString &locale) const
{
    const QStringList candidates = localeFallbacks(key, locale.isEmpty() ? environmentLocale() : locale);
    for (const QString &candidate : candidates) {
        if (contains(candidate))
            return stringListValue(candidate);
    }
    return QStringList();
}

bool MDesktopEntry::booleanValue(const QString &key) const
{
    // The match is exact, so True, 1 or yes read as false.
    return value(key) == QLatin1String("true");
}

QString MDesktopEntry::type() const { return value(QStringLiteral("Type")); }
QString MDesktopEntry::name() const { return localizedValue(QStringLiteral("Name")); }
QString MDesktopEntry::genericName() const { return localizedValue(QStringLiteral("GenericName")); }
QString MDesktopEntry::comment() const { return localizedValue(QStringLiteral("Comment")); }
QString MDesktopEntry::icon() const { return localizedValue(QStringLiteral("Icon")); }
QString MDesktopEntry::exec() const { return value(QStringLiteral("Exec")); }
QString MDesktopEntry::tryExec() const { return value(QStringLiteral("TryExec")); }
QString MDesktopEntry::path() const { return value(QStringLiteral("Path")); }
QStringList MDesktopEntry::mimeType() const { return stringListValue(QStringLiteral("MimeType")); }
QStringList MDesktopEntry::categories() const { return stringListValue(QStringLiteral("Categories")); }
bool MDesktopEntry::noDisplay() const { return booleanValue(QStringLiteral("NoDisplay")); }
bool MDesktopEntry::hidden() const { return booleanValue(QStringLiteral("Hidden")); }
bool MDesktopEntry::terminal() const { return booleanValue(QStringLiteral("Terminal")); }
bool MDesktopEntry::dbusActivatable() const { return booleanValue(QStringLiteral("DBusActivatable")); }

QString MDesktopEntry::environmentLocale()
{
    // The first non-empty variable wins; for LANG=de_DE.UTF-8@euro the result is de_DE@euro.
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        QString locale = QString::fromLocal8Bit(qgetenv(variable));
        if (locale.isEmpty())
            continue;
        // "lang_COUNTRY.ENCODING@MODIFIER": the encoding plays no part in matching.
        const int dot = locale.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            const int at = locale.indexOf(QLatin1Char('@'), dot);
            locale = locale.left(dot) + (at >= 0 ? locale.mid(at) : QString());
        }
        // C and POSIX give an empty locale, which leaves only the unlocalised key.
        return (locale == QLatin1String("C") || locale == QLatin1String("POSIX")) ? QString() : locale;
    }
    return QString();
}

QStringList MDesktopEntry::localeFallbacks(const QString &key, const QString &locale)
{
    QString language = locale;
    QString modifier;
    QString country;
    const int at = language.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = language.mid(at + 1);
        language.truncate(at);
    }
    const int underscore = language.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        country = language.mid(underscore + 1);
        language.truncate(underscore);
    }

    QStringList locales;
    // An empty language, as for an empty locale or one starting with an underscore, yields only
    // the plain key.
    if (!language.isEmpty()) {
        // Order is most to least specific: for key Name and sr_RS@latin the keys are
        // Name[sr_RS@latin], Name[sr_RS], Name[sr@latin], Name[sr] and then Name.
        if (!country.isEmpty() && !modifier.isEmpty())
            locales << language + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
        if (!country.isEmpty())
            locales << language + QLatin1Char('_') + country;
        if (!modifier.isEmpty())
            locales << language + QLatin1Char('@') + modifier;
        locales << language;
    }

    QStringList keys;
    for (const QString &candidate : qAsConst(locales))
        keys << key + QLatin1Char('[') + candidate + QLatin1Char(']');
    keys << key;
    return keys;
}
