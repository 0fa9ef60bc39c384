#pragma once

#include <QString>
#include <QStringList>

// How this platform names, installs and starts the window's program.

// The program file's name, as a copy placed in a Velmora folder has it: "integrador.bin";
// on Windows "Integrador.exe". Its settings file is named after it.
QString programFileName();

// The file the installer leaves beside the program it installed; empty where none is left
// (on Linux the install folder is known when the program is built).
QString installMarkName();

// The command line, program name first, as the user typed it: on Windows from the wide
// command line, since `argv` holds only what the ANSI code page can.
QStringList programArguments(int argc, char* argv[]);
