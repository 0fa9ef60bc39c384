/*
 * Supplies Qt with a factory that maps a drawn control's class name to an accessible interface: a
 * pressable button, an indicator or a progress bar. Null leaves the object to Qt's own handling.
 * The interfaces keep no copy of a control's state; they ask the live widget at each call, so a
 * screen reader gets the current progress.
 */
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "app/Gauge.h"
#include "app/Lamp.h"
#include "app/Picture.h"

namespace {

// Pressed the way a left click presses it, so the click goes through the same handlers and
// guard as the mouse's.
class PictureButtonAccessible : public QAccessibleWidget {
  public:
    explicit PictureButtonAccessible(Picture* picture)
        : QAccessibleWidget(picture, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            static_cast<Picture*>(widget())->click();
        }
    }
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit GaugeAccessible(GaugeWidget* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    // The cast matters: the value interface is the second base class and lies at another address
    // than the first, so a bare `this` returned as void* would point at the wrong part of the
    // object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return gauge()->progress(); }
    // The operations set the progress; the user can't.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    GaugeWidget* gauge() const { return static_cast<GaugeWidget*>(widget()); }
};

QAccessibleInterface* drawnControl(const QString& className, QObject* object) {
    if (className == QLatin1String("Picture")) {
        auto* picture = static_cast<Picture*>(object);
        // After null Qt goes on to try the superclass names, so a picture that isn't a button is
        // still described as an ordinary widget.
        return picture->actsAsButton() ? new PictureButtonAccessible(picture) : nullptr;
    }
    if (className == QLatin1String("LampWidget")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Indicator);
    }
    if (className == QLatin1String("GaugeWidget")) {
        return new GaugeAccessible(static_cast<GaugeWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void installAccessibleControls() {
    // The static's initialiser runs once, on the first call, so later calls don't install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&drawnControl);
        return true;
    }();
    (void)installed;
}
