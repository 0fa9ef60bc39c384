#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one failure type of the core: it carries the text the user sees. Handlers catch it at
// their edge and show it in the standard error box. The text never holds a request address,
// since addresses carry the password.
class Failure : public std::exception {
  public:
    explicit Failure(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    // `reason`: the system's own word for why, when it gave one (a connection refused, a
    // name not found), kept apart so the text the window shows stays the same.
    Failure(QString text, QString reason) : Failure(std::move(text)) {
        reason_ = std::move(reason);
    }
    const QString& text() const noexcept { return text_; }
    const QString& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString text_;
    QByteArray utf8_;
    QString reason_;
};
