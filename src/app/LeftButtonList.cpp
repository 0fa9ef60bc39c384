/*
 * Filters mouse buttons at the viewport, before the list view can turn them into a selection or a
 * signal.
 */
#include "app/LeftButtonList.h"

#include <QMouseEvent>

LeftButtonList::LeftButtonList(QWidget* parent) : QListWidget(parent) {}

bool LeftButtonList::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                // Returning true ends the handling here, so QListWidget doesn't see the event.
                event->accept();
                return true;
            }
            break;
        default:
            break;
    }
    return QListWidget::viewportEvent(event);
}
