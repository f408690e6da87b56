#pragma once

#include <QWidget>

class QProgressBar;

// Two stacked bars: overall progress above, progress of the current step below.
// A 0 on either level opens a busy period (busy cursor), a 1 closes it.
class ProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWidget(QWidget* parent = nullptr);
    ~ProgressWidget() override;

    QProgressBar* mainBar = nullptr;
    QProgressBar* subBar = nullptr;
    float progress = 1;
    float subProgress = 1;

public slots:
    void slot_setProgress(float f);
    void slot_setSubProgress(float f);

private:
    void setBusy(bool& levelBusy, bool busy);

    // One flag per level: the cursor is popped exactly as often as it was
    // pushed, whatever order of values the callers send.
    bool mainBusy = false;
    bool subBusy = false;
};
