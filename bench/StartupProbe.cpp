// Start-up probe: builds and shows the program's main window the way main() does (or, for
// the references, a bare frameless 870 x 520 window, with or without one line of text) and
// prints the moment its first paint is done.
#include <QApplication>

#include "FirstPaint.h"

#ifdef BENCH_BARE_WINDOW
#include <QLabel>
#include <QWidget>
#else
#include "app/FontSystem.h"
#include "app/TForm1.h"
#include "net/ServiceAddress.h"
#endif

int main(int argc, char* argv[]) {
#ifndef BENCH_BARE_WINDOW
    setSiteRoot(QString::fromLatin1(kDefaultSiteRoot));
    const FontSystemStart fonts;
#endif
    QApplication app(argc, argv);
#ifdef BENCH_BARE_WINDOW
    QWidget form(nullptr, Qt::FramelessWindowHint);
    form.setFixedSize(870, 520);
#ifdef BENCH_TEXT_LINE
    // The floor of any window that shows text: the font system starts and one font loads.
    QLabel line(QStringLiteral("Integrador Velmora / Trevanda"), &form);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    line.setFont(font);
    line.move(10, 10);
#endif
    FirstPaint probe(&form);
    form.show();
#else
    TForm1 form(QCoreApplication::applicationFilePath());
    FirstPaint probe(&form);
    form.showCentred();
#endif
    return app.exec();
}
