#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

// What a folder listing's wildcard keeps: "*" and "?", letter case ignored; an empty wildcard
// keeps every name. "*.ext", the shape every adventure list uses, is a suffix compared
// ignoring case: a regular expression run on each of thousands of names cost more than the
// listing itself.
class NameWildcard {
  public:
    explicit NameWildcard(const QString& wildcard);
    bool keeps(const QString& name) const;

  private:
    QString suffix_;
    std::optional<QRegularExpression> pattern_;
};
