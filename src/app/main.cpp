/*
 * Starts the program: it reads the command line, picks the service address and the Velmora folder,
 * then opens the window and runs the event loop. The order matters. The command line and the
 * address are handled before QApplication exists, so --help and usage errors work without a
 * display. The folder choice comes after it because it may show a dialog, and the single-window
 * check, the settings and the form depend on the folder chosen. Exit codes set here are 0 for
 * help, version or a raised window, 1 for a cancelled dialog and 2 for a usage error or refused
 * folder.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdio>
#include <utility>

#include "app/AppPaths.h"
#include "app/ErrorBox.h"
#include "app/FontSystem.h"
#include "app/ProgramFile.h"
#include "app/SingleWindow.h"
#include "app/TForm1.h"
#include "app/VelmoraFolder.h"
#include "net/ServiceAddress.h"
#include "settings/CoreDumps.h"
#include "transfer/RecordFiles.h"

namespace {

constexpr int kUsageError = 2;
const QString kSeeHelp = QStringLiteral(" (integrador --help mostra as opções)");

std::optional<QString> environment(const char* name) {
    // Keeps an unset variable apart from one set to nothing, which comes back as an empty string
    // in the optional.
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name);
}

void complain(const QString& text) {
    std::fprintf(stderr, "integrador: %s\n", text.toLocal8Bit().constData());
}

void printOut(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

// Qt's own options (-platform xcb, -style fusion, ...) pass on to QApplication untouched.
void addQtOptions(QCommandLineParser& parser) {
    // These take a value, and declaring that matters: otherwise "xcb" after -platform would count
    // as a positional argument and end the program.
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "name",
          "geometry", "title", "icon", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("valor"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "testability", "widgetcount", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Qt's parser words its errors in English.
QString portugueseError(const QString& text) {
    // Patterns with their translations; %1 receives the captured name. "Unknown option 'foo'."
    // becomes "opção desconhecida: foo". A message matching no pattern is returned unchanged.
    static const struct {
        const char* english;
        const char* portuguese;
    } errors[] = {
        {"^Unknown options?:? '?(.*?)'?\\.$", "opção desconhecida: %1"},
        {"^Missing value after '(.*)'\\.$", "falta o valor depois de %1"},
        {"^Unexpected value after '(.*)'\\.$", "valor inesperado depois de %1"},
    };
    for (const auto& error : errors) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromLatin1(error.english)).match(text);
        if (match.hasMatch()) {
            return QString::fromUtf8(error.portuguese).arg(match.captured(1));
        }
    }
    return text;
}

QString helpText(const QCommandLineParser& parser) {
    QString text = parser.helpText().trimmed();
    // Without an application object yet, Qt has no program name to show.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // Replaces the whole first line, the usage line; trimmed() above makes sure that no blank line
    // comes first.
    text.replace(0, firstBreak, QStringLiteral("Uso: integrador [opções]"));
    text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nOpções:\n"));
    return text;
}

// Reads the command line before anything is shown: --help and --version print and end the
// program, a wrong option ends it with a message. Nothing else happens here: --velmora and
// --site-root are taken where they are used.
std::optional<int> handleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes -platform one long option; by default Qt would read it as the letters p, l, a and so
    // on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Integrador Velmora / Trevanda: liga as adventures Velmora ao serviço "
                       "Trevanda.\nVeja integrador(1)."));
    parser.addOption({QStringLiteral("velmora"),
                      QStringLiteral("A pasta Velmora desta execução, mesmo quando a pasta do "
                                     "programa pode ser escrita."),
                      QStringLiteral("PASTA")});
    parser.addOption({QStringLiteral("site-root"),
                      QStringLiteral("O endereço do Trevanda (senão TREVANDA_SITE_ROOT, senão %1).")
                          .arg(QString::fromLatin1(kDefaultSiteRoot)),
                      QStringLiteral("URL")});
    parser.addOption(
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")});
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Mostra a versão.")});
    addQtOptions(parser);
    // parse() reports failure to its caller, while process() would print the English message and
    // exit by itself.
    if (!parser.parse(arguments)) {
        complain(portugueseError(parser.errorText()) + kSeeHelp);
        return kUsageError;
    }
    // Help is tested before version and stray arguments, so "--help abc" still prints the help and
    // ends with 0.
    if (parser.isSet(QStringLiteral("help"))) {
        printOut(helpText(parser));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printOut(QStringLiteral("integrador %1").arg(QStringLiteral(INTEGRADOR_VERSION)));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        complain(
            QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()) +
            kSeeHelp);
        return kUsageError;
    }
    return std::nullopt;
}

// Qt's standard dialogs and buttons in Portuguese, from Debian's qt6-translations-l10n. Without
// it they stay in English and the program still runs.
void loadQtTranslations(QTranslator& translator) {
    // Looks for qtbase_pt_BR in Qt's translation folder, then for less specific names such as
    // qtbase_pt.
    if (translator.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Qt keeps a pointer and no copy, so the translator has to live as long as it is in use;
        // main holds it in a local declared after the application.
        QCoreApplication::installTranslator(&translator);
    }
}

VelmoraChoice chooseFolder(const QStringList& arguments) {
    VelmoraSources sources;
    sources.arguments = arguments;
    sources.programPath = QCoreApplication::applicationFilePath();
    sources.installedDir = QStringLiteral(INTEGRADOR_INSTALL_BINDIR);
    sources.installMark = installMarkName();
    sources.copyName = programFileName();
    sources.variable = environment("VELMORA_DIR");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // With no configuration folder the name stays empty: nothing is read back, and a dialog answer
    // brings a warning that it can't be remembered.
    if (!config.isEmpty()) {
        sources.rememberedFile = config + QStringLiteral("/velmora-folder");
    }
    sources.writable = [](const QString& folder) { return QFileInfo(folder).isWritable(); };
    sources.askFolder = []() -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Escolha a pasta do Velmora (onde ficam as aventuras)"),
            QDir::homePath());
        // The dialog returns an empty string when cancelled; turned into nullopt, it ends as
        // Cancelled instead of a refused empty folder.
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        return folder;
    };
    return chooseVelmoraFolder(sources);
}

}  // namespace

int main(int argc, char* argv[]) {
    keepPasswordsOutOfCoreDumps();
    // Taken before QApplication, which removes the options it knows from argv.
    const QStringList arguments = programArguments(argc, argv);
    if (const std::optional<int> exitCode = handleCommandLine(arguments)) {
        return *exitCode;
    }
    const SiteRootChoice choice = chooseSiteRoot(arguments, environment("TREVANDA_SITE_ROOT"));
    if (!choice.error.isEmpty()) {
        complain(choice.error);
        return kUsageError;
    }
    setSiteRoot(choice.siteRoot);
    // A named object, so it lives until main returns, beyond the application and the form.
    const FontSystemStart fonts;

    // The per-user configuration folder is ~/.config/integrador whatever the file is called,
    // and the desktop matches the window to its menu entry and icon.
    QCoreApplication::setApplicationName(QStringLiteral("integrador"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.integrador"));
    QApplication app(argc, argv);
    QTranslator qtTranslations;
    loadQtTranslations(qtTranslations);

    const VelmoraChoice folder = chooseFolder(arguments);
    if (!folder.warning.isEmpty()) {
        complain(folder.warning);
    }
    switch (folder.outcome) {
        case VelmoraChoice::Outcome::Chosen:
            break;
        // Cancelling is the user's own decision, so it gets a line on stderr and no box.
        case VelmoraChoice::Outcome::Cancelled:
            complain(folder.error);
            return 1;
        case VelmoraChoice::Outcome::Refused:
            complain(folder.error);
            showErrorBox(nullptr, QStringLiteral("Integrador Velmora / Trevanda"), folder.error);
            return kUsageError;
    }
    // Failing to enter the folder is reported and the start goes on; the form still gets the
    // program path in that folder.
    if (!folder.workingFolder.isEmpty() && !QDir::setCurrent(folder.workingFolder)) {
        complain(QStringLiteral("não foi possível entrar na pasta Velmora \"%1\"")
                     .arg(folder.workingFolder));
    }
    // A window already open on this folder comes to the front instead of a second one.
    SingleWindow single(QFileInfo(folder.programPath).absolutePath());
    // The check comes before the settings are adopted and the form is built, so a second start on
    // the folder does neither.
    if (single.raisedAnother()) {
        return 0;
    }
    const QString earlier = adoptEarlierSettings(folder.programPath);
    if (!earlier.isEmpty()) {
        complain(earlier);
    }
    TForm1Options options;
    options.recordFolder = recordsFolder();
    TForm1 form(folder.programPath, std::move(options));
    single.onRaise([&form] {
        // showNormal brings back a minimised window, raise puts it above the others, and
        // activateWindow asks for the keyboard focus; one alone would not do all three.
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.showCentred();
    return app.exec();
}
