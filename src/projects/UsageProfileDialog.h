#pragma once
// The dyno usage profile in three plots: time over road speed and wheel power as
// a colour map, time at each speed and time at each power.

#include <QDialog>

class QCPColorMap;
class QCustomPlot;
class UsageProfile;

class UsageProfileDialog : public QDialog
{
    Q_OBJECT

public:
    // sampleSeconds: the duration of one sample.
    UsageProfileDialog(const UsageProfile& profile, double sampleSeconds, QWidget* parent = nullptr);

    QCustomPlot* getMapPlot() const { return mapPlot; }
    QCustomPlot* getSpeedPlot() const { return speedPlot; }
    QCustomPlot* getPowerPlot() const { return powerPlot; }
    QCPColorMap* getColorMap() const { return colorMap; }

private:
    QCustomPlot* mapPlot = nullptr;
    QCustomPlot* speedPlot = nullptr;
    QCustomPlot* powerPlot = nullptr;
    QCPColorMap* colorMap = nullptr;
};
