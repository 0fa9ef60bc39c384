#pragma once

#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/Controls.h"
#include "app/OperationGuard.h"
#include "app/WindowFrontEnd.h"
#include "session/Session.h"
#include "settings/SettingsFile.h"

class AdventureList;
class FolderList;
class GaugeWidget;
class ImageButton;
class LampWidget;
class Picture;
class PasswordProtector;
class QPaintEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QStyle;

// What a caller may replace: tests record errors and the quit instead of showing a modal box
// and ending the application, and keep their password key in a folder of their own.
struct TForm1Options {
    QString keyPath;                                // empty: the per-user default
    QString recordFolder;                           // the push records; empty: none kept
    std::function<void(const QString&)> showError;  // empty: the standard error box
    std::function<void()> quit;                     // empty: QCoreApplication::quit
};

// The main window: every control and the session (the HTTP client and the shared state). Its
// handlers run a session verb through the guard; WindowFrontEnd gives the verb the controls'
// inputs and copies the session's state onto the labels.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(const QString& programPath, TForm1Options options = {},
                    QWidget* parent = nullptr);
    ~TForm1() override;

    void showCentred();

    // Builds every page now. Only the opening page is built with the window; the others follow
    // its first paint, or come sooner when something reads, writes or shows one of them.
    void buildPages();

    // The controls by name, the indicators and the toolkit's services.
    QString text(Ctl control) const;
    void setText(Ctl control, const QString& text);
    using QWidget::repaint;
    // Repaint a control at once (the status line while the window is kept busy).
    void repaint(Ctl control);
    void showPage(Page page);
    // The activity lamp: set its colour and repaint it at once.
    void setLamp(Lamp colour);
    // The progress gauge; every change repaints it at once.
    void setGaugeVisible(bool visible);
    void setGaugeRange(int minimum, int maximum);
    void setGaugeProgress(int progress);
    void StepGauge();
    // The service adventure list Advs: kept sorted ignoring case.
    void clearAdventures();
    void addAdventure(const QString& line);
    std::optional<QString> selectedAdventure() const;
    // btInt on the local folder page.
    void setIntegrateVisible(bool visible);
    // Dispatch every event waiting in the queue, then return.
    void processEvents();
    void OpenWithShell(const QString& target, const QString& parameters);

    // The image buttons' faces (a copy of a template with the hint drawn on it).
    void PaintButtonUp(ImageButton* button, const QColor& colour);
    void PaintButtonDown(ImageButton* button, const QColor& colour);

    // The settings end step; runs once, at the latest when the window is destroyed.
    void FormDestroy();

    // Runs a handler through the guard: dropped while another one runs, failures to the
    // error box. False when dropped.
    bool runGuarded(const std::function<void()>& handler);

    Page currentPage() const;
    SessionState& sharedState() { return session_.state(); }
    HttpClient& http() { return session_.http(); }
    bool dragging() const { return Dragging; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildWindowControls();
    void needPages() const;
    QWidget* page(Page index) const;
    void buildLoginPage(QWidget* page);
    void buildFaceTemplates(QWidget* page);
    void buildScratchLists(QWidget* page);
    void buildFolderPage(QWidget* page);
    void buildAccountPage(QWidget* page);
    void buildNewAccountPage(QWidget* page);
    void buildTransferPage(QWidget* page);
    QWidget* addPage();
    ImageButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                           void (TForm1::*click)());
    QLabel* addValue(QWidget* page, Ctl control, const char* name, int x, int y);
    void addValueRow(QWidget* page, const QString& caption, Ctl control, const char* name,
                     int captionRight, int valueX, int y, int captionWidth);
    // An edit field labelled by `caption` for assistive technology.
    QLineEdit* addEntry(QWidget* page, QLabel* caption, Ctl control, const char* name,
                        const QRect& geometry, int maxLength = 0);

    void FormCreate(const QString& programPath);

    // Mouse on the background, the close button and the image buttons.
    void ImpMouseDown(QPoint at);
    void ImpMouseMove(QPoint at);
    void ImpMouseUp();
    void btFimMouseDown();
    void btFimMouseUp();
    void btGenMouseDown(ImageButton* button);
    void btGenMouseUp(ImageButton* button);

    // Clicks.
    void Image1Click();
    void btGenClick();
    void btMavClick();
    void btUsrClick();
    void btLogClick();
    void btVipClick();
    void btCrcClick();
    void btNwaClick();
    void btEx2Click();
    void AdventsClick(const QString& item);
    void btIntClick();
    void btEx1Click();
    void AdvsDblClick();
    void btEspClick();
    void btDowClick();

    TForm1Options options_;
    OperationGuard guard_;
    WindowFrontEnd frontEnd_{*this};
    Session session_{frontEnd_, frontEnd_};
    std::unique_ptr<PasswordProtector> protector_;
    std::unique_ptr<SettingsFile> settings_;
    bool destroyed_ = false;
    bool pagesBuilt_ = false;
    bool pagesQueued_ = false;
    // What the settings start step read, until the login page is built to show it.
    LoginFields startFields_;

    bool Dragging = false;
    int DragX = 0;
    int DragY = 0;

    QHash<Ctl, QLabel*> labels_;
    QHash<Ctl, QLineEdit*> edits_;
    QList<QLabel*> valueLabels_;
    QStyle* asteriskStyle_ = nullptr;

    Picture* Imp = nullptr;
    Picture* btFim = nullptr;
    Picture* Image1 = nullptr;
    Picture* bt0 = nullptr;
    Picture* bt1 = nullptr;
    Picture* bf0 = nullptr;
    Picture* bf1 = nullptr;
    QLabel* Msg = nullptr;
    LampWidget* Led = nullptr;
    GaugeWidget* G1 = nullptr;
    QStackedWidget* Abok1 = nullptr;
    QCheckBox* ckLmb = nullptr;
    AdventureList* Advs = nullptr;
    FolderList* Advents = nullptr;
    QListWidget* lsFiles = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    ImageButton* btGen = nullptr;
    ImageButton* btMav = nullptr;
    ImageButton* btUsr = nullptr;
    ImageButton* btLog = nullptr;
    ImageButton* btVip = nullptr;
    ImageButton* btVp2 = nullptr;
    ImageButton* btCrc = nullptr;
    ImageButton* btNwa = nullptr;
    ImageButton* btInt = nullptr;
    ImageButton* btEsp = nullptr;
    ImageButton* btDow = nullptr;
    ImageButton* btEx1 = nullptr;
    ImageButton* btEx2 = nullptr;
};
