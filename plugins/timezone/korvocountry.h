#ifndef KORVOCOUNTRY_H
#define KORVOCOUNTRY_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A country code with its localised name, split into words for searching. A copyable value;
// two countries are equal when their codes are.
class KorvoCountry
{
public:
    KorvoCountry() = default;
    KorvoCountry(const QByteArray &code, const QString &name);

    const QByteArray &code() const { return m_code; }
    const QString &name() const { return m_name; }
    // The words of the name ("Guinea-Bissau" has "Guinea" and "Bissau"); none for a name that
    // cannot be written in Latin-1, such as one in a non-Latin script.
    const QStringList &nameParts() const { return m_nameParts; }

    // Whether the name, read from the start of one of its words, begins with `text`, ignoring
    // case: "kin" and "united k" find "United Kingdom", "kin" does not find "Burkina Faso".
    bool hasWordStartingWith(const QString &text) const;

    bool operator==(const KorvoCountry &other) const { return m_code == other.m_code; }
    bool operator!=(const KorvoCountry &other) const { return !(*this == other); }

private:
    QByteArray m_code;
    QString m_name;
    QStringList m_nameParts;
    QVector<int> m_wordStarts;
};

#endif
