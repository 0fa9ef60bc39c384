#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What every command gets from the command line once it was parsed.
struct CommandContext {
    QString velmoraDir;    // ends in "/"
    QString settingsPath;  // the settings file in the Velmora folder
    QString loginOption;   // --login, empty when not given
    bool quiet = false;
    const QCommandLineParser& parser;  // holds the command's own options
    QStringList arguments;             // the positional arguments after the command
};

// Each command returns the exit status; it throws CommandStop to end early.
int runLogin(const CommandContext& context);
int runList(const CommandContext& context);
int runCreate(const CommandContext& context);
int runNewAccount(const CommandContext& context);
int runOpenPage(const CommandContext& context);
int runStatus(const CommandContext& context);
int runUpload(const CommandContext& context);
int runDownload(const CommandContext& context);
int runWatch(const CommandContext& context);
