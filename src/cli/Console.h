#pragma once

#include <QString>
#include <cstdio>

// The program's two output streams. Texts go out in the terminal's own encoding; into a file or
// a pipe they go as UTF-8. The password is masked in the values put into a line (shown(),
// cli/OutputMask.h), never in the finished line, where it could match the line's own words.
void printOut(const QString& line);  // a line on stdout
void printErr(const QString& line);  // a line on stderr
void writeRaw(std::FILE* stream, const QString& text);

// A text from outside (a service reply, a listed name, an error) made safe to print: the
// password masked, control characters become blanks, so no escape sequence reaches the
// terminal, and a long text is cut at `limit` characters.
QString shown(const QString& text, qsizetype limit = 500);

// Whether the stream is a terminal, where progress is redrawn in place with "\r" and the
// escape sequence that clears the line.
bool isTerminal(std::FILE* stream);

// The width in columns of the terminal the stream goes to, asked anew each time so a resized
// window is followed; 0 when it is no terminal or does not tell.
int terminalColumns(std::FILE* stream);

// The columns a character takes on the terminal: two when wide, none when combining; one when
// the terminal's rules can't say.
int columnsOfCharacter(char32_t code);
