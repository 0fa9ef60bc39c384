#include "app/TForm1.h"

#include <QGuiApplication>
#include <QScreen>

TForm1::TForm1(const QString& programPath, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint) {
    Q_UNUSED(programPath);
    setFixedSize(870, 520);
}

void TForm1::showCentred() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    show();
}
