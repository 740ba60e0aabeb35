#ifndef SETTINGSPATHS_H
#define SETTINGSPATHS_H

#include "quilletpaths.h"

#include <QString>

// The files the settings plug-in reads. Tests hand the registry directories of their own.
namespace SettingsPaths {

// Where packages install their settings entry files: "<data directory>/korvo-settings/entries".
inline QString entriesDirectory()
{
    return Quillet::dataPath(QStringLiteral("korvo-settings/entries"));
}

// Where the catalogues that entry files name are looked up: "<data directory>/translations".
inline QString translationsDirectory()
{
    return Quillet::translationsDirectory();
}

// The configuration key of the entry paths that the system masks.
constexpr char MaskedSettingsKey[] = "/apps/korvo-settings/maskedSettings";
// The default configuration key of the favourite entry paths.
constexpr char FavoritesKey[] = "/apps/korvo-settings/favorites";

} // namespace SettingsPaths

#endif
