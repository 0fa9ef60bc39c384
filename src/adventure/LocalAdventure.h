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
