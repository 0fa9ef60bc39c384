/*
 * Turns each transfer event into one JSON object and writes it to stdout as a single line. The
 * methods gather their fields in a QJsonObject and hand it to printEvent(), which adds the event's
 * name and is the one place that writes. No state is kept between calls, so the order of the lines
 * is the order in which the caller reports. File names, stage texts, replies, failures and errors
 * pass through masked() before they enter an object, because the finished text is not masked
 * again.
 */
#include "cli/JsonReport.h"

#include "cli/Console.h"
#include "cli/JsonText.h"
#include "cli/OutputMask.h"
#include "core/TextLines.h"
#include "session/Session.h"

namespace {

// Takes the fields by value, so adding "event" leaves the caller's object alone. QJsonObject sorts
// its keys, so "event" need not come first in the line and a script must look it up by name.
void printEvent(const char* event, QJsonObject fields) {
    fields.insert(QStringLiteral("event"), QLatin1String(event));
    // Compact output holds no raw line break, since one inside a string is escaped: the "\n" added
    // here is what separates events.
    writeRaw(stdout, jsonText(fields, QJsonDocument::Compact) + QLatin1Char('\n'));
}

// The part the started, progress, retry and finished events share, so a script can match them by
// "file" and "kind".
QJsonObject fileFields(const FileEvent& file) {
    return {{QStringLiteral("file"), masked(file.file)},
            {QStringLiteral("kind"), QLatin1String(jsonKind(file.kind))}};
}

}  // namespace

const char* jsonKind(ItemKind kind) {
    // No default case, so a compiler can warn when a new kind is missing here. Media leaves the
    // switch and shares the final return, which also gives a value outside the enum a name.
    switch (kind) {
        case ItemKind::Script:
            return "script";
        case ItemKind::Object:
            return "object";
        case ItemKind::Definitions:
            return "definitions";
        case ItemKind::Media:
            break;
    }
    return "media";
}

void JsonReport::begin(int files, qint64 bytes) {
    QJsonObject fields{{QStringLiteral("files"), files}};
    // A negative total means the size is not known: the key is left out rather than printed as -1,
    // while 0 is printed.
    if (bytes >= 0) {
        fields.insert(QStringLiteral("bytes"), bytes);
    }
    printEvent("begin", fields);
}

void JsonReport::stage(const QString& text) {
    if (!text.isEmpty()) {
        printEvent("stage", {{QStringLiteral("text"), masked(text)}});
    }
}

void JsonReport::fileStarted(const FileEvent& file) {
    printEvent("started", fileFields(file));
}

void JsonReport::fileProgress(const FileEvent& file, qint64 bytesSoFar) {
    QJsonObject fields = fileFields(file);
    // Here "bytes" is the count so far; in the finished event the same key holds file.bytes.
    fields.insert(QStringLiteral("bytes"), bytesSoFar);
    printEvent("progress", fields);
}

void JsonReport::fileFinished(const FileEvent& file) {
    QJsonObject fields = fileFields(file);
    fields.insert(QStringLiteral("bytes"), file.bytes);
    // A media file's answer is never judged: no claim that the service took it.
    if (file.judged) {
        fields.insert(QStringLiteral("accepted"), file.accepted);
    }
    if (!file.reply.isEmpty()) {
        // Masking comes last, on the text as it will be printed, so a password form that appears
        // only after trimControl() is still replaced.
        fields.insert(QStringLiteral("reply"), masked(trimControl(file.reply)));
    }
    if (!file.failure.isEmpty()) {
        fields.insert(QStringLiteral("failure"), masked(file.failure));
    }
    printEvent("finished", fields);
}

void JsonReport::fileRetrying(const FileEvent& file, const RetryNote& note) {
    QJsonObject fields = fileFields(file);
    fields.insert(QStringLiteral("try"), note.attempt);
    fields.insert(QStringLiteral("tries"), note.attempts);
    fields.insert(QStringLiteral("reason"), masked(note.reason));
    printEvent("retry", fields);
}

void JsonReport::planned(const PlannedFile& file) {
    QJsonObject fields{{QStringLiteral("file"), masked(file.file)},
                       {QStringLiteral("kind"), QLatin1String(jsonKind(file.kind))}};
    // A planned line has either "bytes" or "replaces", never both: a negative size selects
    // "replaces".
    if (file.bytes >= 0) {
        fields.insert(QStringLiteral("bytes"), file.bytes);
    } else {
        fields.insert(QStringLiteral("replaces"), file.replaces);
    }
    printEvent("planned", fields);
}

void JsonReport::endOf(int exitCode, const QString& error) {
    QJsonObject fields{{QStringLiteral("exit"), exitCode}};
    if (!error.isEmpty()) {
        fields.insert(QStringLiteral("error"), masked(error));
    }
    printEvent("end", fields);
}

void JsonReport::unchanged(int files) {
    printEvent("unchanged", {{QStringLiteral("files"), files}});
}

void JsonReport::deleted(const QString& file) {
    printEvent("deleted", {{QStringLiteral("file"), masked(file)}});
}
