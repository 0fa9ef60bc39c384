#pragma once

#include <QString>
#include <cstdio>

// The program's two output streams. Texts go out in the terminal's own encoding, with the
// password masked (cli/OutputMask.h).
void printOut(const QString& line);  // a line on stdout
void printErr(const QString& line);  // a line on stderr
void writeRaw(std::FILE* stream, const QString& text);

// A text from outside (a service reply, a listed name) made safe to print: control
// characters become blanks, so no escape sequence reaches the terminal, and a long text is
// cut at `limit` characters.
QString shown(const QString& text, qsizetype limit = 500);

// Whether the stream is a terminal, where progress is redrawn in place.
bool isTerminal(std::FILE* stream);
