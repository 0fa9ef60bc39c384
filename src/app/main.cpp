#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/FontSystem.h"
#include "app/TForm1.h"
#include "app/VelmoraFolder.h"
#include "net/ServiceAddress.h"

namespace {

std::optional<QString> environment(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name);
}

void complain(const QString& text) {
    std::fprintf(stderr, "integrador: %s\n", text.toLocal8Bit().constData());
}

VelmoraChoice chooseFolder(const QStringList& arguments) {
    VelmoraSources sources;
    sources.arguments = arguments;
    sources.programPath = QCoreApplication::applicationFilePath();
    sources.installedDir = QStringLiteral(INTEGRADOR_INSTALL_BINDIR);
    sources.variable = environment("VELMORA_DIR");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty()) {
        sources.rememberedFile = config + QStringLiteral("/velmora-folder");
    }
    sources.writable = [](const QString& folder) { return QFileInfo(folder).isWritable(); };
    sources.askFolder = []() -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Escolha a pasta Velmora"), QDir::homePath());
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        return folder;
    };
    return chooseVelmoraFolder(sources);
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const SiteRootChoice choice = chooseSiteRoot(arguments, environment("TREVANDA_SITE_ROOT"));
    if (!choice.error.isEmpty()) {
        complain(choice.error);
        return 2;
    }
    setSiteRoot(choice.siteRoot);
    const FontSystemStart fonts;

    // The per-user configuration folder is ~/.config/integrador whatever the file is called,
    // and the desktop matches the window to its menu entry and icon.
    QCoreApplication::setApplicationName(QStringLiteral("integrador"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.integrador"));
    QApplication app(argc, argv);

    const VelmoraChoice folder = chooseFolder(arguments);
    if (!folder.warning.isEmpty()) {
        complain(folder.warning);
    }
    switch (folder.outcome) {
        case VelmoraChoice::Outcome::Chosen:
            break;
        case VelmoraChoice::Outcome::Cancelled:
            complain(folder.error);
            return 1;
        case VelmoraChoice::Outcome::Refused:
            complain(folder.error);
            QMessageBox::critical(nullptr, QStringLiteral("Integrador Velmora / Trevanda"),
                                  folder.error);
            return 2;
    }
    TForm1 form(folder.programPath);
    form.showCentred();
    return app.exec();
}
