#pragma once

#include <QString>
#include <QStringList>

#include "core/Ports.h"

struct SharedState;

// The plain files in a folder whose names match a wildcard pattern ("/dir/*.scp"): no
// folders, no hidden files, no symbolic links; the extension is matched ignoring letter
// case. Unsorted, in the order the folder lists them; of names that differ only in letter case
// one is listed (see CaseMatch.h). A missing folder gives an empty list,
// and so does a pattern without a folder, so the working folder is never listed by accident.
QStringList ListFiles(const QString& pattern);

// Choosing, checking and counting the local adventure folder, and starting its game.
class LocalAdventure {
  public:
    LocalAdventure(const Ports& ports, SharedState& state) : ports_(ports), state_(state) {}

    // `item` is a folder name in the program's folder, as the user picked it.
    // True when the folder holds a valid adventure.
    bool chooseFolder(const QString& item);
    void countLocal();
    void startGame();

  private:
    Ports ports_;
    SharedState& state_;
};
