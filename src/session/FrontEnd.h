#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "core/Indicators.h"
#include "transfer/FileRunner.h"
#include "transfer/ItemKind.h"

// The two things a front end gives the session: the inputs it is asked for, and the events it
// hears. The state itself is the session's (SessionState); a front end keeps none of it.

// A value the user gave.
enum class Input {
    Login,
    Password,
    NewAccountLogin,
    NewAccountPassword,
    NewAccountEmail,
    NewAccountName,
    NewAdventureName,
    NewAdventurePrefix,
};

// Read anew for every request, so a value changed while an operation runs is what the next
// request sends.
class FrontEndInputs {
  public:
    virtual ~FrontEndInputs() = default;
    virtual QString input(Input which) const = 0;
    // The catalogue line ("name|prefix") the user picked, as shown; nothing when none.
    virtual std::optional<QString> pickedAdventure() const = 0;
};

// Where an operation leads the user: the login, the account with its adventures, or the two
// sides of a transfer.
enum class View { Login, Account, Transfer };

// The part of the session's state a verb has just written.
enum class StatePart { Account, Catalogue, Local, Server };

// The service's three lists of an adventure.
enum class ServerList { Scripts, Objects, Media };

// One file of a transfer or a comparison as it goes or comes.
struct FileEvent {
    QString file;  // as named in the adventure folder
    ItemKind kind;
    qint64 bytes = 0;  // sent or written; once finished
    // False for a refused upload or a download not written; once finished.
    bool accepted = false;
    QString reply;  // the service's answer to an upload; empty for a download
    // False where the service's answer is never examined (a media file's upload): `accepted`
    // then only says that it was sent.
    bool judged = true;
    // Why a file was not carried when no answer in words says it: the error status it was
    // refused with (refusalText), or why a download could not be fetched or written.
    QString failure{};
};

// What a front end hears, always on the thread that runs the verb. The indicators (status
// line, lamp, gauge, pending events) take effect at once; everything else is ignored unless
// replaced.
class FrontEndEvents : public Indicators {
  public:
    virtual void stateChanged(StatePart part) { Q_UNUSED(part); }
    virtual void showView(View view) { Q_UNUSED(view); }
    // The desktop's "open" for a web address or a program file; its result is ignored.
    virtual void launch(const QString& target, const QString& parameters) {
        Q_UNUSED(target);
        Q_UNUSED(parameters);
    }
    // A transfer stage starts; `text` is the status line it shows.
    virtual void stageStarted(const QString& text) { Q_UNUSED(text); }
    virtual void fileStarted(const FileEvent& file) { Q_UNUSED(file); }
    virtual void fileFinished(const FileEvent& file) { Q_UNUSED(file); }
    // Between a file's start and finish, how many bytes of its body went or came so far;
    // told at most every tenth of a second, and only when it moved.
    virtual void fileProgress(const FileEvent& file, qint64 bytesSoFar) {
        Q_UNUSED(file);
        Q_UNUSED(bytesSoFar);
    }
    // Between a file's start and finish, a request of it failed and goes again.
    virtual void fileRetrying(const FileEvent& file, const RetryNote& note) {
        Q_UNUSED(file);
        Q_UNUSED(note);
    }
    // A list's lines as the service gave them, its first line included.
    virtual void listed(ServerList list, const QStringList& lines) {
        Q_UNUSED(list);
        Q_UNUSED(lines);
    }
};
