#ifndef MDESKTOPENTRY_H
#define MDESKTOPENTRY_H

#include <QHash>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

class MDesktopEntryData;

// A desktop entry file as the Desktop Entry Specification defines it: groups of key=value
// lines, localised keys ("Name[de_DE]"), escapes, ";"-separated lists and booleans.
// isValid() is false for a missing, unreadable or malformed file, and for one whose first group
// is not "Desktop Entry" or that lacks the required Type and Name keys.
class MDesktopEntry
{
public:
    explicit MDesktopEntry(const QString &fileName);
    MDesktopEntry(const MDesktopEntry &other);
    MDesktopEntry &operator=(const MDesktopEntry &other);
    ~MDesktopEntry();

    static const QString MainGroup; // "Desktop Entry"

    QString fileName() const;
    bool isValid() const;

    bool contains(const QString &group, const QString &key) const;
    bool contains(const QString &key) const; // in the "Desktop Entry" group

    // The raw string with escapes resolved; empty when absent.
    QString value(const QString &group, const QString &key) const;
    QString value(const QString &key) const;
    // The value for the best match of the locale ("lang_COUNTRY@MODIFIER" form; the messages
    // locale of the environment when empty), falling back to the unlocalised key.
    QString localizedValue(const QString &key, const QString &locale = QString()) const;
    QStringList stringListValue(const QString &key) const;
    QStringList localizedStringListValue(const QString &key, const QString &locale = QString()) const;
    // "true" is true; anything else, including absence, is false.
    bool booleanValue(const QString &key) const;

    QString type() const;
    QString name() const;      // localised
    QString genericName() const;
    QString comment() const;
    QString icon() const;
    QString exec() const;
    QString tryExec() const;
    QString path() const;
    QStringList mimeType() const;
    QStringList categories() const;
    bool noDisplay() const;
    bool hidden() const;
    bool terminal() const;
    bool dbusActivatable() const;

    // The messages locale of the environment (LC_ALL, LC_MESSAGES, LANG), without encoding.
    static QString environmentLocale();
    // The keys tried for a localised value, best first, ending with the plain key.
    static QStringList localeFallbacks(const QString &key, const QString &locale);

private:
    QSharedDataPointer<MDesktopEntryData> d;
};

#endif
