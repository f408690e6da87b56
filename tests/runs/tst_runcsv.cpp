/*
 * Checks the CSV export of a run, from the raw bytes of the file up to the text of single fields.
 * The tests get their run from recalculated(), which writes a synthetic roller pull, loads it and
 * recalculates it; they then call exportCsv and read the result back, either line by line or
 * through Python's csv module. initTestCase has to come first, since it sets up the temporary
 * home, the schema, the units, the channels and the resample frequency of 500 Hz. What an export
 * tells the user is read from a MessageCapture, beside the return code of 0 or -1.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/fitting/PowerCorrection.h"
#include "runs/RunData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The file parsed by Python's csv module: rows of fields, or an empty array
// when python3 is not there.
QJsonArray csvRowsByPython(const QString& path, bool* available)
{
    QProcess python;
    // With strict=True the csv module raises an error on bad quoting, so a malformed file ends
    // python with a non-zero exit code instead of being read leniently. newline='' hands the
    // "\r\n" line ends to the csv module untouched.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    *available = python.waitForStarted(5000);
    // *available only says that the process started. A timeout or a failed parse leaves it true
    // and returns an empty array, so the caller can tell an absent interpreter from a rejected
    // file.
    if (!*available || !python.waitForFinished(30000) || python.exitCode() != 0) {
        if (*available)
            qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QByteArray csvFileBytes(const QString& path)
{
    // Opened without QIODevice::Text, so "\r\n" reaches the tests unchanged. A file that cannot be
    // opened gives the same empty array as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRunCsvExport : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the temporary home outlives both the run
    // directory and the schema.
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    std::unique_ptr<RecalcTestSchema> m_schema;
    QTemporaryDir m_dir;
    // Raised before each run is written, so a test that names its CSV file after it gets the
    // number of the run it has just built, csv3.h5 and grid3.csv for example.
    int m_counter = 0;

    // 5000 samples at 500 Hz: the last sample at 9.998 s.
    std::unique_ptr<RunData> recalculated()
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(10.0);
        const QString path = m_dir.filePath(QStringLiteral("csv%1.h5").arg(++m_counter));
        if (!RecalcRunWriter::write(path, spec))
            return nullptr;
        auto run = std::make_unique<RunData>(path);
        MessageCapture boxes;
        // The order matters: open, load, then recalculate, and the first failure ends the chain.
        // openFile and loadAllRunData return true on failure, while recalculate returns 0 on
        // success. A message box shown on the way also makes the run unusable for a test.
        if (run->openFile() || run->loadAllRunData() || run->recalculate(false) != 0 || boxes.count() != 0)
            return nullptr;
        return run;
    }

    // The sample rows: those after the header row (found by its first column).
    static QJsonArray sampleRows(const QJsonArray& rows, const QString& firstColumn, QJsonArray* header = nullptr)
    {
        QJsonArray samples;
        bool seen = false;
        for (const QJsonValue& row : rows) {
            // Once the header row is found, each later row is taken as a sample, whatever its
            // length. Before that, a row needs more than two fields to count as the header, so a
            // name and value pair whose name starts the same way is passed over.
            if (seen)
                samples.append(row);
            else if (row.toArray().size() > 2 && row.toArray().at(0).toString().startsWith(firstColumn)) {
                seen = true;
                if (header)
                    *header = row.toArray();
            }
        }
        return samples;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        m_schema = std::make_unique<RecalcTestSchema>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        // At 500 Hz a pull of 10 s has 10 * 500 = 5000 samples, which the expected row times rely
        // on.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
    }

    // Runs after each data row, even when a check has returned early, so the hook that rowGrid
    // sets does not reach the next test.
    void cleanup() { RunData::shownChannelKeysHook().reset(); }

    void rowGrid_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<QStringList>("times");
        QStringList all;
        // 19 times from 0.000 to 18 * 0.5 = 9.000, with the three decimals that the export writes.
        for (int r = 0; r < 19; ++r)
            all.append(QString::number(r * 0.5, 'f', 3));
        QTest::newRow("all samples") << 0 << false << all;
        // The selection of 2.25 to 4.75 s is widened to whole steps of 0.5 s: index 4 is 2.000,
        // and seven entries from there end at 5.000.
        QTest::newRow("selection") << 1 << false << all.mid(4, 7);
        // Row 0 and past the end are skipped; the period is 1 / f_s.
        QTest::newRow("markers") << 2 << true << QStringList{QStringLiteral("3.000")};
        QTest::newRow("no markers") << 2 << false << QStringList();
    }

    void rowGrid()
    {
        QFETCH(int, selection);
        QFETCH(bool, markers);
        QFETCH(QStringList, times);
        auto run = recalculated();
        QVERIFY(run);
        run->setSelection({2.25, 4.75});
        if (markers) {
            // At 500 Hz 0.001 s is half a sample and falls to row 0, and 50 s lies beyond the last
            // sample at 9.998 s. Only the marker at 3.0 s is left to give a row.
            run->addMarker(0.001, QString());
            run->addMarker(3.0, QString());
            run->addMarker(50.0, QString());
        }
        // With no channel shown, a row holds nothing but its time, so the line without its quotes
        // can be compared with the expected text directly.
        RunData::shownChannelKeysHook().set([] { return QStringList(); });
        const QString path = m_dir.filePath(QStringLiteral("grid%1.csv").arg(m_counter));
        MessageCapture boxes;
        QCOMPARE(run->exportCsv(path, 0.5, selection, true, false, 0, false, 5), 0);
        // An export without markers still returns 0 and writes the header row; the message is the
        // only sign that there was nothing to export.
        if (selection == 2 && !markers)
            QCOMPARE(boxes.lastText(), QStringLiteral("No markers found in current run"));
        else
            QCOMPARE(boxes.count(), 0);
        const QList<QByteArray> lines = csvFileBytes(path).split('\n');
        QStringList written;
        // Header row, rows, and the empty rest after the last "\r\n".
        QCOMPARE(lines.size(), times.size() + 2);
        QVERIFY(lines.last().isEmpty());
        // Starts behind the header row and stops before the empty rest. The '\r' is checked first
        // and then cut off, as splitting at '\n' leaves it at the end of the line.
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            QVERIFY(lines.at(i).endsWith('\r'));
            written.append(QString::fromUtf8(lines.at(i).chopped(1)).remove(QLatin1Char('"')));
        }
        QCOMPARE(written, times);
    }

    // Quotes in project texts, rarov block, info block and columns, read by an independent parser.
    void rarovExportReadByPython()
    {
        auto run = recalculated();
        QVERIFY(run);
        // Quotes and a comma inside a value are the hard case: the writer has to quote the field
        // and double the inner quotes for a parser to return the same text.
        run->setRunInfo(RunField_comment, QStringLiteral("said \"hi\""));
        run->setProjectInfo(ProjectField_projectName, QStringLiteral("Pull \"fast\", 2"));
        const QString path = m_dir.filePath(QStringLiteral("rarov.csv"));
        MessageCapture boxes;
        QCOMPARE(run->exportCsv(path, 0.5, 0, false, true, 1, true, 5), 0);
        QCOMPARE(boxes.count(), 0);
        const QByteArray bytes = csvFileBytes(path);
        QVERIFY(bytes.startsWith("\"rarov_softwareName\",\"OSTREL\"\r\n"));
        // Equal counts mean that no line feed stands without its carriage return.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));

        bool available = false;
        const QJsonArray rows = csvRowsByPython(path, &available);
        if (!available)
            VARNIX_MISSING_TOOL("python3 is not installed");
        QVERIFY(!rows.isEmpty());
        QMap<QString, QString> pairs;
        // Only rows of exactly two fields are name and value pairs; the sample rows are wider and
        // stay out of the map.
        for (const QJsonValue& row : rows)
            if (row.toArray().size() == 2)
                pairs.insert(row.toArray().at(0).toString(), row.toArray().at(1).toString());
        QCOMPARE(pairs.value(QStringLiteral("rarov_projectName")), QStringLiteral("Pull \"fast\", 2"));
        QCOMPARE(pairs.value(QStringLiteral("rarov_runComment")), QStringLiteral("said \"hi\""));
        QCOMPARE(pairs.value(QStringLiteral("rarov_ambientHumidity [%]")), QStringLiteral("40"));
        QVERIFY(pairs.values().contains(QStringLiteral("Pull \"fast\", 2")));

        QJsonArray header;
        const QJsonArray samples = sampleRows(rows, QStringLiteral("rarov_time"), &header);
        QCOMPARE(samples.size(), 19);
        QVERIFY(header.size() > 10);
        const QStringList names{QStringLiteral("rarov_time [s]"), QStringLiteral("rarov_engineSpeed [RPM]"),
                                QStringLiteral("rarov_enginePower [kW]"), QStringLiteral("rarov_engineTorque [Nm]")};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(header.at(c).toString(), names.at(c));
        for (const QJsonValue& row : samples)
            QCOMPARE(row.toArray().size(), header.size());
        // The selected time: time less the selection start, three decimals.
        QCOMPARE(samples.at(3).toArray().at(0).toString(), QString::number(1.5 - run->getSelection().first, 'f', 3));
        // Engine speed 2000 to 7000 rpm over 10 s: 4500 rpm at 5 s, five digits.
        const double rpm = samples.at(10).toArray().at(1).toString().toDouble();
        // The speed rises by 5000 rpm in 10 s, or 500 rpm per second, so the tolerance of 30 rpm
        // equals 0.06 s of the ramp.
        QVERIFY2(std::abs(rpm - 4500.0) < 30.0, qPrintable(QString::number(rpm)));
        const QString rpmText = samples.at(10).toArray().at(1).toString();
        // Counts digits and ignores the decimal point, so a text such as 4500.1 has the five that
        // the last argument of exportCsv asks for.
        QCOMPARE(rpmText.count(QRegularExpression(QStringLiteral("[0-9]"))), 5);
    }

    // The columns hold the channels as shown: display units, the correction as its
    // deviation from 1, clock time in seconds since the epoch, nan where a channel has no
    // value yet (road speed before the first pulse).
    void columnsAsShown_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // The arguments are in SI units: 298.15 K is 25 degC, 99000 Pa is 99 kPa and 0.4 is 40 %
        // humidity.
        const double factor = powerCorrectionFactor(298.15, 99000.0, 0.4, 1, 0, 1.0, 1.0);
        // Row 4 of a 0.5 s grid lies 2.0 s after the start of the run at 1700000000 s.
        QTest::newRow("clock time") << QStringLiteral("Clock Time []") << 4
                                    << QString::number(1700000000.0 + 2.0, 'f', 3);
        QTest::newRow("pressure") << QStringLiteral("Ambient pressure [kPa]") << 4 << QStringLiteral("99");
        // A factor of 1.02 would appear as 2, since the column shows (factor - 1) * 100.
        QTest::newRow("correction") << QStringLiteral("Ambient correction factor [%]") << 4
                                    << QString::number((factor - 1.0) * 100.0, 'g', 5);
        QTest::newRow("before the first pulse") << QStringLiteral("Road speed [km/h]") << 0 << QStringLiteral("nan");
    }

    void columnsAsShown()
    {
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        // DIN 70020: a correction other than 0 at 25 degC, 99 kPa, 40 %.
        MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 1);
        auto run = recalculated();
        // The setting has to be in place during the recalculation. It is removed before the first
        // check that can return early, so it cannot stay behind for other tests.
        MySettings::instance().remove(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"));
        QVERIFY(run);
        const QString path = m_dir.filePath(QStringLiteral("shown%1.csv").arg(m_counter));
        MessageCapture boxes;
        QCOMPARE(run->exportCsv(path, 0.5, 0, false, false, 0, false, 5), 0);
        const QList<QByteArray> lines = csvFileBytes(path).split('\n');
        QVERIFY(lines.size() > row + 1);
        const QStringList header
            = QString::fromUtf8(lines.at(0).trimmed()).remove(QLatin1Char('"')).split(QLatin1Char(','));
        const qsizetype c = header.indexOf(column);
        QVERIFY2(c >= 0, qPrintable(header.join(QLatin1Char('|'))));
        const QStringList fields
            = QString::fromUtf8(lines.at(row + 1).trimmed()).remove(QLatin1Char('"')).split(QLatin1Char(','));
        // Splitting at plain commas only works while no name or value contains one. A differing
        // number of fields would show that here, before the column index is used.
        QCOMPARE(fields.size(), header.size());
        QCOMPARE(fields.at(c), text);
    }

    void failures()
    {
        auto run = recalculated();
        QVERIFY(run);
        MessageCapture boxes;
        const QString missingFolder = m_dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        QCOMPARE(run->exportCsv(missingFolder, 0.5, 0, false, false, 0, false, 5), -1);
        QCOMPARE(boxes.lastText(), QStringLiteral("Can't open file for writing"));
        const QString path = m_dir.filePath(QStringLiteral("period.csv"));
        // NaN needs its own case, because a comparison such as period <= 0 is false for it.
        for (double period : {0.0, -1.0, qQNaN()}) {
            boxes.clear();
            QCOMPARE(run->exportCsv(path, period, 0, false, false, 0, false, 5), -1);
            QCOMPARE(boxes.lastText(), QStringLiteral("Invalid sampling period"));
            // The period has to be checked before the file is opened, or a refused export would
            // leave an empty file behind.
            QVERIFY(!QFile::exists(path));
        }
        // A full disk: the write error is reported with the file name.
        if (QFile::exists(QStringLiteral("/dev/full"))) {
            boxes.clear();
            // The device opens normally and fails only when data is written, so this reaches the
            // error path behind a successful open. The period of 0.001 s makes the output long.
            QCOMPARE(run->exportCsv(QStringLiteral("/dev/full"), 0.001, 0, false, false, 0, false, 5), -1);
            QCOMPARE(boxes.errorCount(), 1);
            QVERIFY(boxes.lastText().contains(QStringLiteral("/dev/full")));
        }
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included at the end of
// the same file.
VARNIX_TEST_MAIN(TestRunCsvExport)
#include "tst_runcsv.moc"
