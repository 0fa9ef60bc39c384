/*
 * Gives the POSIX answers as constants, except for read-only folders: there the effective user id
 * decides, since permission bits don't hold back the superuser, whose id is 0.
 */
#include <unistd.h>

#include "support/PlatformTraits.h"

bool readOnlyFoldersStopWrites() {
    return ::geteuid() != 0;
}

bool hasFileSizeLimit() {
    return true;
}

bool openFilesBlockReplace() {
    return false;
}

bool makesSymbolicLinks() {
    return true;
}

bool namesAsLinuxHasThem() {
    return true;
}

bool desktopOpenerOnPath() {
    return true;
}

bool drawsTextAsTheLinuxBuild() {
    return true;
}

bool watchSeesFolderRemoval() {
    return true;
}

bool keepsWhatCameBeforeAReset() {
    return true;
}

QString folderInTheWayReason() {
    return QStringLiteral("há uma pasta com esse nome");
}
