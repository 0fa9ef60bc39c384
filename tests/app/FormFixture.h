#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/ImageButton.h"
#include "app/Picture.h"
#include "app/TForm1.h"

// A main window in a temporary program folder of its own, with the error box and the quit
// recorded instead of shown or carried out.
struct FormFixture {
    explicit FormFixture(const QString& programName = QStringLiteral("integrador.bin")) {
        TForm1Options options;
        options.keyPath = dir.filePath(QStringLiteral("password.key"));
        options.showError = [this](const QString& text) { errors << text; };
        options.quit = [this] {
            ++quits;
            if (onQuit) {
                onQuit();
            }
        };
        form = std::make_unique<TForm1>(dir.filePath(programName), options);
    }

    template <typename T = ImageButton>
    T* child(const char* name) const {
        T* widget = form->findChild<T*>(QLatin1String(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

    QPoint inside() const { return QPoint(10, 10); }

    QTemporaryDir dir;
    QStringList errors;
    int quits = 0;
    std::function<void()> onQuit;
    std::unique_ptr<TForm1> form;
};
