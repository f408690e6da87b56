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

// RFC 4180: an embedded double quote is doubled.
QString csvQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

Hook<QStringList()>& RunData::shownChannelKeysHook()
{
    static Hook<QStringList()> hook;
    return hook;
}

int RunData::exportCsv(const QString& fileName, double samplingPeriod, int sampleSelection, bool visibleChannelsOnly,
                       bool addInfoHeader, int preset, bool removeIntermediateChannels, int numberPrecision)
{
    if (!timeChannel || timeChannel->getRawValues().isEmpty()) {
        showError(tr("The run has no computed channels"), mainWindow);
        return -1;
    }
    QStringList keys;
    if (visibleChannelsOnly) {
        if (RunChannel* time = channels.getChannel(ChannelId::time, 0))
            keys.append(time->getVectorKey(-1, QString(), -1));
        keys += shownChannelKeysHook()();
        keys.removeDuplicates();
    }
    double period = samplingPeriod;
    if (sampleSelection == 2)
        period = 1.0 / double(sampleRate());
    const double lastTime = timeChannel->getRawValues().last();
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
    recalculating = true;

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setRealNumberPrecision(numberPrecision);
    const QString lineEnd = QStringLiteral("\r\n");

    if (preset == 1) {
        const auto line = [&out, &lineEnd](const char* name, const auto& value) {
            QString text;
            QTextStream valueStream(&text);
            valueStream.setRealNumberPrecision(out.realNumberPrecision());
            valueStream << value;
            valueStream.flush();
            out << csvQuoted(QString::fromLatin1(name)) << ',' << csvQuoted(text) << lineEnd;
        };
        const auto runDouble = [this](RunListFieldId id) { return getRunInfo(id, 0.0).toDouble(); };
        const auto projectDouble = [this](ProjectListFieldId id) { return getProjectInfo(id, 0.0).toDouble(); };
        out << "\"rarov_softwareName\",\"OSTREL\"\r\n";
        line("rarov_activeSoftwareVersion", MySettings::instance().currentVersion.text());
        line("rarov_hardware", getRunInfoText(RunField_deviceCode));
        line("rarov_ambientTemperature [K]", runDouble(RunField_ambientTemperature));
        line("rarov_ambientPressure [Pa]", runDouble(RunField_ambientPressure));
        line("rarov_ambientHumidity [%]", runDouble(RunField_ambientHumidity) * 100.0);
        line("rarov_ambientCorrectionFactor [%]", runDouble(RunField_enginePowerCorrectionValue) * 100.0);
        line("rarov_ambientCorrectionStandard", getRunInfoText(RunField_enginePowerCorrectionStandard));
        line("rarov_runSoftwareVersion", getRunInfoText(RunField_createdWithSoftwareVersion));
        line("rarov_runTimestamp", getRunInfo(RunField_creationTimestamp, 0).toLongLong());
        line("rarov_runComment", getRunInfo(RunField_comment).toString());
        line("rarov_runName", getRunInfo(RunField_name).toString());
        line("rarov_vehicleWeight [kg]", projectDouble(ProjectField_mass));
        line("rarov_vehicleMake", getProjectInfoText(ProjectField_brand));
        line("rarov_vehicleModel", getProjectInfoText(ProjectField_model));
        line("rarov_vehicleSeries", getProjectInfoText(ProjectField_series));
        line("rarov_vehicleYear", getProjectInfoText(ProjectField_productionYear));
        line("rarov_engineDisplacement [L]", projectDouble(ProjectField_displacement) * 1000.0);
        line("rarov_engineValveCount", getProjectInfo(ProjectField_valveCount, 0).toInt());
        line("rarov_engineBoostType", getProjectInfoText(ProjectField_engineBoostType));
        line("rarov_engineCode", getProjectInfoText(ProjectField_engineCode));
        line("rarov_customerEmail", getProjectInfo(ProjectField_customerEmail).toString());
        line("rarov_projectName", getProjectInfo(ProjectField_projectName).toString());
    }

    if (addInfoHeader) {
        out << lineEnd << tr("Project information") << lineEnd;
        for (int field = 0; field < ProjectField_COUNT; ++field) {
            if (RunFieldTexts::isInternal(RunFieldTexts::ProjectTable, field))
                continue;
            out << csvQuoted(RunFieldTexts::title(RunFieldTexts::ProjectTable, field)) << ','
                << csvQuoted(getProjectInfoText(ProjectListFieldId(field))) << lineEnd;
        }
        out << lineEnd << tr("Run information") << lineEnd;
        for (int field = 0; field < RunField_COUNT; ++field) {
            if (RunFieldTexts::isInternal(RunFieldTexts::RunTable, field))
                continue;
            out << csvQuoted(RunFieldTexts::title(RunFieldTexts::RunTable, field)) << ','
                << csvQuoted(getRunInfoText(RunListFieldId(field))) << lineEnd;
        }
        out << lineEnd;
    }

    // Columns: the rarov copies (owned here), then the run's channels.
    std::vector<std::unique_ptr<VectorChannel>> rarovCopies;
    QList<VectorChannel*> columns;
    QList<bool> columnPresent;
    if (preset == 1) {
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
            VectorChannel* source = getVectorChannel(column.id, 0);
            // A missing channel keeps its column, filled with NaN.
            auto copy = source ? std::make_unique<VectorChannel>(*source)
                               : std::make_unique<VectorChannel>(double(sampleRate()), QString(), QString(),
                                                                 int(QuantityUnitless), 0, timeChannel);
            if (copy->setup) {
                copy->setup->displayName = QString::fromLatin1(column.name);
                copy->setup->setUnitByName(QString::fromLatin1(column.unit));
            }
            columns.append(copy.get());
            columnPresent.append(source != nullptr);
            rarovCopies.push_back(std::move(copy));
        }
    }
    if (visibleChannelsOnly) {
        for (const QString& key : keys)
            if (VectorChannel* channel = findVectorChannelByKey(key)) {
                columns.append(channel);
                columnPresent.append(true);
            }
    } else {
        for (VectorChannel* channel : getVectorChannels()) {
            if (removeIntermediateChannels && channel->setup && (channel->setup->flags & quint32(Intermediate)))
                continue;
            columns.append(channel);
            columnPresent.append(true);
        }
    }

    const int rowCount = int(lastTime / period);
    QStringList header;
    for (VectorChannel* column : columns)
        header.append(csvQuoted(column->setup ? column->setup->getDisplayNameWithUnit() : QString()));
    out << header.join(QLatin1Char(',')) << lineEnd;

    // Rows come from these lists only: the run's channels are not read again.
    QList<QList<double>> data(columns.size());
    QList<bool> clockColumn(columns.size(), false);
    const QList<double> times = timeChannel->getRawValues();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columnPresent.at(c)) {
            const QList<double> values = columns.at(c)->getValues();
            resample(&times, &values, &data[c], 1.0 / period, rowCount, 1);
        } else {
            data[c].fill(qQNaN(), rowCount);
        }
        const ChannelSetup* setup = columns.at(c)->setup;
        clockColumn[c] = setup && (setup->unitType == QuantityTime || setup->unitType == QuantityClockTime);
    }
    rarovCopies.clear();

    QProgressDialog progress(tr("Writing samples..."), tr("Abort"), 0, rowCount);
    progress.setWindowModality(Qt::WindowModal);
    const auto writeRow = [&](int r) {
        for (qsizetype c = 0; c < data.size(); ++c) {
            if (c > 0)
                out << ',';
            const double value = r < data.at(c).size() ? data.at(c).at(r) : qQNaN();
            out << '"'
                << (clockColumn.at(c) ? QString::number(value, 'f', 3) : QString::number(value, 'g', numberPrecision))
                << '"';
        }
        out << lineEnd;
    };
    if (sampleSelection == 0 || sampleSelection == 1) {
        int first = 0;
        int last = rowCount - 1;
        if (sampleSelection == 1) {
            first = std::max(0, int(getRunInfo(RunField_selectionStart, 0.0).toDouble() / period));
            const double end = std::ceil(getRunInfo(RunField_selectionEnd, 0.0).toDouble() / period);
            last = end < double(rowCount) ? int(end) : rowCount - 1;
        }
        for (int r = first; r <= last; ++r) {
            if (r % 1000 == 0) {
                progress.setValue(r);
                if (progress.wasCanceled())
                    break;
            }
            writeRow(r);
        }
    } else if (sampleSelection == 2) {
        progress.setMaximum(int(markerTimes.size()));
        if (markerTimes.isEmpty())
            showInfo(tr("No markers found in current run"), mainWindow);
        for (qsizetype m = 0; m < markerTimes.size(); ++m) {
            const double scaled = markerTimes.at(m) / period;
            if (!(scaled >= 1.0) || !(scaled < double(rowCount)))
                continue;
            progress.setValue(int(m));
            writeRow(int(scaled));
        }
    }
    progress.setValue(progress.maximum());
    out.flush();
    const bool failed = out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError;
    file.close();
    recalculating = wasRecalculating;
    if (failed || file.error() != QFileDevice::NoError) {
        qDebug().noquote() << Q_FUNC_INFO << "Writing failed" << fileName << file.errorString();
        showError(tr("Writing the file %1 failed: %2").arg(fileName, file.errorString()), mainWindow);
        return -1;
    }
    return 0;
}
