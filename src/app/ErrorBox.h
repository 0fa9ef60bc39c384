#pragma once

#include <QString>

class QWidget;

// The standard error box: a critical message with an OK button, shown modally. The text
// often comes from the service or names a file, so it is shown as it is, never read as
// markup: no picture is loaded and no link is made from it.
void showErrorBox(QWidget* parent, const QString& title, const QString& text);
