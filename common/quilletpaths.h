#ifndef QUILLETPATHS_H
#define QUILLETPATHS_H

#include <QString>

namespace Quillet {

// The directory installed data lives below ("/usr/share" for a /usr install). The environment
// variable QUILLET_DATA_DIR, when set, replaces it, so a build tree runs without installing.
QString dataDirectory();

// "<data directory>/<relative>".
QString dataPath(const QString &relative);

// Where translation catalogues live: "<data directory>/translations".
QString translationsDirectory();

} // namespace Quillet

#endif
