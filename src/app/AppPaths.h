#pragma once

#include <QString>

// The program's folder: everything up to and including the last path separator.
QString appDirOf(const QString& programPath);

// The program file's name without its extension when it ends in a dot and three letters
// ("integrador.bin" and "Integrador.exe" give "integrador" and "Integrador"), else the whole
// name ("integrador" stays "integrador").
QString appNameOf(const QString& programPath);

// An earlier version always dropped the name's last four characters, so an installed
// `integrador` kept its settings in "integr.ini". When the file the program now reads is
// missing and that one is there, it is copied over once; the next save writes the new file
// and the earlier one is left as it was. Returns why it could not be copied, else nothing.
QString adoptEarlierSettings(const QString& programPath);
