/*
 * Turns a Failure into the exit code and text that a command stops with, adding the place and the
 * reason where they are known.
 */
#include "cli/Unreachable.h"

#include "cli/Console.h"
#include "core/Failure.h"
#include "net/ServiceAddress.h"
#include "transfer/FileFailure.h"

QString unreachableText(const QString& text, const QString& why) {
    const QString where = shown(SiteRoot());
    // `text` goes in as given, so stopFor() passes it through shown() first, while `why` gets that
    // here. The single arg() call fills all places at once, so a "%2" inside a text stays as it
    // is.
    return why.isEmpty() ? QStringLiteral("%1 (%2)").arg(text, where)
                         : QStringLiteral("%1 (%2: %3)").arg(text, where, shown(why));
}

CommandStop stopFor(const Failure& failure) {
    if (const auto* file = dynamic_cast<const FileFailure*>(&failure)) {
        return {kUnreachable,
                (file->way() == FileFailure::Way::Send
                     ? QStringLiteral("%1: não foi possível enviar para %2: %3")
                     : QStringLiteral("%1: não foi possível baixar de %2: %3"))
                    .arg(shown(file->file()), shown(file->where()), shown(file->why()))};
    }
    const QString text = shown(failure.text());
    return {kUnreachable,
            failure.reason().isEmpty() ? text : unreachableText(text, failure.reason())};
}
