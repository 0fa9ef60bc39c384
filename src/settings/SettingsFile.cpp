#include "settings/SettingsFile.h"

#include <QFileInfo>

#include "common/Win1252.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/TextLines.h"

namespace {

constexpr qsizetype createdLines = 10;
constexpr qsizetype loginLine = 2;
constexpr qsizetype passwordLine = 3;
constexpr qsizetype rememberLine = 4;

QByteArray encodeLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toWin1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

// A break inside a value would move every later line.
QString oneLine(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

}  // namespace

const QString& SettingsFile::lineAt(qsizetype index) const {
    if (index >= settings_.size()) {
        throw Failure(
            QStringLiteral("O arquivo de configurações \"%1\" está incompleto: falta a linha %2.")
                .arg(path_)
                .arg(index + 1));
    }
    return settings_.at(index);
}

void SettingsFile::startStep(LoginFields& fields) {
    settings_.clear();
    loaded_ = false;
    storedPassword_.reset();
    if (!QFileInfo::exists(path_)) {
        settings_ = QStringList(createdLines, QString());
        writeFileAtomically(path_, encodeLines(settings_));
    }
    readFields(fields);
}

bool SettingsFile::readOnly(LoginFields& fields) {
    settings_.clear();
    loaded_ = false;
    storedPassword_.reset();
    if (!QFileInfo::exists(path_)) {
        return false;
    }
    readFields(fields);
    return true;
}

QStringList SettingsFile::readLines() const {
    QStringList read;
    for (const QByteArray& line : splitLines(readWholeFile(path_))) {
        read << fromWin1252(line);
    }
    return read;
}

void SettingsFile::readFields(LoginFields& fields) {
    settings_ = readLines();
    loaded_ = true;

    fields.login = lineAt(loginLine);
    if (lineAt(rememberLine).isEmpty()) {
        return;
    }
    const QString& stored = lineAt(passwordLine);
    if (!PasswordProtector::isProtected(stored)) {
        fields.remember = true;
        fields.password = stored;
        return;
    }
    // A line protected under another key (another user or machine) counts as no remembered
    // password; it stays in the file until a new password is remembered.
    const std::optional<QString> password = protector_.unprotect(stored);
    fields.remember = password.has_value();
    fields.password = password.value_or(QString());
    storedPassword_ = password;
}

void SettingsFile::endStep(const LoginFields& fields) {
    if (settings_.isEmpty()) {
        return;
    }
    QStringList lines = settings_;
    // A short file is completed rather than refused, so the login typed in this run is kept.
    while (lines.size() <= rememberLine) {
        lines << QString();
    }
    lines[loginLine] = oneLine(fields.login);
    if (fields.remember) {
        // The same password, already protected, is the same line.
        if (storedPassword_ != fields.password) {
            lines[passwordLine] = protector_.protect(fields.password);
        }
        lines[rememberLine] = QStringLiteral("*");
    } else if (!lines[passwordLine].isEmpty() &&
               !PasswordProtector::isProtected(lines[passwordLine])) {
        lines[passwordLine] = protector_.protect(lines[passwordLine]);
    }
    // Another program (the terminal's login --remember, a second window) may have written the
    // file since the start: only the lines this run changed go over what is there now.
    if (QFileInfo::exists(path_)) {
        QStringList now = readLines();
        while (now.size() < lines.size()) {
            now << QString();
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i >= settings_.size() || lines.at(i) != settings_.at(i)) {
                now[i] = lines.at(i);
            }
        }
        lines = now;
    }
    writeFileAtomically(path_, encodeLines(lines));
    settings_ = lines;
    storedPassword_ = fields.remember ? std::optional<QString>(fields.password) : storedPassword_;
}
