#pragma once

#include <QString>
#include <boost/system/error_code.hpp>

#include "core/Failure.h"

// The HTTP client's own failure descriptions; none holds the address, which carries the
// password.
inline constexpr const char* kHttpConnectFailed = "Não foi possível conectar ao servidor.";
inline constexpr const char* kHttpTimedOut = "Tempo de espera esgotado.";
inline constexpr const char* kHttpClosedEarly = "A conexão foi fechada antes da resposta.";
inline constexpr const char* kHttpIncomplete = "Resposta incompleta do servidor.";
inline constexpr const char* kHttpBadReply = "Resposta inválida do servidor.";
inline constexpr const char* kHttpTooLarge = "Resposta do servidor maior que o permitido.";
inline constexpr const char* kHttpSendFailed = "Não foi possível enviar a requisição.";
inline constexpr const char* kHttpRedirect =
    "O servidor pediu um redirecionamento, que não é seguido.";

// A failed request as the client tells it: its text is what the window shows (the status line
// as received, for an error status); what failed is kept beside it for those that act on it.
class HttpFailure : public Failure {
  public:
    enum class Kind {
        // The connection: not made, reset, cut short, or a wait that timed out. The service
        // gave no whole answer; the same request may well go through later.
        Connection,
        // An answer with a status outside 2xx (a redirect included): `status()` says which.
        Status,
        // An answer that can't be taken: malformed, over its size limit, a redirect in a 2xx.
        Reply,
    };

    HttpFailure(Kind kind, const QString& text, const QString& reason = {}, int status = 0)
        : Failure(text, reason), kind_(kind), status_(status) {}
    HttpFailure(Kind kind, const char* text, const QString& reason = {})
        : HttpFailure(kind, QString::fromUtf8(text), reason) {}

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    // Whether the request may go again: its connection failed, or the service said it is
    // failing for now (a 5xx). Any other answer is the service's last word.
    bool retryable() const {
        return kind_ == Kind::Connection ||
               (kind_ == Kind::Status && status_ >= 500 && status_ <= 599);
    }

  private:
    Kind kind_;
    int status_;
};

// Why a connection failed, in the user's words for the common cases, else the system's.
QString connectionReason(const boost::system::error_code& ec);
