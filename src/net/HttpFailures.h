#pragma once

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
