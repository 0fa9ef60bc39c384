#include "cli/Unreachable.h"

#include "cli/Console.h"
#include "core/Failure.h"
#include "net/ServiceAddress.h"

QString unreachableText(const QString& text, const QString& why) {
    const QString where = shown(SiteRoot());
    return why.isEmpty() ? QStringLiteral("%1 (%2)").arg(text, where)
                         : QStringLiteral("%1 (%2: %3)").arg(text, where, shown(why));
}

CommandStop stopFor(const Failure& failure) {
    const QString text = shown(failure.text());
    return {kUnreachable,
            failure.reason().isEmpty() ? text : unreachableText(text, failure.reason())};
}
