#pragma once

#include <QWidget>

// Placeholder: the main window is built by the window issue.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const QString& programPath, QWidget* parent = nullptr);
    void showCentred();
};
