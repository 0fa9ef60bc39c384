#pragma once

#include <QString>

// What the folder, selection and transfer operations read and write: the two sides of a
// transfer and their counts. Values are written the moment they are known.

enum class FileKind { Scripts, Objects, Pictures, Sounds };

// A chosen name that is empty or still shows the initial "..." means nothing is chosen.
inline bool nothingSelected(const QString& chosen) {
    return chosen.isEmpty() || chosen == QLatin1String("...");
}

// The local adventure folder the user chose, and what counting it found.
class LocalSelection {
  public:
    virtual ~LocalSelection() = default;
    virtual QString localAdventure() const = 0;
    virtual void setLocalAdventure(const QString& name) = 0;
    virtual void setLocalCount(FileKind kind, int count) = 0;
    // Whether counting the chosen folder is offered (only for a valid folder).
    virtual void offerCounting(bool offered) = 0;
};

// The service adventure the user chose, and what its lists hold. The prefix is read anew by
// every transfer request.
class ServerSelection {
  public:
    virtual ~ServerSelection() = default;
    virtual void setServerAdventureName(const QString& name) = 0;
    virtual QString serverPrefix() const = 0;
    virtual void setServerPrefix(const QString& prefix) = 0;
    virtual void setServerCount(FileKind kind, int count) = 0;
};
