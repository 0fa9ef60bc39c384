/*
 * Runs the main window: it loads the settings at start, saves the login fields at the end, and
 * gives access to the controls in between. The constructor builds the first controls and then
 * calls FormCreate(); the first paint queues buildPages() for the rest. Methods that touch the
 * later pages call needPages() first, while the lamp and gauge methods go straight to their
 * widgets. runGuarded() lets one handler run at a time, and failures at start and end are shown
 * through the same guard.
 */
#include "app/TForm1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>

#include "app/AdventureList.h"
#include "app/AppPaths.h"
#include "app/ButtonFace.h"
#include "app/ErrorBox.h"
#include "app/FontSystem.h"
#include "app/Gauge.h"
#include "app/ImageButton.h"
#include "app/Lamp.h"
#include "app/ShellOpen.h"
#include "core/Failure.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"

namespace {

const QString kTitle = QStringLiteral("Integrador Velmora / Trevanda");

// Turns a Failure or a standard exception into its text, and gives nullopt when the step succeeds.
// Exceptions of other types pass through.
std::optional<QString> failureText(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& error) {
        return error.text();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

}  // namespace

TForm1::TForm1(const QString& programPath, TForm1Options options, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      options_(std::move(options)),
      guard_([this](const QString& text) {
          // An injected showError replaces the box. A failure during construction comes before the
          // window is visible, so the box then gets no parent.
          if (options_.showError) {
              options_.showError(text);
          } else {
              showErrorBox(isVisible() ? this : nullptr, kTitle, text);
          }
      }) {
    session_.setRecordFolder(options_.recordFolder);
    setFixedSize(870, 520);
    setWindowTitle(kTitle);
    // Must come before FormCreate(), which switches the page and paints button faces on these
    // controls.
    buildWindowControls();
    FormCreate(programPath);
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::showCentred() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On an available area of 1920 by 1080 at the origin the centres are (959, 539) and (434,
    // 259), so the window moves to (525, 280).
    move(screen.center() - rect().center());
    show();
}

void TForm1::FormCreate(const QString& programPath) {
    SessionState& state = session_.state();
    state.AppDir = appDirOf(programPath);
    state.AppName = appNameOf(programPath);

    LoginFields fields;
    const std::optional<QString> failure = failureText([&] {
        // The settings file takes a reference to the protector, so the protector is made first. If
        // either constructor throws, settings_ stays null and FormDestroy() saves nothing.
        protector_ = std::make_unique<PasswordProtector>(options_.keyPath);
        settings_ = std::make_unique<SettingsFile>(
            state.AppDir + state.AppName + QStringLiteral(".ini"), *protector_);
        settings_->startStep(fields);
    });
    // What the start step filled before a failure still applies, once the login page is built.
    startFields_ = fields;
    if (failure) {
        guard_.present(*failure);
    }

    // These steps don't depend on the settings, so they run after a failure too. The buttons
    // of the other pages get their faces, and Advs its flat border, when those pages are built.
    showPage(Page::Abertura);
    // The captions are the first text measured.
    awaitFontSystem();
    for (ImageButton* button : {btGen, btMav}) {
        PaintButtonUp(button, Qt::black);
    }
}

void TForm1::paintEvent(QPaintEvent*) {
    // The rest of the window is built once the opening page is on the screen.
    if (!pagesBuilt_ && !pagesQueued_) {
        // Set before the call is queued, so further paints that arrive before buildPages() runs
        // don't queue it again.
        pagesQueued_ = true;
        QMetaObject::invokeMethod(this, &TForm1::buildPages, Qt::QueuedConnection);
    }
}

void TForm1::FormDestroy() {
    // A second call returns here, so the end step runs at most once even when FormDestroy() was
    // called before the destructor.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (!settings_) {
        return;
    }
    // Never built, the login page still holds what the start step read.
    const LoginFields fields =
        pagesBuilt_ ? LoginFields{text(Ctl::XLog), ckLmb->isChecked(), text(Ctl::XSen)}
                    : startFields_;
    // This also runs from the destructor, where an escaping exception would end the program, so a
    // failure is turned into text and shown.
    if (const auto failure = failureText([&] { settings_->endStep(fields); })) {
        guard_.present(*failure);
    }
}

bool TForm1::runGuarded(const std::function<void()>& handler) {
    return guard_.run(handler);
}

void TForm1::PaintButtonUp(ImageButton* button, const QColor& colour) {
    // The face is drawn afresh from bt0's image, with the button's hint as caption, so bt0 must
    // have its image by now.
    button->setImage(captionedFace(bt0->image(), button->width(), button->hint(), colour, 0, 4));
    button->repaint();
}

void TForm1::PaintButtonDown(ImageButton* button, const QColor& colour) {
    button->setImage(captionedFace(bt1->image(), button->width(), button->hint(), colour, -2, 6));
    button->repaint();
    // Unlike PaintButtonUp(), this also empties the status line; setText() calls needPages() on
    // the way.
    setText(Ctl::Msg, QString());
}

// Looks among the labels first, then the entries; a control found in neither gives an empty
// string.
QString TForm1::text(Ctl control) const {
    needPages();
    if (const QLabel* label = labels_.value(control)) {
        return label->text();
    }
    if (const QLineEdit* edit = edits_.value(control)) {
        return edit->text();
    }
    return {};
}

void TForm1::setText(Ctl control, const QString& value) {
    needPages();
    if (QLabel* label = labels_.value(control)) {
        label->setText(value);
        // Labels in valueLabels_ are resized to fit the new text; the others keep their size.
        if (valueLabels_.contains(label)) {
            label->adjustSize();
        }
    } else if (QLineEdit* edit = edits_.value(control)) {
        edit->setText(value);
    }
}

void TForm1::repaint(Ctl control) {
    needPages();
    if (QWidget* widget = labels_.value(control)) {
        widget->repaint();
    } else if (QWidget* entry = edits_.value(control)) {
        entry->repaint();
    }
}

void TForm1::showPage(Page page) {
    // The opening page is exempt, so FormCreate() can show it before the other pages are built.
    if (page != Page::Abertura) {
        needPages();
    }
    // The enum value is the stack index, so the pages must be added to Abok1 in the order of Page.
    Abok1->setCurrentIndex(int(page));
}

Page TForm1::currentPage() const {
    return Page(Abok1->currentIndex());
}

void TForm1::setLamp(Lamp colour) {
    switch (colour) {
        case Lamp::Maroon:
            Led->setColour(QColor(128, 0, 0));
            break;
        case Lamp::Lime:
            Led->setColour(QColor(0, 255, 0));
            break;
        case Lamp::Red:
            Led->setColour(QColor(255, 0, 0));
            break;
    }
}

void TForm1::setGaugeVisible(bool visible) {
    G1->setVisible(visible);
    if (visible) {
        G1->repaint();
    } else {
        // Repaints the strip the gauge covered at once, without waiting for the event loop. The
        // QWidget:: prefix is needed because repaint(Ctl) hides the base overloads.
        QWidget::repaint(G1->geometry());
    }
}

void TForm1::setGaugeRange(int minimum, int maximum) {
    G1->setRange(minimum, maximum);
}

void TForm1::setGaugeProgress(int progress) {
    G1->setProgress(progress);
}

void TForm1::StepGauge() {
    G1->step();
}

void TForm1::clearAdventures() {
    needPages();
    Advs->clear();
}

void TForm1::addAdventure(const QString& line) {
    needPages();
    Advs->addSorted(line);
}

std::optional<QString> TForm1::selectedAdventure() const {
    needPages();
    return Advs->selectedLine();
}

void TForm1::setIntegrateVisible(bool visible) {
    needPages();
    btInt->setVisible(visible);
}

void TForm1::processEvents() {
    // Pending input may start another handler from inside the running one; if it comes through
    // runGuarded(), the guard drops it.
    QCoreApplication::processEvents();
}

void TForm1::OpenWithShell(const QString& target, const QString& parameters) {
    openWithShell(target, parameters);
}
