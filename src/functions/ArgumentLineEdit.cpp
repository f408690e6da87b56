/*
 * Accepts the double-click and signals it, without calling QLineEdit's own handler.
 */
#include "functions/ArgumentLineEdit.h"

#include <QMouseEvent>

ArgumentLineEdit::ArgumentLineEdit(QWidget* parent)
    : QLineEdit(parent)
{ }

void ArgumentLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit signal_mouseDoubleClicked();
}
