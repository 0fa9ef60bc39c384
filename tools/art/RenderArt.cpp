// Build step: draws every piece of the window's art with the program's own drawing code and
// stores its pixels in the folder given, for the resources compiled into the program.
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

#include "app/ArtCatalogue.h"

namespace {

bool writeRows(const QString& path, const QImage& image) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
        if (file.write(row, rowBytes) != rowBytes) {
            return false;
        }
    }
    return file.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-art OUT_DIR\n");
        return 2;
    }
    // The pictures hold text, so the font system must run; no screen is needed for that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "render-art: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        const QImage image = entry.draw(1).convertToFormat(Art::kStoredFormat);
        if (image.size() != entry.size) {
            std::fprintf(stderr, "render-art: %s is drawn %dx%d, not %dx%d\n", entry.file,
                         image.width(), image.height(), entry.size.width(), entry.size.height());
            return 1;
        }
        const QString path = out.filePath(QLatin1String(entry.file));
        if (!writeRows(path, image)) {
            std::fprintf(stderr, "render-art: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
