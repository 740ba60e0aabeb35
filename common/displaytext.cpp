/*
 * Cleans text for one-line display in a single pass over its code points. Whitespace and breaks
 * fold into one space between kept characters, and invisible characters are dropped. The result is
 * then cut with an ellipsis when it is too long.
 */
#include "displaytext.h"

#include <QChar>
#include <QVector>

namespace Quillet {

namespace {

bool breaksLine(uint character)
{
    return character == '\n' || character == '\r' || character == '\t' || character == '\v' || character == '\f'
        || character == 0x85 || character == 0x2028 || character == 0x2029;
}

bool isDropped(uint character)
{
    // Joiners stay: they only hold emoji and scripts together.
    if (character == 0x200c || character == 0x200d)
        return false;
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

} // namespace

QString singleLineText(const QString &text, int maximumCharacters)
{
    QVector<uint> kept;
    bool pendingSpace = false;
    // toUcs4() turns a lone surrogate into U+FFFD; it is dropped as a replacement of nothing.
    for (const uint character : text.toUcs4()) {
        if (breaksLine(character) || QChar::isSpace(character)) {
            // A break before any kept character is dropped, and a trailing one adds nothing,
            // because the space is only written just before the next kept character.
            pendingSpace = !kept.isEmpty();
            continue;
        }
        if (isDropped(character) || character == QChar::ReplacementCharacter)
            continue;
        if (pendingSpace)
            kept.append(' ');
        pendingSpace = false;
        kept.append(character);
    }
    if (maximumCharacters > 0 && kept.size() > maximumCharacters) {
        // Example: 300 kept characters with a limit of 256 keep 255, lose any trailing spaces,
        // then gain U+2026, so at most 256 remain.
        kept.resize(maximumCharacters - 1);
        while (!kept.isEmpty() && kept.last() == ' ')
            kept.removeLast();
        kept.append(0x2026);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

} // namespace Quillet
