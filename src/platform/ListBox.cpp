/*
 * Ignoring the wheel event passes it on to the parent widget.
 */
#include "ListBox.h"

#include <QWheelEvent>

void ListBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
