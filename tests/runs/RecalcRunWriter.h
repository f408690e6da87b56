#pragma once
// Runs for recalculation tests: a dyno-settings schema with every setting the
// recalculation reads, and a run file written from a small description (run
// length, device code, frames by kind, settings), on top of RunFileFixture.

#include "RunFileFixture.h"
#include "TestDynoSchema.h"

#include "channels/ChannelId.h"
#include "runs/RunFrameRecords.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class RunData;

// The settings the recalculation stages read, with their real editor kinds.
class RecalcTestSchema : public TestDynoSchema
{
public:
    RecalcTestSchema();
};

struct RecalcRunSpec_t
{
    double runLength = 2.0;
    int deviceCode = 1;
    qint64 creationTimestamp = 1700000000000LL;
    // Runs before "4.9.0" number their rollers by frequency input.
    QByteArray softwareVersion = "5.0.0";
    // Frequency-input records by input (freq_1 .. freq_6); inputs 0 to 2 are
    // always written (a few 1 kHz periods when left empty).
    QList<quint32> freq[6];
    bool keepFreqEmpty[6] = {false, false, false, false, false, false};
    // Empty: two records of 20 °C, 101325 Pa, 50 % covering the run.
    QList<ambientFrame_t> ambient;
    bool noAmbient = false;
    // Empty: one load cell frame per 2 ms of loadCellV2 with zeros.
    QList<loadCellFrameV2_t> loadCellV2;
    QList<loadCellFrame_t> loadCell;
    bool noLoadCells = false;
    // Analog input records; empty "ain" and "hpAin" kinds when left empty.
    QList<ainFrame_t> ain;
    QList<ainFrame_t> ain2;
    QList<hpAinFrame_t> hpAin;
    // Run's settings by key, written with the kind of the schema.
    QList<QPair<QByteArray, QVariant>> settings;
    // Project fields written as doubles or ints.
    QList<QPair<QByteArray, QVariant>> projectFields;
    std::function<void(RunFileFixture&)> extra;
};

namespace RecalcRunWriter {

// 1 kHz periods at 32 MHz.
QList<quint32> steadyPulses(int count, quint32 ticks = 32000);
ambientFrame_t ambientRecord(double pressure, double celsius, double humidityPercent, quint32 timestampMs);
// A full-load pull on a single-roller dyno of device code 1: road speed
// linear from 30 to 200 km/h, engine speed from 2000 to 7000 rpm, wheel power
// rising to a peak of `peakPower` W at 70 % of the run and falling after it,
// measured by load cell 0 on roller 1 (roller diameter 0.5 m, input 0 with 60
// pulses per rotation, engine input 2 with 2 pulses per rotation, no edges on
// the other roller inputs, a zero loss model), ambient air 25 degC / 99 kPa / 40 %.
RecalcRunSpec_t rollerPull(double seconds = 20.0, double peakPower = 150e3);
// That pull with the frame kinds it does not write itself at the controller's
// rates (zero records), as the benchmarks of the main road read it; a name
// other than empty becomes the run's name.
RecalcRunSpec_t roadPull(double seconds, double peakPower, const QByteArray& name = QByteArray());
// The road speed (m/s), engine speed (rad/s) and wheel power (W) of that pull at t.
struct PullPoint_t
{
    double roadSpeed;
    double engineSpeed;
    double wheelPower;
};
PullPoint_t rollerPullAt(double t, double seconds = 20.0, double peakPower = 150e3);

// Raw values of a channel of the run; empty when it has no such channel.
const QList<double>& rawValues(const RunData& run, int family, int instance = 0);
inline const QList<double>& rawValues(const RunData& run, ChannelId id, int instance = 0)
{
    return rawValues(run, int(id), instance);
}
// Raw value of a channel at time t (s); NaN outside its samples or without the channel.
double rawValueAt(const RunData& run, ChannelId id, double t, int instance = 0);

// Writes the run; false when the file could not be written.
bool write(const QString& path, const RecalcRunSpec_t& spec);
// Writes the run and opens it with all its data read, not yet recalculated;
// null when it could not be written or read.
std::unique_ptr<RunData> writeAndLoad(const QString& path, const RecalcRunSpec_t& spec);

} // namespace RecalcRunWriter
