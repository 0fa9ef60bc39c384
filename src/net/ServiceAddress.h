#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>

// SiteRoot comes from --site-root URL, else TREVANDA_SITE_ROOT, else the local stand-in.
inline constexpr const char* kDefaultSiteRoot = "http://127.0.0.1:8080/";
inline constexpr const char* kServiceFolder = "velmora/zanpo/";

void setSiteRoot(const QString& siteRoot);
const QString& SiteRoot();
QString ServiceRoot();  // SiteRoot + "velmora/zanpo/"

// Picks SiteRoot from the command line and the environment. Returns an error text when the
// chosen value is not an http:// address ending in "/".
struct SiteRootChoice {
    QString siteRoot;
    QString error;  // empty when fine
};
SiteRootChoice chooseSiteRoot(const QStringList& arguments,
                              const std::optional<QString>& environment);

// A person's or an adventure's name as sent: every blank made "_".
QString nameForWire(const QString& name);

// ServiceRoot + script + "?" + key=value pairs joined by "&", in the given order; values go
// in exactly as held.
using QueryKeys = std::initializer_list<std::pair<const char*, QString>>;
QString scriptAddress(const QString& script, QueryKeys keys);
