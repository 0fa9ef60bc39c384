#pragma once

#include <QString>
#include <QStringList>

// How a service adventure line splits: the name before the first "|", the prefix after it,
// each trimmed of characters up to code 32. Without a bar the name is empty and the prefix is
// the whole trimmed line.
struct AdventureLine {
    QString name;
    QString prefix;
};
AdventureLine splitAdventureLine(const QString& line);

// Items named by a list reply: its lines after the status line. An empty reply names none.
int listedItems(const QStringList& lines);

// Pictures and sounds in a file list reply: each media mark found anywhere in a line after
// the status line counts once, with exact case.
struct MediaCounts {
    int pictures = 0;
    int sounds = 0;
};
MediaCounts countMedia(const QStringList& lines);

// Whether a listed name makes a plain file name: none of "\", "/" and ":", which could lead
// outside the adventure folder, no control characters (terminal escapes among them), and no
// leading dot, which would make a file the folder's listings never show.
bool isPlainFileName(const QString& name);
// Whether a file name ends in one of the six media extensions, in any letter case.
bool hasMediaExtension(const QString& name);
