#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The controls of the main window that the core operations read and write. Each is read
// anew whenever an operation needs it, so an edit changed during a run is what the next
// request sends.
enum class Ctl {
    Msg,
    // page 0
    XLog,
    XSen,
    // page 3: the account values and the new adventure
    lbNome,
    lbEmail,
    lbIdx,
    lbLog,
    lbVip,
    lbTotCri,
    lbCda,
    lbValid,
    Edit1,
    Edit2,
    // page 4: the new account
    Edit14,
    Edit15,
    Edit16,
    Edit17,
    // page 5: the local adventure
    lbNog,
    lbTotScp,
    lbTotObj,
    lbTotImg,
    lbTotSom,
    // page 5: the service adventure
    lbNma,
    lbPfx,
    lbTtmScp,
    lbTtmObj,
    lbTtmImg,
    lbTtmSom,
};

enum class Page {
    Default = 0,
    Lixo = 1,
    LoadAdv = 2,
    Trevanda = 3,
    NewConta = 4,
    UpdDwn = 5,
    Abertura = 6
};

enum class Lamp { Maroon, Lime, Red };

// A selection label that is empty or still shows its initial "..." means nothing is selected.
inline bool nothingSelected(const QString& label) {
    return label.isEmpty() || label == QLatin1String("...");
}

// What an operation needs of the window: its controls, its indicators and the toolkit's
// services. The window implements it; tests and other front ends implement it too.
class FormPort {
  public:
    virtual ~FormPort() = default;

    virtual QString text(Ctl control) const = 0;
    virtual void setText(Ctl control, const QString& text) = 0;
    // Repaint a control at once (the status line while the window is kept busy).
    virtual void repaint(Ctl control) = 0;
    // Status line: set, and repaint at once when asked.
    void showMessage(const QString& text, bool repaintNow = false) {
        setText(Ctl::Msg, text);
        if (repaintNow) {
            repaint(Ctl::Msg);
        }
    }

    virtual void showPage(Page page) = 0;

    // The activity lamp: set its colour and repaint it at once.
    virtual void setLamp(Lamp colour) = 0;

    // The progress gauge; every change repaints it at once.
    virtual void setGaugeVisible(bool visible) = 0;
    virtual void setGaugeRange(int minimum, int maximum) = 0;
    virtual void setGaugeProgress(int progress) = 0;
    // One step more, never past the maximum.
    virtual void StepGauge() = 0;

    // The service adventure list Advs: kept sorted ignoring case.
    virtual void clearAdventures() = 0;
    virtual void addAdventure(const QString& line) = 0;
    // The selected line, or nothing when no line is selected.
    virtual std::optional<QString> selectedAdventure() const = 0;

    // btInt on the local folder page.
    virtual void setIntegrateVisible(bool visible) = 0;

    // Dispatch every event waiting in the queue, then return.
    virtual void processEvents() = 0;

    // The shell's "open" verb on a web address or a program file; its result is ignored.
    virtual void OpenWithShell(const QString& target, const QString& parameters) = 0;
};
