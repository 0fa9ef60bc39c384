#pragma once

#include <QString>

enum class Lamp { Maroon, Lime, Red };

// How a running operation shows that it is alive: the status line, the activity lamp, the
// progress gauge, and a moment for the front end to handle what is waiting (a window repaints
// and can still be dragged or closed). Each call takes effect at once.
class Indicators {
  public:
    virtual ~Indicators() = default;

    // The status line: set it, and paint it at once while the front end is kept busy.
    virtual void setStatus(const QString& text) = 0;
    virtual void paintStatus() = 0;
    void showStatusNow(const QString& text) {
        setStatus(text);
        paintStatus();
    }

    virtual void setLamp(Lamp colour) = 0;

    virtual void setGaugeVisible(bool visible) = 0;
    virtual void setGaugeRange(int minimum, int maximum) = 0;
    virtual void setGaugeProgress(int progress) = 0;
    // One step more, never past the maximum.
    virtual void stepGauge() = 0;

    // Handle every pending event of the front end, then return.
    virtual void processPendingEvents() = 0;
};
