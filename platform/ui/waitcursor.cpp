/*
 * Sets Qt's override cursor for a guard's lifetime; guards nest, since Qt stacks these cursors.
 */
#include "platform/ui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

TkxWaitCursor::TkxWaitCursor(Qt::CursorShape Shape) {
    QGuiApplication::setOverrideCursor(QCursor(Shape));
}

TkxWaitCursor::~TkxWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}
