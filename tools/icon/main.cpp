#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "app/Art.h"

// The menu icon at the usual hicolor sizes, cut from the opening picture: the castle and the moon
// in the evening sky, in the window's navy frame with its gold rule.
// usage: integrador-icon OUT_DIR NAME SIZE...   (writes OUT_DIR/hicolor/NxN/apps/NAME.png)

namespace {

constexpr int kMaster = 256;

QImage master() {
    // The castle and the ridges, clear of the picture's lines of text.
    const QImage opening = Art::opening();
    const QImage scene = opening.copy(QRect(440, 232, 208, 208));
    QImage icon(kMaster, kMaster, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(8, 8, kMaster - 16, kMaster - 16);
    QPainterPath outline;
    outline.addRoundedRect(frame, 40, 40);
    p.setClipPath(outline);
    p.drawImage(frame, scene);
    // The moon from the same picture, brought down into the castle's sky.
    const QRect moon(576, 66, 48, 48);
    QPainterPath disc;
    disc.addEllipse(QRectF(176, 36, 56, 56));
    p.setClipPath(disc);
    p.drawImage(QRectF(176, 36, 56, 56), opening.copy(moon));
    p.setClipping(false);
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(46, 72, 112), 12));
    p.drawPath(outline);
    p.setPen(QPen(QColor(180, 150, 90), 4));
    p.drawRoundedRect(frame.adjusted(9, 9, -9, -9), 32, 32);
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        bool number = false;
        const int size = QByteArray(argv[i]).toInt(&number);
        if (!number || size < 1 || size > kMaster) {
            sizes.clear();
            break;
        }
        sizes << size;
    }
    if (sizes.isEmpty()) {
        std::fprintf(stderr, "usage: integrador-icon OUT_DIR NAME SIZE... (1 to %d)\n", kMaster);
        return 2;
    }
    const QImage icon = master();
    for (const int size : sizes) {
        const QString dir =
            QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file =
            dir + QLatin1Char('/') + QString::fromLocal8Bit(argv[2]) + QStringLiteral(".png");
        const QImage scaled = size == kMaster ? icon
                                              : icon.scaled(size, size, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
        if (!QDir().mkpath(dir) || !scaled.save(file, "PNG")) {
            std::fprintf(stderr, "integrador-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
