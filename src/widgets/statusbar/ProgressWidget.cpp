/*
 * Shows progress values from 0 to 1 on two bars and holds the application's wait cursor while a
 * level is busy. Both slots go through setBusy, the one place that touches the cursor.
 */
#include "widgets/statusbar/ProgressWidget.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// Bars start full, which is also how a finished operation looks.
QProgressBar* makeBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(100);
    bar->setTextVisible(false);
    return bar;
}
} // namespace

ProgressWidget::ProgressWidget(QWidget* parent)
    : QWidget(parent)
{
    setMaximumWidth(80);
    mainBar = makeBar(this);
    subBar = makeBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mainBar);
    layout->addWidget(subBar);
}

ProgressWidget::~ProgressWidget()
{
    // A widget destroyed in the middle of an operation must not leave the
    // application stuck with the busy cursor.
    setBusy(mainBusy, false);
    setBusy(subBusy, false);
}

// Override cursors form a stack shared by the whole application, so a repeated 0 must not push
// again, nor a repeated 1 pop another owner's cursor.
void ProgressWidget::setBusy(bool& levelBusy, bool busy)
{
    if (levelBusy == busy)
        return;
    levelBusy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Only exactly 0 and 1 switch the busy state: 0.999 shows 99 and keeps the cursor. Every value but
// 1 also empties the lower bar for the next step.
void ProgressWidget::slot_setProgress(float f)
{
    if (f == 0)
        setBusy(mainBusy, true);
    if (f != 1) {
        progress = f;
        mainBar->setValue(int(f * 100));
        subBar->setValue(0);
    } else {
        setBusy(mainBusy, false);
        progress = 1;
        mainBar->setValue(100);
        subBar->setValue(100);
    }
}

void ProgressWidget::slot_setSubProgress(float f)
{
    if (f == 0)
        setBusy(subBusy, true);
    else if (f == 1)
        setBusy(subBusy, false);
    subProgress = f;
    subBar->setValue(int(f * 100));
}
