#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/ImageButton.h"
#include "app/Picture.h"
#include "app/TForm1.h"
#include "support/AdventureFolders.h"

// A main window in a temporary program folder of its own, with the error box and the quit
// recorded instead of shown or carried out.
struct FormFixture {
    // `allPages` false leaves the window as the program starts it: the opening page alone.
    // `recordFolder` empty: the window keeps no push record.
    explicit FormFixture(const QString& programName = QStringLiteral("integrador.bin"),
                         bool allPages = true, const QString& recordFolder = {}) {
        TForm1Options options;
        options.recordFolder = recordFolder;
        options.keyPath = dir.filePath(QStringLiteral("password.key"));
        options.showError = [this](const QString& text) { errors << text; };
        options.quit = [this] {
            ++quits;
            if (onQuit) {
                onQuit();
            }
        };
        form = std::make_unique<TForm1>(dir.filePath(programName), options);
        // Tests look controls up by name, on every page.
        if (allPages) {
            form->buildPages();
        }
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

    // Both sides chosen, as the user leaves them before a transfer: the empty local adventure
    // "Jogo" beside the service's "cast", logged in as "ana" with the password "pw". False when
    // the folder could not be made.
    bool chooseBothSides() {
        if (!makeEmptyAdventure(dir.path(), "Jogo")) {
            return false;
        }
        SessionState& state = form->sharedState();
        state.AdvName = QStringLiteral("Jogo");
        state.AdvDir = dir.path() + QStringLiteral("/Jogo/");
        state.localName = QStringLiteral("Jogo");
        state.serverPrefix = QStringLiteral("cast");
        state.account[AccountField::Login] = QStringLiteral("ana");
        form->setText(Ctl::XSen, QStringLiteral("pw"));
        return true;
    }

    QTemporaryDir dir;
    QStringList errors;
    int quits = 0;
    std::function<void()> onQuit;
    std::unique_ptr<TForm1> form;
};
