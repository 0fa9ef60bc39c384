/*
 * Shows the message in a modal box and returns when the user closes it.
 */
#include "app/ErrorBox.h"

#include <QMessageBox>

void showErrorBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
