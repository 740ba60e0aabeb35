/*
 * Parses INI-style layout descriptions into named groups of key and value pairs. read rejects
 * files over MaximumFileSize and hands the bytes to parse, which decodes them as UTF-8, skips
 * blank and comment lines, merges repeated headers into one group and lets a later key override an
 * earlier one. A malformed line drops the whole file, and the result is sorted by group name.
 */
#include "layoutfilereader.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>

namespace {

// Strips one pair of surrounding double quotes, so "a b" becomes a b; a lone quote character is
// kept.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString LayoutFileReader::Group::value(const QString &key, const QString &defaultValue) const
{
    // Linear scan; parse keeps each key only once per group, so the first match is the only one.
    for (const auto &entry : entries) {
        if (entry.first == key)
            return entry.second;
    }
    return defaultValue;
}

QList<LayoutFileReader::Group> LayoutFileReader::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Checked before reading, so an oversized file is rejected rather than cut short.
    if (file.size() > MaximumFileSize)
        return {};
    return parse(file.read(MaximumFileSize));
}

QList<LayoutFileReader::Group> LayoutFileReader::parse(const QByteArray &contents)
{
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(contents);
    QList<Group> groups;
    int current = -1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header needs at least one character between the brackets; [] or an unclosed [
            // fails the whole file.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                return {};
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = -1;
            for (int i = 0; i < groups.size(); ++i) {
                if (groups.at(i).name == name)
                    current = i;
            }
            if (current < 0) {
                groups.append(Group{name, {}});
                current = groups.size() - 1;
            }
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // A line with no = or one that starts with = fails the whole file, even before any group
        // header.
        if (equals <= 0)
            return {};
        // Keys before the first group belong to no layout.
        if (current < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unquoted(line.mid(equals + 1).trimmed());
        auto &entries = groups[current].entries;
        bool replaced = false;
        for (auto &entry : entries) {
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            entries.append({key, value});
    }
    // In the order QSettings lists a file's groups (sorted by name), so that the first run stores
    // the enabled layouts in the order a device's own settings expect.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group &a, const Group &b) { return a.name < b.name; });
    return groups;
}
