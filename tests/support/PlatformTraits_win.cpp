/*
 * Gives the Windows answers, all constant; the false from namesAsLinuxHasThem() is what makes
 * folderCanHold() look for backslashes and for names that differ only in case.
 */
#include "support/PlatformTraits.h"

bool readOnlyFoldersStopWrites() {
    return false;
}

bool hasFileSizeLimit() {
    return false;
}

bool openFilesBlockReplace() {
    return true;
}

bool makesSymbolicLinks() {
    return false;
}

bool namesAsLinuxHasThem() {
    return false;
}

bool desktopOpenerOnPath() {
    return false;
}

bool drawsTextAsTheLinuxBuild() {
    return false;
}

bool watchSeesFolderRemoval() {
    return false;
}

bool keepsWhatCameBeforeAReset() {
    return false;
}

QString folderInTheWayReason() {
    return QStringLiteral("permissão negada");
}
