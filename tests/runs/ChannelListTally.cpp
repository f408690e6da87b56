/*
 * Walks every channel of the given runs and tallies the distinct value lists behind them, adding
 * up their bytes per channel family. Channels are counted before the duplicate check, lists after
 * it, so the two totals can differ.
 */
#include "ChannelListTally.h"

#include "channels/ChannelSetup.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

bool allPositiveZeros(const QList<double>& values)
{
    // Bitwise: -0.0 and NaN are values of their own.
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return v == 0.0 && !std::signbit(v); });
}

} // namespace

ChannelListTally_t ChannelListTally_t::of(const QList<RunData*>& runs)
{
    ChannelListTally_t out;
    QSet<const void*> seen;
    QHash<QString, qint64> byFamily;
    const QRegularExpression digits(QStringLiteral("\\d+"));
    for (RunData* run : runs) {
        if (!run)
            continue;
        for (VectorChannel* channel : run->getVectorChannels()) {
            ++out.channels;
            const QList<double>& values = channel->storedValues();
            // Lists sharing one buffer have the same data pointer, which identifies them here. A
            // shared list's bytes therefore go to the family of the first channel met.
            if (values.isEmpty() || seen.contains(values.constData()))
                continue;
            seen.insert(values.constData());
            const qint64 bytes = qint64(values.size()) * qint64(sizeof(double));
            out.bytes += bytes;
            ++out.lists;
            out.zeroLists += allPositiveZeros(values) ? 1 : 0;
            QString key = channel->setup ? channel->setup->key : QStringLiteral("?");
            // Each run of digits becomes one '#', so "a1_b22" and "a3_b4" both count under
            // "a#_b#".
            key.replace(digits, QStringLiteral("#"));
            byFamily[key] += bytes;
        }
    }
    for (auto it = byFamily.cbegin(); it != byFamily.cend(); ++it)
        out.largest.append({it.value(), it.key()});
    std::sort(out.largest.begin(), out.largest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // With fewer than five families, mid() returns them all.
    out.largest = out.largest.mid(0, 5);
    return out;
}

QString ChannelListTally_t::summary() const
{
    return QStringLiteral("%1 lists (%2 all zeros) of %3 channels, %4 MiB")
        .arg(lists)
        .arg(zeroLists)
        .arg(channels)
        .arg(bytes / 1048576.0, 0, 'f', 0);
}
