/*
 * Writes a run to a CSV file: optional blocks of key and value lines, a header row, then sample
 * rows on an even time grid. The columns are gathered first as channel pointers, then resampled
 * into plain lists of numbers, and the rows are written from those lists alone. This order
 * matters, because the preset's channel copies are freed once the lists are filled. Recalculation
 * is held off from the opening of the file until it is closed. Failures are shown to the user and
 * returned as -1.
 */
#include "runs/RunData.h"

#include "app/MySettings.h"
#include "channels/AbstractChannel.h"
#include "channels/ChannelFlag.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/Globals.h"
#include "lib/Quantity.h"
#include "lib/Tools.h"
#include "lib/signal/Resample.h"
#include "runs/RunFieldTexts.h"
#include "runs/VectorChannel.h"

#include <QDebug>
#include <QFile>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStringConverter>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The file is opened without text translation, so this pair reaches the disk unchanged on every
// platform.
const char* const CsvLineEnd = "\r\n";

// RFC 4180: an embedded double quote is doubled.
QString csvQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The time channel's key and those of the channels the analysis widgets show, each once.
QStringList shownChannelKeys()
{
    QStringList keys;
    if (RunChannel* time = channels.getChannel(ChannelId::time, 0))
        keys.append(time->getVectorKey(-1, QString(), -1));
    keys += RunData::shownChannelKeysHook()();
    // Keeps the first occurrence, so time stays in front even when the hook lists it again.
    keys.removeDuplicates();
    return keys;
}

// The rarov preset's block of key and value lines; its numbers at the stream's precision.
void writeRarovBlock(QTextStream& out, const RunData& run)
{
    // Each value goes through a stream of its own so that it can be quoted as a whole. A new
    // stream starts with its default precision, hence the copy of the outer one.
    const auto line = [&out](const char* name, const auto& value) {
        QString text;
        QTextStream valueStream(&text);
        valueStream.setRealNumberPrecision(out.realNumberPrecision());
        valueStream << value;
        valueStream.flush();
        out << csvQuoted(QString::fromLatin1(name)) << ',' << csvQuoted(text) << CsvLineEnd;
    };
    // A field the run lacks is written as 0, not left blank.
    const auto runDouble = [&run](RunListFieldId id) { return run.getRunInfo(id, 0.0).toDouble(); };
    const auto projectDouble = [&run](ProjectListFieldId id) { return run.getProjectInfo(id, 0.0).toDouble(); };
    out << "\"rarov_softwareName\",\"OSTREL\"\r\n";
    line("rarov_activeSoftwareVersion", MySettings::instance().currentVersion.text());
    line("rarov_hardware", run.getRunInfoText(RunField_deviceCode));
    line("rarov_ambientTemperature [K]", runDouble(RunField_ambientTemperature));
    line("rarov_ambientPressure [Pa]", runDouble(RunField_ambientPressure));
    // Stored as a fraction and written in percent: 0.45 becomes 45.
    line("rarov_ambientHumidity [%]", runDouble(RunField_ambientHumidity) * 100.0);
    line("rarov_ambientCorrectionFactor [%]", runDouble(RunField_enginePowerCorrectionValue) * 100.0);
    line("rarov_ambientCorrectionStandard", run.getRunInfoText(RunField_enginePowerCorrectionStandard));
    line("rarov_runSoftwareVersion", run.getRunInfoText(RunField_createdWithSoftwareVersion));
    // Kept as an integer, so the stream's precision for real numbers cannot round it or give it an
    // exponent.
    line("rarov_runTimestamp", run.getRunInfo(RunField_creationTimestamp, 0).toLongLong());
    line("rarov_runComment", run.getRunInfo(RunField_comment).toString());
    line("rarov_runName", run.getRunInfo(RunField_name).toString());
    line("rarov_vehicleWeight [kg]", projectDouble(ProjectField_mass));
    line("rarov_vehicleMake", run.getProjectInfoText(ProjectField_brand));
    line("rarov_vehicleModel", run.getProjectInfoText(ProjectField_model));
    line("rarov_vehicleSeries", run.getProjectInfoText(ProjectField_series));
    line("rarov_vehicleYear", run.getProjectInfoText(ProjectField_productionYear));
    // The factor turns cubic metres into litres: 0.002 is written as 2.
    line("rarov_engineDisplacement [L]", projectDouble(ProjectField_displacement) * 1000.0);
    line("rarov_engineValveCount", run.getProjectInfo(ProjectField_valveCount, 0).toInt());
    line("rarov_engineBoostType", run.getProjectInfoText(ProjectField_engineBoostType));
    line("rarov_engineCode", run.getProjectInfoText(ProjectField_engineCode));
    line("rarov_customerEmail", run.getProjectInfo(ProjectField_customerEmail).toString());
    line("rarov_projectName", run.getProjectInfo(ProjectField_projectName).toString());
}

// The fields of one table that a user sees, title and text, under a heading.
template<typename Text>
void writeFieldBlock(QTextStream& out, const QString& heading, RunFieldTexts::Table table, int count, Text textOf)
{
    // The leading line end leaves a blank line between this block and whatever precedes it.
    out << CsvLineEnd << heading << CsvLineEnd;
    for (int field = 0; field < count; ++field) {
        if (RunFieldTexts::isInternal(table, field))
            continue;
        out << csvQuoted(RunFieldTexts::title(table, field)) << ',' << csvQuoted(textOf(field)) << CsvLineEnd;
    }
}

void writeInfoHeader(QTextStream& out, const RunData& run)
{
    writeFieldBlock(out, RunData::tr("Project information"), RunFieldTexts::ProjectTable, ProjectField_COUNT,
                    [&run](int field) { return run.getProjectInfoText(ProjectListFieldId(field)); });
    writeFieldBlock(out, RunData::tr("Run information"), RunFieldTexts::RunTable, RunField_COUNT,
                    [&run](int field) { return run.getRunInfoText(RunListFieldId(field)); });
    out << CsvLineEnd;
}

// The exported columns: the rarov copies (owned here), then the run's channels.
struct CsvColumns_t
{
    // Owns the objects that the first entries of `channels` point to. Once this is cleared, those
    // pointers must not be followed.
    std::vector<std::unique_ptr<VectorChannel>> rarovCopies;
    // Runs parallel to `present`: each append to one needs an append to the other, or
    // resampledColumns() tests the wrong column.
    QList<VectorChannel*> channels;
    // False for a rarov column whose channel the run lacks.
    QList<bool> present;
};

// The four rarov columns, copies of the run's channels under the preset's names and units.
void appendRarovColumns(CsvColumns_t& columns, const RunData& run)
{
    const struct
    {
        ChannelId id;
        const char* name;
        const char* unit;
    } rarov[] = {{ChannelId::selectedTime, "rarov_time", "s"},
                 {ChannelId::engineSpeed, "rarov_engineSpeed", "RPM"},
                 {ChannelId::engineCorrectedPower, "rarov_enginePower", "kW"},
                 {ChannelId::engineCorrectedTorque, "rarov_engineTorque", "Nm"}};
    for (const auto& column : rarov) {
        VectorChannel* source = run.getVectorChannel(column.id, 0);
        // A missing channel keeps its column, filled with NaN.
        auto copy = source ? std::make_unique<VectorChannel>(*source)
                           : std::make_unique<VectorChannel>(double(run.sampleRate()), QString(), QString(),
                                                             int(QuantityUnitless), 0, run.getTimeChannel());
        if (copy->setup) {
            copy->setup->displayName = QString::fromLatin1(column.name);
            copy->setup->setUnitByName(QString::fromLatin1(column.unit));
        }
        // The plain pointer is taken before the move below empties `copy`. The object itself stays
        // where it is, so the pointer holds for as long as rarovCopies does.
        columns.channels.append(copy.get());
        columns.present.append(source != nullptr);
        columns.rarovCopies.push_back(std::move(copy));
    }
}

// The shown channels by `keys` when given, else all the run's channels but
// the intermediate ones when those are left out.
void appendRunColumns(CsvColumns_t& columns, const RunData& run, const QStringList* keys,
                      bool removeIntermediateChannels)
{
    // The columns follow the order of the keys. A key the run has no channel for gives no column
    // at all, and the intermediate filter is not applied to channels asked for by key.
    if (keys) {
        for (const QString& key : *keys)
            if (VectorChannel* channel = run.findVectorChannelByKey(key)) {
                columns.channels.append(channel);
                columns.present.append(true);
            }
        return;
    }
    for (VectorChannel* channel : run.getVectorChannels()) {
        // A channel without a setup has no flags to test and is kept.
        if (removeIntermediateChannels && channel->setup && (channel->setup->flags & quint32(Intermediate)))
            continue;
        columns.channels.append(channel);
        columns.present.append(true);
    }
}

// A column without a setup still gets an empty quoted cell, so that the headings stay in line with
// the values below them.
void writeHeaderRow(QTextStream& out, const QList<VectorChannel*>& columns)
{
    QStringList header;
    for (VectorChannel* column : columns)
        header.append(csvQuoted(column->setup ? column->setup->getDisplayNameWithUnit() : QString()));
    out << header.join(QLatin1Char(',')) << CsvLineEnd;
}

// Each column's values on the grid, resampled once: rows come from these lists
// only, the run's channels are not read again.
struct CsvData_t
{
    // One inner list per column, in the order of the header row.
    QList<QList<double>> values;
    // Time and clock time are written with three decimals.
    QList<bool> clockColumn;
};

// Must run while the rarov copies are alive. The grid is given to the resampling as a rate and a
// count: a period of 0.01 s means 100 values per second.
CsvData_t resampledColumns(const RunData& run, const CsvColumns_t& columns, double period, int rowCount)
{
    CsvData_t data;
    // Sized up front, because each column's list is filled in place through its address.
    data.values.resize(columns.channels.size());
    data.clockColumn.fill(false, columns.channels.size());
    const QList<double> times = run.getTimeChannel()->getRawValues();
    for (qsizetype c = 0; c < columns.channels.size(); ++c) {
        if (columns.present.at(c)) {
            const QList<double> values = columns.channels.at(c)->getValues();
            resample(&times, &values, &data.values[c], 1.0 / period, rowCount, 1);
        } else {
            // An absent channel is not resampled; its cells all read "nan".
            data.values[c].fill(qQNaN(), rowCount);
        }
        const ChannelSetup* setup = columns.channels.at(c)->setup;
        data.clockColumn[c] = setup && (setup->unitType == QuantityTime || setup->unitType == QuantityClockTime);
    }
    return data;
}

// The sample rows of the chosen samples, under a progress dialog that can abort them.
class CsvRowWriter
{
public:
    // The stream and the data are held by reference and must outlive the writer.
    CsvRowWriter(QTextStream& out, const CsvData_t& data, int rowCount, int numberPrecision)
        : out(out)
        , data(data)
        , rowCount(rowCount)
        , numberPrecision(numberPrecision)
        , progress(RunData::tr("Writing samples..."), RunData::tr("Abort"), 0, rowCount)
    {
        // A modal progress dialog handles pending events inside setValue(), which is how a click
        // on Abort is noticed during the loop.
        progress.setWindowModality(Qt::WindowModal);
    }
    // Reaching the maximum resets and hides the dialog, also when the loop ended early or skipped
    // its last markers.
    ~CsvRowWriter() { progress.setValue(progress.maximum()); }

    // Rows first to last; the progress and the abort looked at every 1000th row.
    void writeRange(int first, int last)
    {
        // Both ends are included. With no rows, last is -1 and nothing is written.
        for (int r = first; r <= last; ++r) {
            if (r % 1000 == 0) {
                progress.setValue(r);
                // Rows written before an abort stay in the file.
                if (progress.wasCanceled())
                    break;
            }
            writeRow(r);
        }
    }

    // One row per marker on the grid; markers on row 0 or beyond the last row are skipped.
    void writeMarkers(const QList<double>& markerTimes, double period)
    {
        // The dialog was set up to count rows; here it counts markers.
        progress.setMaximum(int(markerTimes.size()));
        if (markerTimes.isEmpty())
            showInfo(RunData::tr("No markers found in current run"), mainWindow);
        for (qsizetype m = 0; m < markerTimes.size(); ++m) {
            // The marker falls to the row at or before it: at 100 samples per second, a marker at
            // 2.504 s gives 250.4 and so row 250.
            const double scaled = markerTimes.at(m) / period;
            // The negated comparisons also skip a NaN time, which must not reach the conversion to
            // int.
            if (!(scaled >= 1.0) || !(scaled < double(rowCount)))
                continue;
            progress.setValue(int(m));
            writeRow(int(scaled));
        }
    }

private:
    void writeRow(int r)
    {
        for (qsizetype c = 0; c < data.values.size(); ++c) {
            if (c > 0)
                out << ',';
            // A list shorter than the row count yields "nan" cells instead of a read past its end.
            const double value = r < data.values.at(c).size() ? data.values.at(c).at(r) : qQNaN();
            out << '"'
                << (data.clockColumn.at(c) ? QString::number(value, 'f', 3)
                                           : QString::number(value, 'g', numberPrecision))
                << '"';
        }
        out << CsvLineEnd;
    }

    QTextStream& out;
    const CsvData_t& data;
    const int rowCount;
    const int numberPrecision;
    QProgressDialog progress;
};

// The rows of all samples (0) or of the run's selection (1), or one per marker (2).
void writeSampleRows(QTextStream& out, const RunData& run, const CsvData_t& data, int sampleSelection, double period,
                     int rowCount, int numberPrecision)
{
    // A selection other than 0, 1 or 2 writes no rows.
    CsvRowWriter rows(out, data, rowCount, numberPrecision);
    if (sampleSelection == 0 || sampleSelection == 1) {
        int first = 0;
        int last = rowCount - 1;
        if (sampleSelection == 1) {
            // The selection is widened to whole rows. With a period of 0.5 s, 1.25 s to 3.2 s
            // gives 2.5 and 6.4, so rows 2 to 7 are written. A start before zero is held at row 0.
            first = std::max(0, int(run.getRunInfo(RunField_selectionStart, 0.0).toDouble() / period));
            const double end = std::ceil(run.getRunInfo(RunField_selectionEnd, 0.0).toDouble() / period);
            // Compared as a double before the conversion, so an end that is huge or NaN falls back
            // to the last row.
            last = end < double(rowCount) ? int(end) : rowCount - 1;
        }
        rows.writeRange(first, last);
    } else if (sampleSelection == 2) {
        rows.writeMarkers(run.getMarkerTimes(), period);
    }
}

} // namespace

Hook<QStringList()>& RunData::shownChannelKeysHook()
{
    // Created on the first call and shared by all runs; the reference lets callers install their
    // function in it.
    static Hook<QStringList()> hook;
    return hook;
}

Hook<QStringList()>& RunData::displayedChannelKeysHook()
{
    static Hook<QStringList()> hook;
    return hook;
}

// Returns 0 on success and -1 on failure. The run and the period are checked before the file is
// opened, since opening empties a file that already exists.
int RunData::exportCsv(const QString& fileName, double samplingPeriod, int sampleSelection, bool visibleChannelsOnly,
                       bool addInfoHeader, int preset, bool removeIntermediateChannels, int numberPrecision)
{
    if (!timeChannel || timeChannel->getRawValues().isEmpty()) {
        showError(tr("The run has no computed channels"), mainWindow);
        return -1;
    }
    const QStringList keys = visibleChannelsOnly ? shownChannelKeys() : QStringList();
    double period = samplingPeriod;
    // Markers are placed on the run's own sample grid; the caller's period is ignored.
    if (sampleSelection == 2)
        period = 1.0 / double(sampleRate());
    const double lastTime = timeChannel->getRawValues().last();
    // Written as a negation so that NaN is refused along with zero and negative periods. The row
    // count is a division by this value.
    if (!(period > 0.0) || !std::isfinite(period) || !std::isfinite(lastTime)) {
        showError(tr("Invalid sampling period"), mainWindow);
        return -1;
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        showError(tr("Can't open file for writing"), mainWindow);
        return -1;
    }
    // A recalculation waits until the export has its values.
    const bool wasRecalculating = recalculating;
    // While this is set, recalculate() only notes the request and returns, so it cannot delete the
    // channels gathered below. There must be no return before the flag is restored.
    recalculating = true;

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // Serves the rarov block, which copies it from the stream; the sample rows are given the
    // precision directly.
    out.setRealNumberPrecision(numberPrecision);
    if (preset == 1)
        writeRarovBlock(out, *this);
    if (addInfoHeader)
        writeInfoHeader(out, *this);

    CsvColumns_t columns;
    if (preset == 1)
        appendRarovColumns(columns, *this);
    // A null pointer asks for all channels, whereas an empty key list would give none.
    appendRunColumns(columns, *this, visibleChannelsOnly ? &keys : nullptr, removeIntermediateChannels);
    // Rounded down: 10.25 s at a period of 0.5 s gives 20 rows, numbered 0 to 19. A run shorter
    // than one period gets a header and no rows.
    const int rowCount = int(lastTime / period);
    // Reads the names from the rarov copies, so it has to come before they are freed.
    writeHeaderRow(out, columns.channels);
    const CsvData_t data = resampledColumns(*this, columns, period, rowCount);
    // From here on the first entries of columns.channels may dangle; only `data` is used for the
    // rows.
    columns.rarovCopies.clear();
    writeSampleRows(out, *this, data, sampleSelection, period, rowCount, numberPrecision);

    // Pushes the stream's remaining text into the file, so that the status below covers it too.
    out.flush();
    const bool failed = out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError;
    file.close();
    recalculating = wasRecalculating;
    // Checked again because closing writes out what the file still buffered, and that can fail on
    // its own, for instance on a full disk.
    if (failed || file.error() != QFileDevice::NoError) {
        qDebug().noquote() << Q_FUNC_INFO << "Writing failed" << fileName << file.errorString();
        showError(tr("Writing the file %1 failed: %2").arg(fileName, file.errorString()), mainWindow);
        return -1;
    }
    return 0;
}
