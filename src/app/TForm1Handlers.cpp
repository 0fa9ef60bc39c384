#include <QCoreApplication>
#include <QThread>

#include "adventure/LocalAdventure.h"
#include "app/ImageButton.h"
#include "app/TForm1.h"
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

void TForm1::Image1Click() {
    showPage(Page::Default);
}

void TForm1::btGenClick() {
    showPage(Page::LoadAdv);
}

void TForm1::btMavClick() {
    Account(*this, state, Http).btMavClick();
}

void TForm1::btUsrClick() {
    showPage(Page::NewConta);
}

void TForm1::btLogClick() {
    Account(*this, state, Http).btLogClick();
}

void TForm1::btVipClick() {
    Account(*this, state, Http).btVipClick();
}

void TForm1::btCrcClick() {
    Account(*this, state, Http).btCrcClick();
}

void TForm1::btNwaClick() {
    Account(*this, state, Http).btNwaClick();
}

void TForm1::btEx2Click() {
    Account(*this, state, Http).btEx2Click();
}

void TForm1::AdventsClick(const QString& item) {
    LocalAdventure(*this, state).AdventsClick(item);
}

void TForm1::btIntClick() {
    LocalAdventure(*this, state).btIntClick();
}

void TForm1::btEx1Click() {
    LocalAdventure(*this, state).btEx1Click();
}

void TForm1::AdvsDblClick() {
    Mirror(*this, state, Http).AdvsDblClick();
}

void TForm1::btEspClick() {
    Mirror(*this, state, Http).btEspClick();
}

void TForm1::btDowClick() {
    Mirror(*this, state, Http).btDowClick();
}
