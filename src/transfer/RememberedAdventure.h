#pragma once

#include <QString>
#include <optional>

// The service adventure a local adventure folder was last used with, per service address,
// login and folder (its absolute path), kept beside the push records in `recordsFolder`.
// Nothing when none was kept or what was kept can't be read; remembering is best effort.
std::optional<QString> rememberedAdventure(const QString& recordsFolder, const QString& siteRoot,
                                           const QString& login, const QString& folder);
void rememberAdventure(const QString& recordsFolder, const QString& siteRoot, const QString& login,
                       const QString& folder, const QString& prefix);
