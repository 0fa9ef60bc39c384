/*
 * Holds reply texts as compile-time constants and declares the conversions between UTF-8 and
 * Windows-1252. The constants are UTF-8 views, so size() counts bytes: the á in "inválidos" takes
 * two, and one once win1252() has converted it. A few texts end in a space because they are the
 * front part of a message and need a name or a list put after them. Several others state limits
 * set in the names namespace, so text and rule have to change together.
 */
#pragma once

#include <string>
#include <string_view>

// Reply texts go out as Windows-1252; the sources hold them as UTF-8.
std::string win1252(std::string_view utf8);
// Raw Windows-1252 bytes back to UTF-8, for the admin command line's output.
std::string utf8FromWin1252(std::string_view bytes);

namespace msg {
// One text for either mistake, so the reply doesn't tell whether the login exists.
inline constexpr std::string_view badLogin = "Login ou senha inválidos!";
inline constexpr std::string_view blocked = "Este cadastro está bloqueado!";
// The trailing space separates the text from what is appended; without it the two would run
// together.
inline constexpr std::string_view missingKeys = "Requisição incompleta: faltam os dados ";
inline constexpr std::string_view noAdventure = "Adventure não encontrado nesta conta!";
inline constexpr std::string_view badName =
    "Nome inválido: use um nome de arquivo simples, sem / \\ : nem ..";
inline constexpr std::string_view noScript = "Script não encontrado!";
inline constexpr std::string_view noObject = "Objeto não encontrado!";
inline constexpr std::string_view noDefinitions = "Definições não encontradas!";
inline constexpr std::string_view accountCreated =
    "Conta criada com sucesso! Acesse o Trevanda com seu login e senha.";
inline constexpr std::string_view loginTaken = "Este login já está em uso! Escolha outro.";
// The 16 repeats names::kMaxLoginBytes, which counts bytes; in Windows-1252 a byte is one
// character, so the wording holds there.
inline constexpr std::string_view tooLong = "Login e senha devem ter no máximo 16 caracteres!";
inline constexpr std::string_view emptyFields = "Preencha login, senha, e-mail e nome!";
inline constexpr std::string_view badLoginChars =
    "O login não pode ter espaços, barras nem caracteres de controle!";
inline constexpr std::string_view prefixTaken = "Este prefixo já está em uso! Escolha outro.";
// Same bounds as names::prefixLengthOk(): "ab" is too short, "abcdefg" too long.
inline constexpr std::string_view prefixLength = "Prefixo deve ter entre 3 e 6 caracteres!";
inline constexpr std::string_view prefixChars = "Prefixo só pode ter letras, números e _!";
inline constexpr std::string_view wrongIdx = "Idx não confere com esta conta!";
inline constexpr std::string_view noAdventureName = "Informe o nome do adventure!";
// Lists the extensions of the kMedia table in Names.cpp; a type added there belongs in this text
// too.
inline constexpr std::string_view mediaType =
    "Tipo de arquivo não aceito: envie png, gif, jpg, wav, mp3 ou ogg!";
inline constexpr std::string_view mediaReceived = "Arquivo recebido: ";
inline constexpr std::string_view badRequest = "Requisição inválida!";
inline constexpr std::string_view badMultipart = "Formulário multipart inválido ou incompleto!";
inline constexpr std::string_view missingField = "Formulário sem o campo ";
inline constexpr std::string_view tooLarge = "Arquivo grande demais para o serviço!";
inline constexpr std::string_view notFound = "Página não encontrada!";
inline constexpr std::string_view badMethod = "Método não aceito para este endereço!";
inline constexpr std::string_view serverError = "Erro interno do serviço. Tente mais tarde.";
inline constexpr std::string_view busy =
    "Serviço ocupado no momento. Tente novamente em instantes.";
// The wait it names fits LoginThrottle's default window of 300 seconds, five minutes; a much
// longer window needs other words.
inline constexpr std::string_view tooManyFailures =
    "Muitas tentativas de login sem sucesso! Aguarde alguns minutos e tente de novo.";
inline constexpr std::string_view nameTooLong =
    "Nome longo demais: não caberia como nome de arquivo no disco!";
// The 255 repeats names::kMaxFieldBytes.
inline constexpr std::string_view fieldTooLong =
    "Nome, e-mail e nome do adventure devem ter no máximo 255 caracteres!";
inline constexpr std::string_view tooManyAccounts =
    "Muitas contas criadas deste endereço! Aguarde e tente de novo mais tarde.";
inline constexpr std::string_view quotaBytes =
    "Esta conta já usa todo o espaço que o serviço permite! Arquivo não recebido.";
inline constexpr std::string_view quotaFiles =
    "Esta conta já tem o número máximo de arquivos que o serviço permite! Arquivo não recebido.";
inline constexpr std::string_view diskFull =
    "Serviço sem espaço em disco no momento! Arquivo não recebido. Tente mais tarde.";
inline constexpr std::string_view badTransferCoding =
    "Codificação de transferência não aceita por este serviço!";
}  // namespace msg
