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
    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString text_;
    QByteArray utf8_;
};
