#ifndef DISPLAYTEXT_H
#define DISPLAYTEXT_H

#include <QString>

namespace Quillet {

// Text that another party chose (a device's name, a file name) made fit to show on one line of a
// system dialog: line and paragraph breaks and tabs become spaces, runs of spaces one space;
// control and format characters (bidirectional overrides and isolates among them) and lone
// surrogates are dropped, so the text reads in the order it is stored and cannot imitate the
// dialog's own lines. At most `maximumCharacters` whole characters are kept, the last of them
// an ellipsis when the text was cut.
QString singleLineText(const QString &text, int maximumCharacters = 256);

} // namespace Quillet

#endif
