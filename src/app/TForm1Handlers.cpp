#include <QCoreApplication>
#include <QThread>

#include "app/FolderList.h"
#include "app/ImageButton.h"
#include "app/TForm1.h"

void TForm1::ImpMouseDown(QPoint at) {
    DragX = at.x();
    DragY = at.y();
    Dragging = true;
}

void TForm1::ImpMouseMove(QPoint at) {
    if (!Dragging) {
        return;
    }
    // Four separate moves against the grab point, so a diagonal step moves twice.
    if (at.x() > DragX) {
        move(x() + (at.x() - DragX), y());
    }
    if (at.x() < DragX) {
        move(x() - (DragX - at.x()), y());
    }
    if (at.y() > DragY) {
        move(x(), y() + (at.y() - DragY));
    }
    if (at.y() < DragY) {
        move(x(), y() - (DragY - at.y()));
    }
}

void TForm1::ImpMouseUp() {
    Dragging = false;
}

void TForm1::btFimMouseDown() {
    btFim->setImage(bf1->image().copy());
    btFim->repaint();
}

void TForm1::btFimMouseUp() {
    btFim->setImage(bf0->image().copy());
    btFim->repaint();
    QThread::msleep(200);
    if (options_.quit) {
        options_.quit();
    } else {
        QCoreApplication::quit();
    }
}

void TForm1::btGenMouseDown(ImageButton* button) {
    PaintButtonDown(button, Qt::white);
}

void TForm1::btGenMouseUp(ImageButton* button) {
    PaintButtonUp(button, Qt::black);
}

// Each handler that reaches the service or the disk runs one session verb; the table in
// docs/DEVELOPING.md lists them.
void TForm1::Image1Click() {
    showPage(Page::Default);
}

void TForm1::btGenClick() {
    showPage(Page::LoadAdv);
    // Adventure folders made since the list was last read show up.
    Advents->refresh();
}

void TForm1::btUsrClick() {
    showPage(Page::NewConta);
}

void TForm1::btMavClick() {
    session_.openAccount();
}

void TForm1::btLogClick() {
    session_.logIn();
}

void TForm1::btVipClick() {
    session_.openVipPage();
}

void TForm1::btCrcClick() {
    session_.createAccount();
}

void TForm1::btNwaClick() {
    session_.createAdventure();
}

void TForm1::btEx2Click() {
    session_.openGamePage();
}

void TForm1::AdventsClick(const QString& item) {
    session_.chooseFolder(item);
}

void TForm1::btIntClick() {
    session_.countLocal();
}

void TForm1::btEx1Click() {
    session_.startGame();
}

void TForm1::AdvsDblClick() {
    session_.selectServerAdventure();
}

void TForm1::btEspClick() {
    session_.upload();
}

void TForm1::btDowClick() {
    session_.download();
}
