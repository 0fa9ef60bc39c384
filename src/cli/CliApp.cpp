/*
 * Turns the argument list into one command run and one exit status. dispatch() parses with the
 * global options alone to find the command's name and looks it up in kCommands; runCommand() then
 * parses the same arguments again with that command's own options and calls its function through
 * the table. Wrong usage is thrown as CommandStop from wherever it is found, and runCli() turns
 * it, a Failure or a standard exception into an error text and a status. The site root and the
 * request log are set between the second parse and the call, so the command finds them ready.
 */
#include "cli/CliApp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <exception>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/OutputMask.h"
#include "cli/RequestLog.h"
#include "cli/Unreachable.h"
#include "core/Failure.h"
#include "net/ServiceAddress.h"

namespace {

// The name and valueName are read as Latin-1 and the description as UTF-8, so accents belong only
// in the description.
struct OptionSpec {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* description;
};

struct CommandSpec {
    const char* name;
    const char* summary;
    const char* syntax;  // the positional arguments, for the help
    // An initializer_list only points to its elements. They live as long as the static table
    // because the lists are written in place there; a list assigned from a temporary would dangle.
    std::initializer_list<OptionSpec> options;
    int (*run)(const CommandContext&);
    // Both limits count what follows the command's name, not the name itself.
    qsizetype minArguments;
    qsizetype maxArguments;  // -1: any number
};

// These are the options that several commands share; an option of a single command stands in its
// row of kCommands.
const OptionSpec kAdventure{"adventure", "PREFIXO", "O adventure no Trevanda, pelo prefixo."};
const OptionSpec kFolder{"folder", "PASTA", "A pasta do adventure na pasta Velmora."};
const OptionSpec kJson{"json", nullptr, "Saída em JSON, para scripts."};
// Same name as kJson but another format, so a row takes one or the other: the parser refuses a
// second option with a name it already has.
const OptionSpec kJsonLines{"json", nullptr,
                            "Um objeto JSON por linha em stdout para cada evento, para scripts."};
const OptionSpec kDryRun{"dry-run", nullptr,
                         "Só lista o que seria enviado ou gravado; não envia nem grava nada."};
// The range and the default are help text only. runCommand() gives the option no default value, so
// without --jobs the parser returns an empty string, not "4". The same holds for kRetries.
const OptionSpec kJobs{"jobs", "N",
                       "Até N arquivos de cada etapa ao mesmo tempo, cada um numa conexão "
                       "(de 1 a 16; padrão 4; 1: um por vez, como a janela)."};
const OptionSpec kRetries{
    "retries", "N",
    "Tenta de novo até N vezes um arquivo cuja conexão falhou ou que recebeu "
    "um erro 5xx, esperando 0,5 s, depois 1 s, 2 s... (de 0 a 10; padrão 3)."};

// A row is all that dispatch() and the help need for a command, and the help lists the rows in
// this order. An option here must not reuse a global option's name, because addGlobalOptions() has
// already registered it.
const CommandSpec kCommands[] = {
    {"login",
     "Entra na conta e mostra seus dados.",
     "",
     {{"remember", nullptr,
       "Guarda a senha como o \"Lembrar senha\" da janela; os próximos comandos não a pedem."}},
     runLogin,
     0,
     0},
    {"list", "Lista os adventures da conta.", "", {kJson}, runList, 0, 0},
    {"create", "Cria um adventure no Trevanda.", "NOME PREFIXO", {}, runCreate, 2, 2},
    {"new-account",
     "Cria uma conta no Trevanda; a senha é pedida.",
     "",
     {{"email", "EMAIL", "O e-mail da nova conta."},
      {"name", "NOME", "O nome completo do dono da conta."}},
     runNewAccount,
     0,
     0},
    {"status",
     "Compara a pasta com o adventure no Trevanda, arquivo por arquivo.",
     "",
     {kAdventure,
      kFolder,
      kJson,
      {"content", nullptr, "Baixa as cópias do Trevanda e diz quais arquivos diferem."},
      {"exit-code", nullptr, "Sai com 1 quando a pasta e o Trevanda diferem."}},
     runStatus,
     0,
     0},
    {"upload",
     "Espelha a pasta no Trevanda.",
     "[ARQUIVO...]",
     {kAdventure,
      kFolder,
      kDryRun,
      kJobs,
      kRetries,
      kJsonLines,
      {"only", nullptr, "Envia só os ARQUIVOs dados, cada um como o upload completo o envia."},
      {"changed", nullptr,
       "Envia só o que mudou desde o último envio, e o que falta nas listas do Trevanda."},
      {"checksum", nullptr,
       "Com --changed, lê cada arquivo, mesmo com o tamanho e a data do último envio."}},
     runUpload,
     0,
     -1},
    {"download",
     "Baixa o adventure do Trevanda para a pasta.",
     "",
     {kAdventure,
      kFolder,
      kDryRun,
      kJobs,
      kRetries,
      kJsonLines,
      {"create", nullptr,
       "Cria a PASTA, com seu arquivo de definições vazio, quando ainda não é um adventure."}},
     runDownload,
     0,
     0},
    {"watch",
     "Envia ao Trevanda cada arquivo do adventure salvo na pasta, até Ctrl-C.",
     "",
     {kAdventure, kFolder, kJsonLines},
     runWatch,
     0,
     0},
    {"open-page", "Abre a página do jogo no navegador.", "", {kAdventure}, runOpenPage, 0, 0},
};

// Qt writes the help's headings in English.
QString helpOf(const QCommandLineParser& parser) {
    QString text = parser.helpText().trimmed();
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Uso:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[opções]"));
    // The line breaks around the heading keep the same word inside a description from being
    // replaced. A heading that is not found leaves the text as it is.
    text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nOpções:\n"));
    text.replace(QStringLiteral("\nArguments:\n"), QStringLiteral("\nArgumentos:\n"));
    return text;
}

// Qt's parser words its errors in English.
QString parseError(const QCommandLineParser& parser) {
    // Each pattern captures the part that fills %1. "Unknown option 'foo'." becomes "Opção
    // desconhecida: foo", and the plural "Unknown options: a, b." matches the same pattern and
    // captures "a, b".
    static const struct {
        const char* english;
        const char* portuguese;
    } errors[] = {
        {"^Unknown options?:? '?(.*?)'?\\.$", "Opção desconhecida: %1"},
        {"^Missing value after '(.*)'\\.$", "Falta o valor depois de %1"},
        {"^Unexpected value after '(.*)'\\.$", "Valor inesperado depois de %1"},
    };
    const QString text = parser.errorText();
    for (const auto& error : errors) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromLatin1(error.english)).match(text);
        if (match.hasMatch()) {
            return QString::fromUtf8(error.portuguese).arg(shown(match.captured(1)));
        }
    }
    // A wording that no pattern matches is still reported, in Qt's own words.
    return shown(text);
}

QString commandList() {
    QString text = QStringLiteral("Comandos:\n");
    for (const CommandSpec& command : kCommands) {
        // Names are padded to 12 characters to align the summaries: "login" gets 7 spaces and
        // "new-account" 1. A longer name is not cut; it only pushes its summary to the right.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name).leftJustified(12),
                         QString::fromUtf8(command.summary));
    }
    text += QStringLiteral("\nintegrador-cli COMANDO --help mostra as opções de cada comando.");
    return text;
}

// Both parsers must know the same global options. In "--login ana upload" the first one has to
// know that --login takes a value, or it would take "ana" for the command.
void addGlobalOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("velmora"),
                      QStringLiteral("A pasta Velmora (padrão: a pasta atual)."),
                      QStringLiteral("PASTA")});
    parser.addOption({QStringLiteral("login"),
                      QStringLiteral("O login (senão TREVANDA_LOGIN, senão o lembrado)."),
                      QStringLiteral("LOGIN")});
    parser.addOption({QStringLiteral("site-root"),
                      QStringLiteral("O endereço do Trevanda (senão TREVANDA_SITE_ROOT)."),
                      QStringLiteral("URL")});
    parser.addOption({{QStringLiteral("q"), QStringLiteral("quiet")},
                      QStringLiteral("Sem progresso nem mensagens de andamento.")});
    // Declared as plain options with texts in Portuguese; nothing happens on its own, the callers
    // test isSet() and print.
    parser.addOption(
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("verbose")},
                      QStringLiteral("Mostra em stderr cada pedido ao Trevanda (método, caminho "
                                     "e consulta), com a senha mascarada.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Mostra a versão.")});
}

// chooseSiteRoot() gets a small argument list rebuilt from the parsed value, so "--site-root=URL"
// and "--site-root URL" reach it in the same form.
void chooseSiteRootFrom(const QCommandLineParser& parser) {
    QStringList arguments{QStringLiteral("integrador-cli")};
    if (parser.isSet(QStringLiteral("site-root"))) {
        arguments << QStringLiteral("--site-root") << parser.value(QStringLiteral("site-root"));
    }
    std::optional<QString> environment;
    // Keeps an unset variable (no value) apart from one set to an empty string.
    if (qEnvironmentVariableIsSet("TREVANDA_SITE_ROOT")) {
        environment = qEnvironmentVariable("TREVANDA_SITE_ROOT");
    }
    const SiteRootChoice choice = chooseSiteRoot(arguments, environment);
    if (!choice.error.isEmpty()) {
        throw CommandStop{kUsage, choice.error};
    }
    setSiteRoot(choice.siteRoot);
}

// Gives an absolute path that ends in "/", because file names are appended directly: from /home/u,
// "--velmora jogos" gives "/home/u/jogos/" and the settings path "/home/u/jogos/integrador.ini".
// An empty --velmora is not replaced by the current folder; it fails the isDir() test.
QString velmoraDirFrom(const QCommandLineParser& parser) {
    const QString given = parser.isSet(QStringLiteral("velmora"))
                              ? parser.value(QStringLiteral("velmora"))
                              : QDir::currentPath();
    const QFileInfo folder(given);
    if (!folder.isDir()) {
        throw CommandStop{kUsage, QStringLiteral("A pasta Velmora \"%1\" não existe.").arg(given)};
    }
    QString path = folder.absoluteFilePath();
    // absoluteFilePath() keeps a slash the user typed, and the root is "/" already, so one is
    // added only when missing.
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

int runCommand(const CommandSpec& command, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(command.summary));
    addGlobalOptions(parser);
    for (const OptionSpec& option : command.options) {
        QCommandLineOption added(QString::fromLatin1(option.name),
                                 QString::fromUtf8(option.description));
        // The value name is what makes the parser expect a value; without it the option is a flag.
        if (option.valueName) {
            added.setValueName(QString::fromLatin1(option.valueName));
        }
        parser.addOption(added);
    }
    // Positional arguments are declared for the help text only. The parser does not check their
    // number, so that is done below.
    parser.addPositionalArgument(QString::fromLatin1(command.name), QString(),
                                 QString::fromLatin1(command.name));
    if (*command.syntax) {
        parser.addPositionalArgument(QString::fromLatin1(command.syntax), QString());
    }
    // parse() only reports errors; process() would print them in English and end the program
    // itself.
    if (!parser.parse(arguments)) {
        throw CommandStop{kUsage, parseError(parser)};
    }
    // Tested before the argument count, so "create --help" works without a name and a prefix.
    if (parser.isSet(QStringLiteral("help"))) {
        printOut(helpOf(parser));
        return kSuccess;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printOut(QCoreApplication::applicationName() + QLatin1Char(' ') +
                 QCoreApplication::applicationVersion());
        return kSuccess;
    }
    // Drops the command's name: "create Nome PRE" leaves two arguments, which is just what create
    // demands.
    const QStringList positional = parser.positionalArguments().mid(1);
    // A negative maximum switches the upper limit off, as for the file list of upload.
    if (positional.size() < command.minArguments ||
        (command.maxArguments >= 0 && positional.size() > command.maxArguments)) {
        throw CommandStop{
            kUsage, QStringLiteral("Uso: integrador-cli %1 %2")
                        .arg(QString::fromLatin1(command.name), QString::fromLatin1(command.syntax))
                        .trimmed()};
    }
    // Comes after help and version, so a bad site root cannot keep those from printing, and before
    // run(), so the command's requests use the chosen address.
    chooseSiteRootFrom(parser);
    logRequests(parser.isSet(QStringLiteral("verbose")));
    const QString velmora = velmoraDirFrom(parser);
    // QCommandLineParser cannot be copied, so the context refers to the local parser and must not
    // be kept after run() returns.
    const CommandContext context{velmora,
                                 velmora + QStringLiteral("integrador.ini"),
                                 parser.value(QStringLiteral("login")),
                                 parser.isSet(QStringLiteral("quiet")),
                                 parser,
                                 positional};
    return command.run(context);
}

int dispatch(const QStringList& arguments) {
    QCommandLineParser first;
    first.setApplicationDescription(
        QStringLiteral("Integra adventures Velmora ao Trevanda pela linha de comando.\n\n") +
        commandList());
    addGlobalOptions(first);
    first.addPositionalArgument(QStringLiteral("comando"), QStringLiteral("O comando."),
                                QStringLiteral("COMANDO [opções]"));
    // Stops option parsing at the command's name. "upload --jobs 8" gives the positionals
    // "upload", "--jobs" and "8", so an option that only the command knows is no error in this
    // first pass.
    first.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!first.parse(arguments)) {
        throw CommandStop{kUsage, parseError(first)};
    }
    const QStringList positional = first.positionalArguments();
    // Help and version are answered here only without a command. "--help upload" goes on to
    // runCommand(), which sees the option again and prints the help of upload.
    if (positional.isEmpty()) {
        if (first.isSet(QStringLiteral("version"))) {
            printOut(QCoreApplication::applicationName() + QLatin1Char(' ') +
                     QCoreApplication::applicationVersion());
            return kSuccess;
        }
        if (first.isSet(QStringLiteral("help"))) {
            printOut(helpOf(first));
            return kSuccess;
        }
        throw CommandStop{kUsage, QStringLiteral("Falta o comando.\n") + commandList()};
    }
    for (const CommandSpec& command : kCommands) {
        if (positional.first() == QLatin1String(command.name)) {
            // Passes the full arguments, not the positionals, so that global options given before
            // the command's name are read again.
            return runCommand(command, arguments);
        }
    }
    throw CommandStop{kUsage, QStringLiteral("Comando desconhecido: %1\n%2")
                                  .arg(shown(positional.first()), commandList())};
}

}  // namespace

int runCli(const QStringList& arguments) {
    try {
        return dispatch(arguments);
    } catch (const CommandStop& stop) {
        // A stop without text sets the exit status and prints nothing.
        if (!stop.text.isEmpty()) {
            printErr(QStringLiteral("integrador-cli: ") + masked(stop.text));
        }
        return stop.code;
    } catch (const Failure& failure) {
        // stopFor() supplies both the text and the status, so a Failure ends like a CommandStop.
        const CommandStop stop = stopFor(failure);
        printErr(QStringLiteral("integrador-cli: ") + masked(stop.text));
        return stop.code;
    } catch (const std::exception& error) {
        // Any other standard exception also ends with kUnreachable; what() is read in the local
        // 8-bit encoding.
        printErr(QStringLiteral("integrador-cli: ") + masked(QString::fromLocal8Bit(error.what())));
        return kUnreachable;
    }
}
