// Run CSV export benchmark: writes a 20-minute pull with the test run writer,
// recalculates it at 500 Hz and exports every channel at the analysis rate
// (period 1 / f_s, precision 5), printing MB/s and rows/s. The exported values
// are then written as raw doubles, and bench/runs/pandas_to_csv.py times
// pandas' DataFrame.to_csv on them (every field quoted, CR LF, "%.5g") on the
// same disk; both figures are printed side by side with their ratio. Without
// pandas only the export's own figure is printed.
//
// --csv FILE keeps a copy of the export, to compare two builds byte for byte.
//
//   bench_runs_csv_export [--minutes 20] [--script bench/runs/pandas_to_csv.py] [--csv FILE]

#include "BenchProcessObjects.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "runs/RunData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QString findPandasScript(const QString& given)
{
    QStringList candidates;
    if (!given.isEmpty())
        candidates << given;
    const QString exeDir = QCoreApplication::applicationDirPath();
    candidates << QStringLiteral("bench/runs/pandas_to_csv.py")
               << exeDir + QStringLiteral("/../bench/runs/pandas_to_csv.py")
               << exeDir + QStringLiteral("/../../bench/runs/pandas_to_csv.py");
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    return {};
}

// The exported cells as doubles, row by row (the header line skipped), and the column names.
bool csvToRawDoubles(const QString& csvPath, const QString& rawPath, const QString& namesPath, qint64* rows,
                     qint64* columns)
{
    QFile in(csvPath);
    QFile raw(rawPath);
    QFile names(namesPath);
    if (!in.open(QIODevice::ReadOnly) || !raw.open(QIODevice::WriteOnly) || !names.open(QIODevice::WriteOnly))
        return false;
    const QByteArray header = in.readLine();
    const QList<QByteArray> headerCells = header.trimmed().split(',');
    for (const QByteArray& cell : headerCells)
        names.write(cell.mid(1, cell.size() - 2) + '\n');
    *columns = headerCells.size();
    *rows = 0;
    QList<double> values;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        values.clear();
        for (const QByteArray& cell : line.split(','))
            values.append(cell.mid(1, cell.size() - 2).toDouble());
        if (values.size() != *columns)
            return false;
        raw.write(reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(double)));
        ++*rows;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double minutes = 20.0;
    QString script;
    QString keptCsv;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--script"))
            script = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--csv"))
            keptCsv = args.at(i + 1);
    }
    script = findPandasScript(script);

    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
    BenchProcessObjects::initChannels();
    RecalcTestSchema schema;

    // The files go next to each other on one disk: the home's temporary folder.
    QTemporaryDir dir(QDir::home().filePath(QStringLiteral("csvbench-XXXXXX")));
    const QString runPath = dir.filePath(QStringLiteral("pull.h5"));
    auto run = RecalcRunWriter::writeAndLoad(runPath, RecalcRunWriter::rollerPull(minutes * 60.0, 150e3));
    if (!run || run->recalculate(false) != 0) {
        std::fprintf(stderr, "cannot write or recalculate the run\n");
        return 1;
    }
    const double rate = run->sampleRate();
    const QString csvPath = dir.filePath(QStringLiteral("export.csv"));
    QElapsedTimer timer;
    timer.start();
    if (run->exportCsv(csvPath, 1.0 / rate, 0, false, false, 0, false, 5) != 0) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double megabytes = QFileInfo(csvPath).size() / 1e6;
    if (!keptCsv.isEmpty() && (QFile::remove(keptCsv), !QFile::copy(csvPath, keptCsv))) {
        std::fprintf(stderr, "cannot copy the export to %s\n", qPrintable(keptCsv));
        return 1;
    }

    qint64 rows = 0;
    qint64 columns = 0;
    const QString rawPath = dir.filePath(QStringLiteral("columns.f64"));
    const QString namesPath = dir.filePath(QStringLiteral("columns.txt"));
    if (!csvToRawDoubles(csvPath, rawPath, namesPath, &rows, &columns)) {
        std::fprintf(stderr, "cannot read the export back\n");
        return 1;
    }
    std::printf("run: %.0f min at %.0f Hz, %lld rows x %lld columns, %.1f MB of CSV\n", minutes, rate, qlonglong(rows),
                qlonglong(columns), megabytes);
    std::printf("exportCsv:  %7.3f s  %7.1f MB/s  %9.0f rows/s\n", seconds, megabytes / seconds, rows / seconds);

    if (script.isEmpty()) {
        std::printf("pandas: bench/runs/pandas_to_csv.py not found, no comparison\n");
        return 0;
    }
    QProcess pandas;
    // The system interpreter: that is where Debian's pandas is.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    pandas.start(python,
                 {script, rawPath, namesPath, QString::number(rows), QString::number(columns),
                  dir.filePath(QStringLiteral("pandas.csv"))});
    if (!pandas.waitForFinished(-1) || pandas.exitCode() != 0) {
        std::printf("pandas: not available (%s), no comparison\n",
                    pandas.readAllStandardError().trimmed().split('\n').last().constData());
        return 0;
    }
    // "<seconds> <bytes>"
    const QList<QByteArray> figures = pandas.readAllStandardOutput().trimmed().split(' ');
    const double pandasSeconds = figures.value(0).toDouble();
    const double pandasMegabytes = figures.value(1).toDouble() / 1e6;
    if (pandasSeconds <= 0) {
        std::printf("pandas: no figure\n");
        return 0;
    }
    std::printf("to_csv:     %7.3f s  %7.1f MB/s  %9.0f rows/s\n", pandasSeconds, pandasMegabytes / pandasSeconds,
                rows / pandasSeconds);
    const double ratio = (megabytes / seconds) / (pandasMegabytes / pandasSeconds);
    std::printf("throughput ratio exportCsv / to_csv: %.2f (target >= 2)\n", ratio);
    return 0;
}
