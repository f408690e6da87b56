#pragma once
// One loaded run's block of columns in the result table: the samples where
// the master channel reaches each step value, and the chosen channels' values
// there.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class ChannelSetup;
class RunData;
class VectorChannel;

class AMdiTableModelItem
{
public:
    explicit AMdiTableModelItem(RunData* runData);

    // A mistyped step must not fill memory: a block never grows beyond this.
    static constexpr int maxRows = 100000;

    void update(double step, const ChannelSetup* masterSetup);
    void addChannel(const QString& key);
    void removeChannel(int position);
    void updateMinMax(int channel);

    int rowCount() const { return int(sampleIndex.size()); }
    // Filtered SI value; NaN outside the block or without vector.
    double valueAt(int channel, int stepNumber) const;
    // 2 = first maximum, 1 = first minimum, 0 otherwise.
    int minMaxMark(int channel, int stepNumber) const;
    QString cellText(int channel, int stepNumber, const AMdiTableModelItem* reference) const;
    QColor limitColor(int channel, int stepNumber) const;
    ChannelSetup* channelSetup(int channel) const;

    QList<QString> keys;
    QList<QPointer<VectorChannel>> vectors;
    QList<int> maxRow;
    QList<int> minRow;
    RunData* run = nullptr;
    QList<int> sampleIndex;
    int firstStep = 0;

private:
    int blockRow(int stepNumber) const;
};
