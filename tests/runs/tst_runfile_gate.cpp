#include "TestMain.h"
#include "TestUtil.h"
#include "LogCapture.h"
#include "RunFileFixture.h"

#include "runs/Hdf5Access.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;
// The address space of the child that reads the crafted files: the machine a
// user has, less than the gigabytes the old reading took.
constexpr rlim_t childAddressSpace = rlim_t(6) << 30;
const char* const childVariable = "VARNIX_GATE_CHILD";

// Which read of the file a case makes: adding the run reads its run (and
// project) information, opening it in the analysis reads it whole.
enum class Step {
    RunInfo,
    ProjectInfo,
    WholeLoad
};

// A run with two markers whose datasets expand to `mib` MiB of `fill` bytes
// each, stored compressed.
bool writeInflatingRun(const QString& path, const char* group, const QList<const char*>& names, qint64 mib,
                       const QByteArray& version, char fill)
{
    RunFileFixture fx(path);
    fx.writeMinimalRun(version);
    fx.writeDoubles("/markers", "times", {1.0, 2.0});
    for (const char* name : names) {
        if (H5Lexists(fx.group(group), name, H5P_DEFAULT) > 0)
            H5Ldelete(fx.group(group), name, H5P_DEFAULT);
        fx.writeInflating(group, name, H5T_NATIVE_UCHAR, hsize_t(mebibyte), hsize_t(mib), fill);
    }
    const bool valid = fx.isValid();
    fx.close();
    return valid;
}

} // namespace

Q_DECLARE_METATYPE(Step)

// Every read of a run file learns what a dataset is before reading it: texts
// of fields past their cap, more than memory may hold, and data in other files
// are refused with words naming the dataset, before anything of them is read.
class TestRunFileGate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Runs one step on the file in a child process under childAddressSpace;
    // the child's output.
    QString readInChild(const QString& path, Step step)
    {
        return TestUtil::runChildFunction(childVariable, QStringLiteral("%1|%2").arg(int(step)).arg(path),
                                          QStringLiteral("oversizedReadChild"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void oversizedDatasetsAreRefusedBeforeTheyAreRead_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("mib");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<char>("fill");

        const QString textCap = QStringLiteral("\" has %1 MiB; a name, comment or version is read up to 1 MiB");
        // Read in full when the run was added: 19 s, then std::bad_alloc.
        QTest::newRow("three run texts of 700 MiB, adding")
            << "/runInfo" << QStringList{"comment", "name", "createdWithSoftwareVersion"} << qint64(700)
            << QByteArray("varnix_1") << Step::RunInfo << "its text \"/runInfo/comment" + textCap.arg(700) << '\0';
        QTest::newRow("a version of 700 MiB, adding")
            << "/" << QStringList{"logVersion"} << qint64(700) << QByteArray() << Step::RunInfo
            << "its text \"/logVersion" + textCap.arg(700) << '\0';
        QTest::newRow("a version of 700 MiB, whole load")
            << "/" << QStringList{"logVersion"} << qint64(700) << QByteArray() << Step::WholeLoad
            << "its text \"/logVersion" + textCap.arg(700) << '\0';
        // 1.58 GB read before the file was refused.
        QTest::newRow("two project texts of 500 MiB")
            << "/projectInfo" << QStringList{"customerName", "description"} << qint64(500) << QByteArray("varnix_1")
            << Step::ProjectInfo << "its text \"/projectInfo/customerName" + textCap.arg(500) << '\0';
        // Within the whole file's cap as stored, 3.6 GB at its peak.
        QTest::newRow("a comment of 700 MiB, whole load")
            << "/runInfo" << QStringList{"comment"} << qint64(700) << QByteArray("varnix_1") << Step::WholeLoad
            << "its text \"/runInfo/comment" + textCap.arg(700) << '\0';
        QTest::newRow("an old file's comment of 700 MiB, adding")
            << "/" << QStringList{"comment"} << qint64(700) << QByteArray("varnix_0.1") << Step::RunInfo
            << "its text \"/comment" + textCap.arg(700) << '\0';
        // No cap of a field: as stored just within the file's budget, as
        // bytes and UTF-16 three times over it.
        QTest::newRow("a list text within the budget as stored")
            << "/files" << QStringList{"functionsSetup"} << qint64(-90) << QByteArray("varnix_1") << Step::WholeLoad
            << "reading its \"/files/functionsSetup\" would take" << '\0';
        // Each empty key a string of its own: 2.5 GB of lists.
        QTest::newRow("marker keys of separators only")
            << "/markers" << QStringList{"channels"} << qint64(-7) << QByteArray("varnix_1") << Step::WholeLoad
            << "reading its \"/markers/channels\" would take" << ';';
    }

    // Each read under a 6 GiB address space ends within 2 s with the refusal,
    // taking far less memory than the text it refuses.
    void oversizedDatasetsAreRefusedBeforeTheyAreRead()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, names);
        QFETCH(qint64, mib);
        QFETCH(QByteArray, version);
        QFETCH(Step, step);
        QFETCH(QString, cause);
        QFETCH(char, fill);
        // A negative size: that percentage of the file's budget in the child.
#if defined(__SANITIZE_ADDRESS__)
        const qint64 budget = Hdf5Access::fileMemoryCap();
#else
        const qint64 budget = qint64(childAddressSpace / 8);
#endif
        if (mib < 0)
            mib = budget * -mib / 100 / mebibyte;
        const QString path
            = m_dir.filePath(QStringLiteral("oversized%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        QList<QByteArray> keep;
        QList<const char*> datasets;
        for (const QString& name : names) {
            keep.append(name.toUtf8());
            datasets.append(keep.last().constData());
        }
        QVERIFY(writeInflatingRun(path, group.toUtf8().constData(), datasets, mib,
                                  version.isEmpty() ? QByteArray("varnix_1") : version, fill));
        // Small on disk, far larger read.
        QVERIFY2(QFileInfo(path).size() < 4 * mebibyte, qPrintable(QString::number(QFileInfo(path).size())));

        const QString out = readInChild(path, step);
        QVERIFY2(out.contains(QLatin1String("child done")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("cause: ") + cause), qPrintable(out));
    }

    void dataInOtherFilesIsNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("addingReadsIt");
        QTest::addColumn<QString>("cause");
        const auto exactly = [](const QString& text) { return QRegularExpression::escape(text); };
        const QString file = exactly(QStringLiteral("; a run file holds all its data itself, so "));
        // Blocked in the library's open for good.
        QTest::newRow("external link") << "link" << true
                                       << exactly("its \"/runInfo/comment\" is a link to another file (\"/x\" in \"");
        QTest::newRow("external storage")
            << "storage" << true << exactly("its \"/runInfo/comment\" keeps its data in other files") + file;
        QTest::newRow("virtual dataset") << "virtual" << true
                                         << exactly("its \"/runInfo/comment\" is a virtual dataset made of others")
                + file;
        QTest::newRow("group as external link")
            << "group" << true << exactly("its \"/runInfo\" is a link to another file");
        // Adding meets the soft link, the whole load the external one first.
        QTest::newRow("soft link through an external one")
            << "soft" << true << "its \"(/runInfo/comment\" lies behind|/elsewhere\" is) a link to another file \\(";
        QTest::newRow("frames as external link")
            << "frames" << false << exactly("its \"/frames/freq_1\" is a link to another file");
    }

    // What a link, external storage or a virtual dataset names, here a FIFO
    // next to the file, is never opened: adding the run and loading it whole
    // are refused at once with words naming the dataset.
    void dataInOtherFilesIsNeverOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, addingReadsIt);
        QFETCH(QString, cause);
        const QString path = m_dir.filePath(QStringLiteral("elsewhere_%1.h5").arg(kind));
        const QString fifo = m_dir.filePath(QStringLiteral("fifo_%1").arg(kind));
        const QByteArray target = QFile::encodeName(fifo);
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.writeText("/runInfo", "name", "recorded name");
            const hid_t runInfo = fx.group("/runInfo");
            const hsize_t dims[2] = {16, 1};
            const hid_t space = H5Screate_simple(2, dims, nullptr);
            const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
            herr_t made = -1;
            if (kind == QLatin1String("link")) {
                made = H5Lcreate_external(target.constData(), "/x", runInfo, "comment", H5P_DEFAULT, H5P_DEFAULT);
            } else if (kind == QLatin1String("storage") || kind == QLatin1String("virtual")) {
                H5Pset_fill_time(dcpl, H5D_FILL_TIME_NEVER);
                if (kind == QLatin1String("storage"))
                    H5Pset_external(dcpl, target.constData(), 0, 16);
                else
                    H5Pset_virtual(dcpl, space, target.constData(), "/x", space);
                const hid_t ds
                    = H5Dcreate2(runInfo, "comment", H5T_NATIVE_UCHAR, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
                made = ds >= 0 ? H5Dclose(ds) : -1;
            } else if (kind == QLatin1String("group")) {
                made = H5Ldelete(fx.group("/"), "runInfo", H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_external(target.constData(), "/g", fx.group("/"), "runInfo", H5P_DEFAULT,
                                              H5P_DEFAULT);
            } else if (kind == QLatin1String("soft")) {
                made = H5Lcreate_external(target.constData(), "/g", fx.group("/"), "elsewhere", H5P_DEFAULT,
                                          H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_soft("/elsewhere/x", runInfo, "comment", H5P_DEFAULT, H5P_DEFAULT);
            } else if (kind == QLatin1String("frames")) {
                made = H5Ldelete(fx.group("/frames"), "freq_1", H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_external(target.constData(), "/x", fx.group("/frames"), "freq_1", H5P_DEFAULT,
                                              H5P_DEFAULT);
            }
            H5Pclose(dcpl);
            H5Sclose(space);
            QVERIFY(made >= 0);
            QVERIFY(fx.isValid());
            fx.close();
        }
        // Made after the file, which the library could otherwise touch while writing it.
        TestUtil::FifoGuard guard(3000);
        QVERIFY(guard.make(fifo));

        for (const bool whole : {false, true}) {
            if (!whole && !addingReadsIt)
                continue;
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.openFile());
            QElapsedTimer clock;
            clock.start();
            const bool failed = whole ? run.loadAllRunData() : run.loadRunInfo();
            QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(2000), qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(!guard.released(), "the FIFO was opened");
            QVERIFY(failed);
            const QString text = run.getRunFile()->errorText();
            QVERIFY2(QRegularExpression(QLatin1Char('^') + cause).match(text).hasMatch(), qPrintable(text));
            QVERIFY(!text.contains(QLatin1Char('\n')));
            QVERIFY(run.getRunInfo(RunField_name).isNull());
            QVERIFY(run.setRunInfo(RunField_name, QStringLiteral("edited")) != 0);
        }
        QVERIFY(!guard.released());
    }

    void oversizedReadChild()
    {
        const QString spec = qEnvironmentVariable(childVariable);
        if (spec.isEmpty())
            QSKIP("runs only as the child of oversizedDatasetsAreRefusedBeforeTheyAreRead");
#if !defined(__SANITIZE_ADDRESS__)
        // Before anything asks what the process may have. ASan's shadow needs more.
        rlimit limit{childAddressSpace, childAddressSpace};
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
        QCOMPARE(Hdf5Access::fileMemoryCap(), qint64(childAddressSpace / 8));
#endif
        const Step step = Step(spec.section(QLatin1Char('|'), 0, 0).toInt());
        const QString path = spec.section(QLatin1Char('|'), 1);
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        const TestUtil::PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        switch (step) {
        case Step::RunInfo:
            failed = run.loadRunInfo();
            break;
        case Step::ProjectInfo:
            failed = run.loadRunInfo() || run.loadProjectInfo();
            break;
        case Step::WholeLoad:
            failed = run.loadAllRunData();
            break;
        }
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(2000), qPrintable(QString::number(clock.elapsed())));
        const qint64 growthKb = peak.growthKb();
        QVERIFY2(growthKb < 2 * 1024 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
        QVERIFY(failed);
        QVERIFY(!run.isAllDataLoaded());
        QVERIFY(run.getRunInfo(RunField_comment).isNull());
        // A refused file is not written either.
        QVERIFY(run.setRunInfo(RunField_name, QStringLiteral("edited")) != 0);
        std::printf("cause: %s\nchild done\n", qPrintable(run.getRunFile()->errorText()));
        std::fflush(stdout);
    }
};

VARNIX_TEST_MAIN(TestRunFileGate)
#include "tst_runfile_gate.moc"
