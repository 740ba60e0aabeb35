#include "korvocountry.h"

#include <QTextBoundaryFinder>

KorvoCountry::KorvoCountry(const QByteArray &code, const QString &name)
    : m_code(code)
    , m_name(name)
{
    if (QString::fromLatin1(name.toLatin1()) != name)
        return;

    // Words run from a boundary that starts one to the next boundary that ends one; blanks and
    // punctuation between them belong to no word.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, name);
    int wordStart = -1;
    for (int position = finder.position(); position != -1; position = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if (wordStart >= 0 && reasons.testFlag(QTextBoundaryFinder::EndOfItem)) {
            m_nameParts.append(name.mid(wordStart, position - wordStart));
            m_wordStarts.append(wordStart);
            wordStart = -1;
        }
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem))
            wordStart = position;
    }
}

bool KorvoCountry::hasWordStartingWith(const QString &text) const
{
    const QStringView name(m_name);
    for (int wordStart : m_wordStarts) {
        if (name.mid(wordStart).startsWith(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
