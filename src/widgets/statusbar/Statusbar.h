#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QHBoxLayout;
class ClockWidget;
class ProgressWidget;

// The main window's status row: a clock and the two-level progress display.
class Statusbar : public QWidget
{
    Q_OBJECT
public:
    explicit Statusbar(QWidget* parent = nullptr);

    // Called once when the settings are ready; this edition has nothing to start.
    void start();

    QHBoxLayout* rowLayout = nullptr;
    ClockWidget* clockWidget = nullptr;
    ProgressWidget* progressWidget = nullptr;

public slots:
    // No controller and no vehicle bus are driven in this edition.
    void slot_updateMCUFPS();
    void slot_obdCustomContextMenu(QPoint pos);
    void slot_setOBDLabelColor(QColor color);
    void slot_setOBDLabelText(QString text);
};
