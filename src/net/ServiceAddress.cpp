/*
 * Holds the site root used for the whole process and builds service addresses on it.
 * chooseSiteRoot only picks and checks a value; it takes effect once passed to setSiteRoot, which
 * checks nothing itself. Addresses built before that call use the default root.
 */
#include "net/ServiceAddress.h"

namespace {

// A local static is built on first use, so callers don't depend on the order in which globals are
// initialized.
QString& siteRootValue() {
    static QString value = QString::fromLatin1(kDefaultSiteRoot);
    return value;
}

bool isSiteRoot(const QString& value) {
    static const QString scheme = QStringLiteral("http://");
    return value.startsWith(scheme) && value.size() > scheme.size() + 1 &&
           value.endsWith(QLatin1Char('/')) && value.at(scheme.size()) != QLatin1Char('/');
}

}  // namespace

void setSiteRoot(const QString& siteRoot) {
    siteRootValue() = siteRoot;
}

const QString& SiteRoot() {
    return siteRootValue();
}

QString ServiceRoot() {
    return SiteRoot() + QLatin1String(kServiceFolder);
}

// Scanning starts at 1 to skip the program name, and goes to the end, so the last --site-root
// given wins.
SiteRootChoice chooseSiteRoot(const QStringList& arguments,
                              const std::optional<QString>& environment) {
    std::optional<QString> chosen;
    QString source;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--site-root")) {
            if (i + 1 >= arguments.size()) {
                return {{}, QStringLiteral("--site-root precisa de um endereço http://.../")};
            }
            chosen = arguments.at(++i);
            source = QStringLiteral("--site-root");
        } else if (arg.startsWith(QLatin1String("--site-root="))) {
            // sizeof counts the literal's closing NUL, hence the 1 taken off: 13 - 1 skips the 12
            // characters of the option.
            chosen = arg.mid(int(sizeof("--site-root=")) - 1);
            source = QStringLiteral("--site-root");
        }
    }
    // A variable that is set but empty still counts as chosen and ends in the error below, not in
    // the default.
    if (!chosen && environment) {
        chosen = *environment;
        source = QStringLiteral("TREVANDA_SITE_ROOT");
    }
    if (!chosen) {
        return {QString::fromLatin1(kDefaultSiteRoot), {}};
    }
    if (!isSiteRoot(*chosen)) {
        return {{},
                QStringLiteral("%1: \"%2\" não é um endereço http:// terminado em \"/\"")
                    .arg(source, *chosen)};
    }
    return {*chosen, {}};
}

QString nameForWire(const QString& name) {
    QString wire = name;
    wire.replace(QLatin1Char(' '), QLatin1Char('_'));
    return wire;
}

QString scriptAddress(const QString& script, QueryKeys keys) {
    QString address = ServiceRoot() + script + QLatin1Char('?');
    bool first = true;
    for (const auto& [key, value] : keys) {
        if (!first) {
            address += QLatin1Char('&');
        }
        first = false;
        address += QLatin1String(key) + QLatin1Char('=') + value;
    }
    return address;
}
