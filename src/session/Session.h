#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/StopRequest.h"
#include "net/HttpClient.h"
#include "session/FrontEnd.h"
#include "session/Outcome.h"
#include "session/SessionState.h"
#include "transfer/FileRunner.h"
#include "transfer/FolderComparison.h"
#include "transfer/PushRecord.h"
#include "transfer/TransferStages.h"

class ByteSink;
class FetchAhead;
class FlushBatch;

// How a verb ended, and the status line it left (the text a front end without a status line
// reports).
struct Result {
    Outcome outcome = Outcome::Done;
    QString message;
};

// A service adventure picked: its three lists as the service gave them.
struct Selection : Result {
    QStringList scripts;
    QStringList objects;
    QStringList media;
};

// Every file a transfer carried, as it ended.
struct Transfer : Result {
    QList<FileEvent> files;
};

// The files an upload of only what changed sends, in stage order, and how many it leaves.
struct Changes : Result {
    QStringList files;
    int unchanged = 0;
};

// One file a transfer would carry, without carrying it.
struct PlannedFile {
    ItemKind kind;
    QString file;   // as named in the folder
    qint64 bytes;   // an upload's size; -1 for a download
    bool replaces;  // a download's file replaces one in the folder, letter case ignored
};

// A name that a standard web server may not take intact in a request address.
struct NameWarning {
    QString file;
    QString reason;
};

// The folder and the service adventure side by side.
struct Comparison : Result {
    QList<FileEntry> entries;
    QList<NameWarning> warnings;
};

// One session with the service: the HTTP client, the runner that carries a stage's files,
// and the state every verb writes. The front end gives the inputs and hears the events (see
// FrontEnd.h). A Failure a verb throws ends it; what it wrote before stays, and the front end
// shows the failure's text at its edge.
class Session {
  public:
    Session(FrontEndInputs& inputs, FrontEndEvents& events);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SessionState& state() { return state_; }
    const SessionState& state() const { return state_; }
    HttpClient& http() { return http_; }
    // Files of a stage carried `jobs` at a time (ParallelFiles); 1: one after another.
    void setJobs(int jobs);
    // The service adventure the next selection will pick. With more than one job, its lists
    // are asked for as soon as the log-in is answered, on connections of their own opened
    // while it went, and the selection takes them from there: the account's list and the
    // adventure's three come in one round trip. One job: nothing goes ahead.
    void expectAdventure(const QString& prefix) { expectedPrefix_ = prefix; }
    // What a transfer does with a file whose request failed: the window keeps the default,
    // where any failure ends the transfer.
    void setFileFailures(const FileFailures& rules);
    // Ends the transfer under way, and any later one, early: no further file starts, a file
    // being downloaded stops where it is and its partial file goes, a file being uploaded is
    // sent whole while its bytes flow, but its answer is not waited for past a short grace
    // (HttpPace). The transfer then throws TransferStopped. From any thread, and from a signal
    // handler. The window never asks.
    void requestStop() noexcept;
    // The same, and a file being uploaded stops where it is too.
    void requestStopNow() noexcept;
    // Where the push records are kept (recordsFolder() for a user's); empty, the default:
    // none is kept.
    void setRecordFolder(const QString& folder) { recordFolder_ = folder; }
    const QString& recordFolder() const { return recordFolder_; }
    // The push record's key for the two sides chosen now.
    PushKey pushKey() const;

    // The account.
    Result logIn();
    Result refreshAdventures();
    // The account and its adventures once logged in, else the login.
    Result openAccount();
    // Done once the service answered; its text is for the user and never examined.
    Result createAccount();
    Result createAdventure();
    Result openGamePage();
    Result openVipPage();

    // The local folder. `item` is a folder name in the program's folder, as the user picked
    // it; NotAsked when it holds no valid adventure.
    Result chooseFolder(const QString& item);
    Result countLocal();
    Result startGame();

    // The service side: the line the front end says was picked, a row of the catalogue, or
    // the first row with this prefix (NotAsked when there is none). Unreachable when the file
    // list could not be fetched.
    Selection selectServerAdventure();
    Selection selectServerAdventure(qsizetype row);
    Selection selectServerAdventure(const QString& prefix);

    // Which files of the folder an upload sends; empty: all.
    using FileChoice = std::function<bool(const QString& file)>;
    Transfer upload(const FileChoice& wanted = {});
    Transfer download();
    // What upload and download would carry, in order; the download's lists are fetched.
    QList<PlannedFile> uploadPlan(const FileChoice& wanted = {}) const;
    QList<PlannedFile> downloadPlan();
    // The folder's files whose bytes differ from the push record, and those the service's
    // lists of the last selection lack; NotAsked when a side is not chosen. A file whose size
    // and time match the record is taken as it is, unless `readEvery`: then every file is
    // read and hashed, which sees an edit that was given back its old time.
    Changes changedFiles(bool readEvery = false);
    // The lists of the last selection beside the folder; with `content`, each file on both
    // sides also fetched and compared (texts as the upload sends them, media byte for byte).
    Comparison compare(bool content);

  private:
    // The address of a script about the chosen service adventure, with the values read now.
    QString adventureAddress(const char* script, const char* itemKey = nullptr,
                             const QString& item = {}) const;
    QString adventureAddressFor(const QString& prefix, const char* script) const;
    QString mediaAddress(const QString& name) const;
    Result done(Outcome outcome = Outcome::Done);
    void setStatus(const QString& text);
    void showStatusNow(const QString& text);
    void setAccount(AccountField field, const QString& value);
    Selection selectLine(const QString& line);
    bool bothSidesChosen();
    FileRunner& runner() { return *runner_; }
    QStringList serverNames(const DownloadStage& stage);
    std::unique_ptr<FileStep> sendText(const UploadStage& stage, const QString& file,
                                       Transfer& result);
    std::unique_ptr<FileStep> sendMedia(const QString& file, Transfer& result);
    std::unique_ptr<FileStep> receiveText(ItemKind kind, const QString& file, const QString& path,
                                          const QString& address, FlushBatch& written,
                                          Transfer& result);
    std::unique_ptr<FileStep> receiveMedia(const QString& name, const QString& path,
                                           FlushBatch& written, Transfer& result);
    std::optional<bool> differs(const FileEntry& entry);
    // The record of the two sides chosen now; none when no folder is kept or a side is not
    // chosen.
    std::unique_ptr<PushRecord> openRecord() const;

    FrontEndInputs& inputs_;
    FrontEndEvents& events_;
    HttpClient http_;
    int jobs_ = 1;
    QString expectedPrefix_;
    std::unique_ptr<FetchAhead> ahead_;  // the expected adventure's lists, on their way
    StopRequest stop_;
    std::unique_ptr<FileRunner> runner_;
    FileFailures failures_;
    SessionState state_;
    QString status_;  // the status line as the last verb left it
    QString recordFolder_;
};
