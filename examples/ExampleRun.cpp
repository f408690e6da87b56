// Writes example runs for a new user: full-load pulls on a single-roller dyno
// (device code 1) with their coast-down, three by default with slightly
// different ambient air, peak power and losses, into the runs folder of the
// data directory (~/.varnix/runs). File names on the command line replace the
// default names. Recording runs is the dyno's job, not this edition's; this
// program writes them with the writer the tests use. Every figure a run's
// information holds is what a fresh program's first analysis of it finds, so
// the runs table and the project's figures stay the same after it.

#include "ExampleRunWriter.h"

#include "app/AppModule.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoModule.h"
#include "lib/ProcessObject.h"
#include "lib/Units.h"
#include "runs/RunsModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes next to the target and renames over it, so a reader never sees half a file.
bool writeAtomically(const QString& path, const RecalcRunSpec_t& spec, QString& error)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(target.absolutePath());
        return false;
    }
    QString temporaryPath;
    {
        QTemporaryFile temporary(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            error
                = QStringLiteral("cannot create a file in %1: %2").arg(target.absolutePath(), temporary.errorString());
            return false;
        }
        temporaryPath = temporary.fileName();
    }
    if (!RecalcRunWriter::write(temporaryPath, spec)) {
        QFile::remove(temporaryPath);
        error = QStringLiteral("cannot write the run file");
        return false;
    }
    if (std::rename(QFile::encodeName(temporaryPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporaryPath);
        error = QStringLiteral("cannot replace the file: %1").arg(reason);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnix-example-run"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes three example runs (20-second full-load pulls with coast-down on a single-roller dyno) into "
        "~/.varnix/runs, or into the files named."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Up to three run files to write."),
                                 QStringLiteral("[file1.h5 [file2.h5 [file3.h5]]]"));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList names = parser.positionalArguments();
    if (names.size() > ExampleRunWriter::defaultRuns().size()) {
        err << "varnix-example-run: at most " << ExampleRunWriter::defaultRuns().size() << " files\n";
        return 2;
    }
    const QDir runsDir(QDir::home().filePath(QStringLiteral(".varnix/runs")));
    // The analysis reads the settings of a home of its own: the program's
    // defaults, and the user's settings stay as they are.
    QTemporaryDir analysisHome;
    if (!analysisHome.isValid()) {
        err << "varnix-example-run: cannot create a temporary folder: " << analysisHome.errorString() << '\n';
        return 1;
    }
    qputenv("HOME", QFile::encodeName(analysisHome.path()));
    AppModule::createObjects();
    ChannelsModule::createObjects();
    DynoModule::createObjects();
    RunsModule::createObjects();
    Units::init();
    MySettings::instance();
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
    const RecalcTestSchema schema;
    const QList<ExampleRunWriter::ExampleRun_t>& defaultRuns = ExampleRunWriter::defaultRuns();
    const int count = names.isEmpty() ? int(defaultRuns.size()) : int(names.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const ExampleRunWriter::ExampleRun_t& run = defaultRuns.at(i);
        const QString path = names.isEmpty() ? runsDir.filePath(QString::fromLatin1(run.fileName)) : names.at(i);
        QString error;
        // A minute apart, in the order written.
        const qint64 created = now - (count - i) * 60000LL;
        const std::optional<ExampleRunWriter::Analysed_t> analysed
            = ExampleRunWriter::analyse(run, created, analysisHome.filePath(QStringLiteral("analysed.h5")));
        if (!analysed) {
            err << "varnix-example-run: " << path << ": the run could not be analysed\n";
            ++failed;
            continue;
        }
        if (writeAtomically(path, ExampleRunWriter::spec(run, created, analysed), error)) {
            out << QFileInfo(path).absoluteFilePath() << '\n';
        } else {
            err << "varnix-example-run: " << path << ": " << error << '\n';
            ++failed;
        }
    }
    ProcessObjects::destroyAll();
    return failed ? 1 : 0;
}
