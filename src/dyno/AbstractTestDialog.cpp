/*
 * Tells listeners that the window is closing before the close event is accepted.
 */
#include "dyno/AbstractTestDialog.h"

#include <QCloseEvent>

AbstractTestDialog::AbstractTestDialog(QWidget* parent)
    : QDialog(parent)
{ }

void AbstractTestDialog::closeEvent(QCloseEvent* event)
{
    emit signal_windowClosed();
    event->accept();
}
