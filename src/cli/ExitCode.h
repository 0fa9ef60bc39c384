#pragma once

#include <QString>

// The program's exit status, documented in its man page.
enum ExitCode {
    kSuccess = 0,
    kRefused = 1,        // the service refused something; its text went to stderr
    kDiffer = 1,         // status --exit-code: the folder and the service differ
    kUsage = 2,          // wrong usage
    kUnreachable = 3,    // no connection, or a transfer failed
    kInterrupted = 130,  // a transfer ended early by Ctrl-C or SIGTERM, as shells count SIGINT
};

// Ends a command with an exit status and the text that explains it.
struct CommandStop {
    int code;
    QString text;
};
