#pragma once

#include <QString>
#include <QStringList>

class FormPort;
struct SharedState;

// The plain files in a folder whose names match a wildcard pattern ("/dir/*.scp"): no
// folders, no hidden files, no symbolic links; the extension is matched ignoring letter
// case. Unsorted, in the order the folder lists them. A missing folder gives an empty list,
// and so does a pattern without a folder, so the working folder is never listed by accident.
QStringList ListFiles(const QString& pattern);

// The definitions file of the adventure `advName` in `advDir` (ending in "/"): the file
// named advName + ".ini" if there is one, else one whose name differs only in letter case
// (folders made on Windows), else the path advDir + advName + ".ini" that a download creates.
// The upload reads and the download replaces the file this names.
QString definitionsPath(const QString& advDir, const QString& advName);

// Choosing, checking and counting the local adventure folder, and starting its game.
class LocalAdventure {
  public:
    LocalAdventure(FormPort& form, SharedState& state) : form_(form), state_(state) {}

    // `item` is the text of the item the user selected in the folder list.
    void AdventsClick(const QString& item);
    void btIntClick();
    void btEx1Click();

  private:
    FormPort& form_;
    SharedState& state_;
};
