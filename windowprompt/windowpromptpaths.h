#ifndef WINDOWPROMPTPATHS_H
#define WINDOWPROMPTPATHS_H

#include "quilletpaths.h"

#include <QString>

// The paths of the window prompt program; installed data follows the data directory
// (QUILLET_DATA_DIR at run time).
namespace WindowPromptPaths {

inline QString qmlDirectory() { return Quillet::dataPath(QStringLiteral("quillet-windowprompt/")); }
inline QString translationsDirectory() { return Quillet::translationsDirectory(); }

} // namespace WindowPromptPaths

#endif
