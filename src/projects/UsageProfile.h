#pragma once
// How long the dyno ran at each road speed and wheel power: sample counts in
// 50 road-speed bands of 2 m/s by 150 wheel-power bands of 10 kW.

#include <QList>
#include <array>

class UsageProfile
{
public:
    static constexpr int SpeedBands = 50;
    static constexpr int PowerBands = 150;

    // speed in m/s, power in W, sample by sample; only 0 < v < 100 m/s and 0 < p < 1500 kW count.
    void addSamples(const QList<double>& speed, const QList<double>& power);
    void clear() { counts = {}; }
    qint64 count(int speedBand, int powerBand) const { return counts[speedBand][powerBand]; }
    qint64 speedBandCount(int speedBand) const;
    qint64 powerBandCount(int powerBand) const;

private:
    std::array<std::array<qint64, PowerBands>, SpeedBands> counts = {};
};
