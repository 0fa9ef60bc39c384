/*
 * Decides once, in the constructor, between a suffix test and a regular expression; keeps() then
 * uses whichever was set.
 */
#include "core/NameWildcard.h"

#include <algorithm>

NameWildcard::NameWildcard(const QString& wildcard) {
    const QString rest = wildcard.mid(2);
    // "*.txt" leaves the suffix ".txt". "*.", "*.t?t" and "a*.txt" go to the regular expression.
    const bool suffixOnly = wildcard.startsWith(QLatin1String("*.")) && !rest.isEmpty() &&
                            std::none_of(rest.begin(), rest.end(), [](QChar c) {
                                return c == u'*' || c == u'?' || c == u'[' || c == u'\\';
                            });
    if (suffixOnly) {
        suffix_ = wildcard.mid(1);
    } else if (!wildcard.isEmpty()) {
        pattern_ = QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive);
    }
}

bool NameWildcard::keeps(const QString& name) const {
    if (!suffix_.isEmpty()) {
        return name.endsWith(suffix_, Qt::CaseInsensitive);
    }
    // Neither member set means an empty wildcard, which keeps every name.
    return !pattern_ || pattern_->match(name).hasMatch();
}
