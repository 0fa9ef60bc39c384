#pragma once

#include <QString>

// The password of the run never leaves the program in what it prints: a service that echoes
// the request would otherwise hand it to the terminal, a log or a build step's output.
// Every value the program prints (a reply, an error, a name, a request's address) has each
// form of the password (as typed, and percent-encoded from its Windows-1252 or UTF-8 bytes,
// "+" or "%20" for a blank, either case of hex digit) replaced by kMask. Values, not finished
// lines: a password such as "true" or "e" must not break a JSON line or the program's words.
inline const QString kMask = QStringLiteral("***");

// Adds `secret` to what is masked; call it before any thread prints.
void maskInOutput(const QString& secret);

// `text` with every masked form replaced.
QString masked(QString text);

// The length of the longest masked form (0 with none).
qsizetype longestMaskedForm();
