#pragma once

#include <QStringList>

// What the system lets a test do to make a file operation fail, where the two differ.

// A folder without write permission keeps this process from making files in it: not for the
// superuser, and not on Windows, where a folder's read-only flag doesn't stop new files.
bool readOnlyFoldersStopWrites();

// A write past a per-process file size limit fails (POSIX's RLIMIT_FSIZE; Windows has none).
bool hasFileSizeLimit();

// A file another program holds open can't be replaced by a rename (Windows, when it was
// opened without FILE_SHARE_DELETE, as QFile does there).
bool openFilesBlockReplace();

// QFile::link makes a symbolic link (on Windows it makes a shortcut file instead).
bool makesSymbolicLinks();

// Two names that differ only in letter case are two files; a "\" may be part of a name.
bool namesAsLinuxHasThem();

// Whether one folder here can hold all of `names` as separate files.
bool folderCanHold(const QStringList& names);

// The desktop's opener is a program found through PATH (xdg-open), which a test may replace.
bool desktopOpenerOnPath();

// Text is drawn here with the same rasterizer and fonts as in the Linux build, which drew the
// stored art (Windows draws it with its own).
bool drawsTextAsTheLinuxBuild();

// A watched folder that is removed is seen going as a whole (inotify); Windows' change
// notifications report its files deleted one by one first.
bool watchSeesFolderRemoval();

// What a peer sent before it reset the connection can still be read (Linux); Windows drops it.
bool keepsWhatCameBeforeAReset();

// The system's reason, as the program words it, when a file can't replace a folder of its
// name: Linux says what is in the way, Windows only that access was denied.
QString folderInTheWayReason();
