#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "app/TForm1.h"
#include "service/ServiceAddress.h"

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet("TREVANDA_SITE_ROOT")) {
        environment = qEnvironmentVariable("TREVANDA_SITE_ROOT");
    }
    const SiteRootChoice choice = chooseSiteRoot(arguments, environment);
    if (!choice.error.isEmpty()) {
        std::fprintf(stderr, "integrador: %s\n", choice.error.toLocal8Bit().constData());
        return 2;
    }
    setSiteRoot(choice.siteRoot);

    QApplication app(argc, argv);
    TForm1 form(QCoreApplication::applicationFilePath());
    form.showCentred();
    return app.exec();
}
