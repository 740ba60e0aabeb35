/*
 * Builds data paths under QUILLET_DATA_DIR when it is set and non-empty, else under the directory
 * compiled in as QUILLET_INSTALL_DATA_DIR.
 */
#include "quilletpaths.h"

#include <QtGlobal>

namespace Quillet {

QString dataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLET_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(QUILLET_INSTALL_DATA_DIR) : fromEnvironment;
}

QString dataPath(const QString &relative)
{
    return dataDirectory() + QLatin1Char('/') + relative;
}

QString translationsDirectory()
{
    return dataPath(QStringLiteral("translations"));
}

} // namespace Quillet
