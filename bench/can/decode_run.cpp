// CAN decode of a recorded run: CanInputsModel::buildRunVectors over 1 M frames
// of 50 identifiers on two buses for 200 inputs (a quarter multiplexed, a third
// with a timeout, two masks), against the plain frames x inputs scan. Prints both
// times, the ratio to the 1 s target and whether the two results are identical
// (NaN points included).
//
//   bench_can_decode_run [--frames N] [--inputs N] [--repeat N]
#include "BenchProcessObjects.h"
#include "CanRunScanReference.h"
#include "TestUtil.h"
#include "can/CanInputsModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

namespace {

// Draws inputs and frames from one seeded generator, decodes them with the model several times and
// keeps the fastest pass. Both builders take their identifiers from benchIdentifier, so the frames
// meet the inputs. The reference scan then runs once on the same model and frames, and benchSame
// compares it with the last timed pass. The exit code carries the verdict.
constexpr double TargetSeconds = 1.0;
constexpr int Identifiers = 50;

quint32 benchIdentifier(int i)
{
    // The low byte stays 0xF1, so i only moves bits that a masked input still compares: i = 9
    // gives 0x18FE09F1.
    return 0x18FE0000u + quint32(i) * 0x100u + 0xF1u;
}

QList<CanInput*> benchInputs(int count, QRandomGenerator& random)
{
    QList<CanInput*> inputs;
    for (int i = 0; i < count; ++i) {
        auto* input = new CanInput();
        input->setName(QStringLiteral("signal %1").arg(i));
        // Inputs i and i + 50 share an identifier, so 200 inputs put four on each. Odd identifiers
        // go to channel 1.
        const int id = i % Identifiers;
        input->channelId = id % 2;
        input->canId = qint32(benchIdentifier(id));
        // Every tenth input listens to every source address.
        input->canMask = i % 10 == 9 ? 0x1FFFFF00u : 0xFFFFFFFFu;
        // Clears the bits outside the mask, so 0x18FE09F1 is stored as 0x18FE0900.
        if (input->canMask != 0xFFFFFFFFu)
            input->canId &= 0x1FFFFF00;
        input->endianness = i % 2;
        input->isSigned = (i / 2) % 2;
        input->bitCount = 8 << (i % 3);
        // Keeps the field inside the 8 data bytes: 32 bits draw an offset from 0 to 4, 8 bits from
        // 0 to 7.
        input->byteOffset = int(random.bounded(8 - input->bitCount / 8 + 1));
        input->multiplier = 0.125;
        input->offset = -40.0;
        input->compoundMessage = i % 4 == 0;
        input->compoundId = i % 3;
        input->compoundIdBitCount = 2;
        input->compoundIdBitOffset = input->endianness ? 0 : 56;
        input->timeoutEnable = i % 3 == 0;
        input->timeoutTime = 0.05;
        inputs.append(input);
    }
    return inputs;
}

QList<canFrame_t> benchFrames(int count, QRandomGenerator& random)
{
    QList<canFrame_t> frames;
    frames.reserve(count);
    quint32 ms = 0;
    for (int i = 0; i < count; ++i) {
        // Fifty frames share a stamp, so 1 M frames make 20,000 steps, about one in a hundred of
        // them 201 ms long instead of 1.
        if (i % 50 == 0)
            ms += 1 + (random.bounded(100) == 0 ? 200 : 0); // now and then a gap
        const int id = int(random.bounded(Identifiers));
        quint32 word = benchIdentifier(id);
        // Bit 31 marks the bus of odd identifiers: 9 becomes 0x98FE09F1. The address change below
        // leaves this bit alone.
        if (id % 2)
            word |= 0x80000000u;
        // Other source addresses for the masked inputs (and for nobody else).
        if (random.bounded(8) == 0)
            word = (word & ~0xFFu) | random.bounded(256u);
        frames.append(canFrame_t{random.generate64(), word, ms});
    }
    return frames;
}

bool benchSame(const QList<QList<double>>& a, const QList<QList<double>>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a.at(r).size() != b.at(r).size())
            return false;
        for (qsizetype i = 0; i < a.at(r).size(); ++i) {
            const double x = a.at(r).at(i);
            const double y = b.at(r).at(i);
            // Exact, with no tolerance. NaN is unequal even to itself, so a pair of NaNs needs its
            // own test.
            if (!(x == y || (std::isnan(x) && std::isnan(y))))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication constructor, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();

    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int frameCount = option("--frames", 1000000);
    const int inputCount = option("--inputs", 200);
    // Without at least one pass, best would stay at 1e300 and there would be no result to compare.
    const int repeat = qMax(1, option("--repeat", 3));

    // The fixed seed repeats the data on each start. Inputs draw first, so another --inputs count
    // changes the frames too.
    QRandomGenerator random(2026);
    CanInputsModel model(true);
    model.addChannels(benchInputs(inputCount, random), false);
    const QList<canFrame_t> frames = benchFrames(frameCount, random);

    double best = 1e300;
    QList<QList<double>> times;
    QList<QList<double>> values;
    qsizetype points = 0;
    for (int i = 0; i < repeat; ++i) {
        times.clear();
        values.clear();
        QElapsedTimer timer;
        timer.start();
        model.buildRunVectors(frames, times, values);
        best = qMin(best, timer.nsecsElapsed() / 1e9);
    }
    for (const QList<double>& row : std::as_const(times))
        points += row.size();

    QList<QList<double>> scanTimes;
    QList<QList<double>> scanValues;
    QElapsedTimer scanTimer;
    scanTimer.start();
    CanRunScanReference::buildRunVectors(model, frames, scanTimes, scanValues);
    const double scan = scanTimer.nsecsElapsed() / 1e9;
    const bool same = benchSame(times, scanTimes) && benchSame(values, scanValues);

    std::printf("CAN decode of a run: %d frames, %d identifiers, %d inputs, %lld points\n", frameCount, Identifiers,
                inputCount, static_cast<long long>(points));
    std::printf("buildRunVectors: %.3f s (best of %d), %.3f of the %.1f s target\n", best, repeat, best / TargetSeconds,
                TargetSeconds);
    std::printf("plain frames x inputs scan: %.3f s (%.1f x the indexed pass)\n", scan, scan / best);
    std::printf("results identical: %s\n", same ? "yes" : "NO");
    // The limit stays 1 s whatever --frames says, and a mismatch fails the run however fast it
    // was.
    return same && best <= TargetSeconds ? 0 : 1;
}
