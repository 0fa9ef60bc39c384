#pragma once

#include <QString>

#include "core/Failure.h"
#include "transfer/FileRunner.h"

class HttpFailure;

// A file's request that failed for good and ended the transfer. Its text is the request's own
// (what the window shows); beside it, which file, where the request went and why, for a front
// end that names them.
class FileFailure : public Failure {
  public:
    enum class Way { Send, Fetch };

    // `address` as requested: only the part before its query is kept, as the query carries the
    // password.
    FileFailure(const Failure& failure, QString file, const QString& address, Way way);

    const QString& file() const { return file_; }
    const QString& where() const { return where_; }
    Way way() const { return way_; }
    // The system's reason when it gave one, else the failure's text.
    const QString& why() const { return reason().isEmpty() ? text() : reason(); }

  private:
    QString file_;
    QString where_;
    Way way_;
};

// An error status a file was refused with, in the user's words: "grande demais (HTTP 413)",
// "resposta HTTP 500".
QString refusalText(int status);

// What a request that failed for good stands for under `rules`: an error status the rules let
// be the file's answer gives its refusalText; anything else nothing (the failure ends the
// transfer).
QString refusalOf(const HttpFailure& failure, const FileFailures& rules);
