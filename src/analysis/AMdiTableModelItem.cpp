/*
 * Finds the sample at which a run's master channel reaches each multiple of the step, and answers
 * cell queries from those samples. The update fills the sample list and its first step number,
 * then looks up the channel vectors again and marks their extreme rows. Cell queries pass a
 * table-wide step number that is turned into a row of this run, so runs starting at different
 * steps still line up. Keys, vectors and the two extreme-row lists run in parallel, indexed by
 * channel position.
 */
#include "analysis/AMdiTableModelItem.h"

#include "analysis/AbstractAMdiGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "channels/ChannelSetup.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDebug>
#include <cmath>
#include <limits>

AMdiTableModelItem::AMdiTableModelItem(RunData* runData)
    : run(runData)
{ }

void AMdiTableModelItem::update(double step, const ChannelSetup* masterSetup)
{
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(step > 0)) {
        qDebug() << "void AMdiTableModelItem::update(double, const ChannelSetup*)"
                 << "step<=0";
        return;
    }
    if (!masterSetup) {
        qDebug() << "void AMdiTableModelItem::update(double, const ChannelSetup*)"
                 << "no master channel setup";
        return;
    }
    if (!run)
        return;
    VectorChannel* master = run->findVectorChannelByKey(AnalyzeWidget::compareGraphVectorKey(masterSetup->key));
    if (!master)
        return;

    // In the unit shown, converted sample by sample: no copy of the whole channel.
    const PixelReducedCurve::DisplayValues_t values = AbstractAMdiGraphItem::displayValues(master);
    sampleIndex.clear();
    firstStep = 0;

    // Both ends of the selection are inclusive. They are clamped to the samples present, and at
    // least two must remain because the search below compares neighbours.
    QPair<int, int> range = run->getSelectionIndexRange();
    const int lo = qMax(0, range.first);
    const int hi = qMin(range.second, int(values.size()) - 1);
    const int size = hi - lo + 1;
    if (size >= 2) {
        double minimum = std::numeric_limits<double>::infinity();
        double maximum = -std::numeric_limits<double>::infinity();
        int minPos = -1;
        int maxPos = -1;
        for (int i = lo; i <= hi; ++i) {
            const double v = values[i];
            // A NaN sample fails both comparisons and is passed over. If no sample counts, the
            // infinities stay and the finite check below leaves the block empty.
            if (v < minimum) {
                minimum = v;
                minPos = i;
            }
            if (v > maximum) {
                maximum = v;
                maxPos = i;
            }
        }
        if (std::isfinite(minimum) && std::isfinite(maximum)) {
            // The first multiple of the step not below the minimum. With minimum 1240 and step
            // 500, ceil(2.48) gives 3, so row 0 stands for 1500. Row k then belongs to step number
            // firstStep + k, which holds because the target moves on only when a sample is
            // appended.
            firstStep = int(std::ceil(minimum / step));
            double target = firstStep * step;
            bool capped = false;
            // The order of the extremes decides the direction: minimum first is searched forwards,
            // otherwise backwards from the last sample, so the target climbs in both cases.
            if (minPos < maxPos) {
                int i = 0;
                while (i < size - 1) {
                    // Takes the sample at or just below the target. The index stays put after a
                    // hit, because one gap can span several steps: between 1400 and 2600 with step
                    // 500, the targets 1500, 2000 and 2500 all take the sample with 1400.
                    if (values[lo + i] <= target && target < values[lo + i + 1]) {
                        sampleIndex.append(lo + i);
                        target += step;
                    } else {
                        ++i;
                    }
                    if (target > maximum)
                        break;
                    if (sampleIndex.size() >= maxRows) {
                        capped = true;
                        break;
                    }
                }
            } else {
                int i = size - 1;
                while (i > 0) {
                    // Mirror of the forward search: the higher neighbour is the earlier sample, as
                    // in a falling master channel.
                    if (values[lo + i] <= target && target < values[lo + i - 1]) {
                        sampleIndex.append(lo + i);
                        target += step;
                    } else {
                        --i;
                    }
                    if (target > maximum)
                        break;
                    if (sampleIndex.size() >= maxRows) {
                        capped = true;
                        break;
                    }
                }
            }
            if (capped)
                qDebug() << "void AMdiTableModelItem::update(double, const ChannelSetup*)"
                         << "run" << run->getRunInfoText(RunField_name) << "step" << step << "stopped at" << maxRows
                         << "rows";
        }
    }

    // Runs even for an empty block, since row numbers kept from an earlier sample list would mark
    // the wrong cells.
    for (int c = 0; c < keys.size(); ++c) {
        vectors[c] = run->findVectorChannelByKey(keys[c]);
        updateMinMax(c);
    }
}

void AMdiTableModelItem::addChannel(const QString& key)
{
    keys.append(key);
    // A channel the run lacks still gets an entry, a null pointer, so that positions stay the same
    // in every list.
    vectors.append(run ? QPointer<VectorChannel>(run->findVectorChannelByKey(key)) : QPointer<VectorChannel>());
    minRow.append(-1);
    maxRow.append(-1);
    updateMinMax(int(keys.size()) - 1);
}

void AMdiTableModelItem::removeChannel(int position)
{
    if (position < 0 || position >= keys.size())
        return;
    keys.removeAt(position);
    vectors.removeAt(position);
    minRow.removeAt(position);
    maxRow.removeAt(position);
}

// Scans the block's rows, not the whole channel, so the marks refer to values the table can show.
// Without a vector or a valid value both rows stay -1, which matches no row.
void AMdiTableModelItem::updateMinMax(int channel)
{
    if (channel < 0 || channel >= keys.size())
        return;
    minRow[channel] = -1;
    maxRow[channel] = -1;
    VectorChannel* vector = vectors[channel];
    if (!vector)
        return;
    const QList<double> values = vector->getFilteredValues();
    double maximum = std::numeric_limits<double>::quiet_NaN();
    double minimum = maximum;
    for (int r = 0; r < sampleIndex.size(); ++r) {
        const int index = sampleIndex[r];
        if (index < 0 || index >= values.size())
            continue;
        const double v = values[index];
        if (std::isnan(v))
            continue;
        // The strict comparison keeps the first of equal values: 5, 9, 9 gives maximum row 1 and
        // minimum row 0. The NaN start lets the first valid value set both.
        if (std::isnan(maximum) || v > maximum) {
            maximum = v;
            maxRow[channel] = r;
        }
        if (std::isnan(minimum) || v < minimum) {
            minimum = v;
            minRow[channel] = r;
        }
    }
}

int AMdiTableModelItem::blockRow(int stepNumber) const
{
    // With firstStep 3 and five rows, step 4 is row 1, while steps 2 and 8 lie outside and give
    // -1.
    const int row = stepNumber - firstStep;
    return row >= 0 && row < sampleIndex.size() ? row : -1;
}

double AMdiTableModelItem::valueAt(int channel, int stepNumber) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int row = blockRow(stepNumber);
    if (row < 0 || channel < 0 || channel >= vectors.size())
        return nan;
    VectorChannel* vector = vectors[channel];
    if (!vector)
        return nan;
    const QList<double> values = vector->getFilteredValues();
    const int index = sampleIndex[row];
    return index >= 0 && index < values.size() ? values[index] : nan;
}

int AMdiTableModelItem::minMaxMark(int channel, int stepNumber) const
{
    const int row = blockRow(stepNumber);
    if (row < 0 || channel < 0 || channel >= maxRow.size())
        return 0;
    // The maximum is tested first, so a row that is both extremes, as with a single valid value,
    // is marked as maximum.
    if (maxRow[channel] == row)
        return 2;
    if (minRow[channel] == row)
        return 1;
    return 0;
}

ChannelSetup* AMdiTableModelItem::channelSetup(int channel) const
{
    if (channel < 0 || channel >= vectors.size() || !vectors[channel])
        return nullptr;
    return vectors[channel]->setup;
}

QString AMdiTableModelItem::cellText(int channel, int stepNumber, const AMdiTableModelItem* reference) const
{
    ChannelSetup* setup = channelSetup(channel);
    const double value = valueAt(channel, stepNumber);
    if (!setup || std::isnan(value))
        return QString();
    if (!reference || reference == this)
        return setup->formatValue(value);
    // The reference is asked for the same step number, not the same row, as its block may begin at
    // another step. A gap in either run leaves the cell empty.
    const double d = value - reference->valueAt(channel, stepNumber);
    if (std::isnan(d))
        return QString();
    // A difference takes only the unit's factor, because a constant offset, as between kelvin and
    // Celsius, cancels out.
    const double shown = setup->unit ? d * setup->unit->factor : d;
    const QString text = formatNumber(shown, setup->decimals);
    return d > 0 ? QStringLiteral("+") + text : text;
}

QColor AMdiTableModelItem::limitColor(int channel, int stepNumber) const
{
    ChannelSetup* setup = channelSetup(channel);
    const double v = valueAt(channel, stepNumber);
    if (!setup || !std::isfinite(v))
        return AppColors::windowTextColor;
    // Alarm limits come before warning limits, otherwise a value beyond both would get only the
    // warning colour. A limit that is NaN never matches.
    if (v > setup->alarmHigh)
        return AppColors::alarmHighColor;
    if (v > setup->warningHigh)
        return AppColors::warningHighColor;
    if (v < setup->alarmLow)
        return AppColors::alarmLowColor;
    if (v < setup->warningLow)
        return AppColors::warningLowColor;
    return AppColors::windowTextColor;
}
