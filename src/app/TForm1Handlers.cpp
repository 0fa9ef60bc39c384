#include <QCoreApplication>
#include <QThread>

#include "adventure/LocalAdventure.h"
#include "app/ImageButton.h"
#include "app/TForm1.h"
#include "app/WindowPorts.h"
#include "mirror/Mirror.h"
#include "service/Account.h"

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

// Each handler that reaches the service or the disk runs one core operation; the table in
// docs/DEVELOPING.md lists them.
void TForm1::Image1Click() {
    showPage(Page::Default);
}

void TForm1::btGenClick() {
    showPage(Page::LoadAdv);
}

void TForm1::btUsrClick() {
    showPage(Page::NewConta);
}

void TForm1::btMavClick() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).openAccount();
}

void TForm1::btLogClick() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).logIn();
}

void TForm1::btVipClick() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).openVipPage();
}

void TForm1::btCrcClick() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).createAccount();
}

void TForm1::btNwaClick() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).createAdventure();
}

void TForm1::btEx2Click() {
    WindowPorts ports(*this);
    Account(ports.all(), state, Http).openGamePage();
}

void TForm1::AdventsClick(const QString& item) {
    WindowPorts ports(*this);
    LocalAdventure(ports.all(), state).chooseFolder(item);
}

void TForm1::btIntClick() {
    WindowPorts ports(*this);
    LocalAdventure(ports.all(), state).countLocal();
}

void TForm1::btEx1Click() {
    WindowPorts ports(*this);
    LocalAdventure(ports.all(), state).startGame();
}

void TForm1::AdvsDblClick() {
    WindowPorts ports(*this);
    Mirror(ports.all(), state, Http).selectServerAdventure();
}

void TForm1::btEspClick() {
    WindowPorts ports(*this);
    Mirror(ports.all(), state, Http).upload();
}

void TForm1::btDowClick() {
    WindowPorts ports(*this);
    Mirror(ports.all(), state, Http).download();
}
