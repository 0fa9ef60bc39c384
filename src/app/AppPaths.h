#pragma once

#include <QString>

// The program's folder: everything up to and including the last path separator.
QString appDirOf(const QString& programPath);

// The program file's name without its last four characters ("integrador.bin" gives
// "integrador"); empty for a name of four characters or fewer.
QString appNameOf(const QString& programPath);
