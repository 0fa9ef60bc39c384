#pragma once

#include <QByteArray>
#include <optional>

// What a test does to a child process it started, where the systems differ.

// Ctrl-C for the child (SIGINT). False where the system can't send it: Windows sends console
// control events only to processes sharing the test's console, which Wine does not do.
bool interruptChild(qint64 pid);

// The child's command line as the system shows it to every local user; nothing where a test
// can't read it (Windows).
std::optional<QByteArray> commandLineOf(qint64 pid);

// The child's environment as the system shows it to its user; nothing where a test can't
// read it (Windows).
std::optional<QByteArray> environmentOf(qint64 pid);

// The peak resident size of the largest child this process has waited for, in bytes; nothing
// where the system keeps no such figure (Windows).
std::optional<qint64> largestChildPeak();
