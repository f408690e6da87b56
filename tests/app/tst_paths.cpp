/*
 * Checks which folders and file names the application offers in its file and print dialogs, and
 * what it remembers afterwards. Tests put a callback in place of the user: PathSaver hands it the
 * prepared dialog, the callback records what it finds and returns accepted or rejected. The test
 * then compares that record, the returned paths and the stored "path/..." settings. Every test
 * works below its own temporary home, and callbacks, settings and home are taken down in that
 * order. One check needs a second process, because the call it makes must end the program.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"

#include "TestUtil.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// Creates an empty file together with its parent folders; an existing file is truncated. The check
// returns from this helper only, so after a failure the test is marked failed but the caller
// carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// What one run of the file dialog saw, and how the test answered it.
struct DialogRecord_t
{
    // Adds up over all dialogs of one test, since answerDialogs() does not reset it. The other
    // fields describe the latest dialog only.
    int calls = 0;
    QString directory;
    QStringList proposed; // selectedFiles() before the answer
    QStringList nameFilters;
    QString caption;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    // This flag and hasParent start with the opposite of what the save test expects, so a callback
    // that never ran cannot satisfy those checks.
    bool nonNative = false;
    bool hasParent = true;
};

} // namespace

class TstPaths : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that each test gets a new home and cleanup() can choose when the old one
    // goes.
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    DialogRecord_t m_dialog;

    // Answers the next file dialogs by selecting the given files (accept) or
    // cancelling when the list is empty.
    void answerDialogs(const QStringList& selection)
    {
        // The callback keeps its own copy of the selection and stays installed until it is
        // replaced, so it gives the same answer to however many dialogs follow.
        PathSaver::setFileDialogRunner([this, selection](QFileDialog& dialog) {
            ++m_dialog.calls;
            // The state is read before the answer is given, because selecting a file below changes
            // both the directory and the selected files.
            m_dialog.directory = dialog.directory().absolutePath();
            m_dialog.proposed = dialog.selectedFiles();
            m_dialog.nameFilters = dialog.nameFilters();
            m_dialog.caption = dialog.windowTitle();
            m_dialog.fileMode = dialog.fileMode();
            m_dialog.acceptMode = dialog.acceptMode();
            m_dialog.nonNative = dialog.testOption(QFileDialog::DontUseNativeDialog);
            m_dialog.hasParent = dialog.parent() != nullptr;
            if (selection.isEmpty())
                return int(QDialog::Rejected);
            if (selection.size() == 1) {
                dialog.selectFile(selection.first());
            } else {
                QStringList quoted;
                for (const QString& s : selection)
                    quoted << QLatin1Char('"') + QFileInfo(s).fileName() + QLatin1Char('"');
                dialog.setDirectory(QFileInfo(selection.first()).absolutePath());
                dialog.selectFile(quoted.join(QLatin1Char(' ')));
            }
            return int(QDialog::Accepted);
        });
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // folders or records of another.
    void init()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        m_dialog = {};
    }
    // Runs after failed tests too. The callbacks go first because some of them refer to local
    // variables of a test that has already returned. The settings object goes before the home, so
    // the next test builds a new one below its own home.
    void cleanup()
    {
        PathSaver::setFileDialogRunner({});
        PathSaver::setPrintDialogRunner({});
        MySettings::destroyInstance();
        m_home.reset();
    }

    // Ties each purpose number to its name, default folder and filter. The numbers are written out
    // on purpose: a value inserted in the middle of the list shifts the later ones and fails here.
    // The name matters beyond display, as it forms the settings key, such as "path/saveCsv" for
    // 12.
    void purposeTable_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relativeFolder");
        QTest::addColumn<QString>("filter");
        // Row 0 alone starts in the runs folder. Rows 12, 13, 16 and 17 start in the saved folder,
        // the remaining ones on the desktop.
        QTest::newRow("0") << 0 << "openRun"
                           << ".varnix/runs"
                           << "Run files (*.h5)";
        QTest::newRow("1") << 1 << "openMidi"
                           << "Desktop"
                           << "MIDI files (*.mid)";
        QTest::newRow("2") << 2 << "openXml"
                           << "Desktop"
                           << "XML files (*.xml)";
        QTest::newRow("3") << 3 << "openCanx"
                           << "Desktop"
                           << "CANX files (*.canx)";
        QTest::newRow("4") << 4 << "openDbc"
                           << "Desktop"
                           << "DBC files (*.dbc)";
        QTest::newRow("5") << 5 << "openTrace"
                           << "Desktop"
                           << "Trace files (*.trace)";
        QTest::newRow("6") << 6 << "openBin"
                           << "Desktop"
                           << "BIN files (*.bin)";
        // The branding filter accepts GIF, unlike the three other image filters in rows 8, 13 and
        // 14.
        QTest::newRow("7") << 7 << "openBranding"
                           << "Desktop"
                           << "Images (*.bmp *.gif *.jpg *.jpeg *.png)";
        QTest::newRow("8") << 8 << "openImage"
                           << "Desktop"
                           << "Images (*.bmp *.jpg *.jpeg *.png)";
        QTest::newRow("9") << 9 << "openDriveCycle"
                           << "Desktop"
                           << "Drive cycles (*.txt)";
        QTest::newRow("10") << 10 << "openPointVectorCsv"
                            << "Desktop"
                            << "CSV Files (*.csv)";
        QTest::newRow("11") << 11 << "openVectorCsv"
                            << "Desktop"
                            << "CSV Files (*.csv)";
        QTest::newRow("12") << 12 << "saveCsv"
                            << ".varnix/saved"
                            << "CSV Files (*.csv)";
        QTest::newRow("13") << 13 << "saveImage"
                            << ".varnix/saved"
                            << "Images (*.bmp *.jpg *.jpeg *.png)";
        QTest::newRow("14") << 14 << "saveVideoFrame"
                            << "Desktop"
                            << "Images (*.bmp *.jpg *.jpeg *.png)";
        QTest::newRow("15") << 15 << "saveAudio"
                            << "Desktop"
                            << "Audio (*.wav)";
        QTest::newRow("16") << 16 << "savePdf"
                            << ".varnix/saved"
                            << "PDF files (*.pdf)";
        QTest::newRow("17") << 17 << "saveXml"
                            << ".varnix/saved"
                            << "XML files (*.xml)";
        QTest::newRow("18") << 18 << "saveBin"
                            << "Desktop"
                            << "BIN files (*.bin)";
        QTest::newRow("19") << 19 << "savePointVectorCsv"
                            << "Desktop"
                            << "CSV Files (*.csv)";
        QTest::newRow("20") << 20 << "saveTxt"
                            << "Desktop"
                            << "TXT files (*.txt)";
        // The last known purpose. unknownPurposeChild() uses 22 as its unknown value, so adding a
        // purpose means adding a row here and raising the number there.
        QTest::newRow("21") << 21 << "saveDbc"
                            << "Desktop"
                            << "DBC files (*.dbc)";
    }
    void purposeTable()
    {
        QFETCH(int, purpose);
        QFETCH(QString, name);
        QFETCH(QString, relativeFolder);
        QFETCH(QString, filter);
        QCOMPARE(pathSaver.name(purpose), name);
        QCOMPARE(pathSaver.nameFilter(purpose), filter);
        // Before first use: the default below the home of this moment.
        QCOMPARE(pathSaver.folder(purpose), m_home->path() + "/" + relativeFolder);
        // Asking for the folder must not store it. A default written to the settings would stay
        // fixed there instead of following the current home.
        QVERIFY(!MySettings::instance().contains("path/" + name));
    }

    // setFolder() takes the path of a file and keeps the part before the last separator, so
    // "/data/x/a.csv" leaves "/data/x". The test creates no such folder, so neither storing nor
    // reading may depend on it being there.
    void setFolderStoresContainingFolder()
    {
        pathSaver.setFolder(PathSaver::SaveCsv, "/data/x/a.csv");
        QCOMPARE(MySettings::instance().value("path/saveCsv").toString(), QString("/data/x"));
        QCOMPARE(pathSaver.folder(PathSaver::SaveCsv), QString("/data/x"));
        // Other purposes keep their own folders.
        QCOMPARE(pathSaver.folder(PathSaver::SaveImage), m_home->path() + "/.varnix/saved");
    }

    // Each row isolates one rule for turning a wanted name into a free one: cut it to base and
    // suffix, replace forbidden characters, then count up from 1 while the name is taken.
    void proposedName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "Run.csv"
                              << "Run.csv";
        QTest::newRow("taken once") << QStringList{"Run.csv"} << "Run.csv"
                                    << "Run 1.csv";
        QTest::newRow("taken twice") << QStringList{"Run.csv", "Run 1.csv"} << "Run.csv"
                                     << "Run 2.csv";
        // The base ends at the first dot and the suffix starts after the last one, so the "2024"
        // between them is dropped.
        QTest::newRow("base before first dot") << QStringList{} << "run.2024.csv"
                                               << "run.csv";
        // The search for a free name uses the shortened form: "run.csv" is taken, which gives "run
        // 1.csv". That "run.2024.csv" exists as well plays no part.
        QTest::newRow("dotted name unique against base") << QStringList{"run.csv", "run.2024.csv"} << "run.2024.csv"
                                                         << "run 1.csv";
        QTest::newRow("other suffix does not count") << QStringList{"Run.txt"} << "Run.csv"
                                                     << "Run.csv";
        // The slash, the colon and the question mark each become one underscore; the dot before
        // the suffix stays.
        QTest::newRow("forbidden characters") << QStringList{} << "a/b:c?.csv"
                                              << "a_b_c_.csv";
        // Cleaning has to come before the search on disk. "a/b.csv" becomes "a_b.csv", which
        // exists, so the number is added to the cleaned name.
        QTest::newRow("cleaned name taken") << QStringList{"a_b.csv"} << "a/b.csv"
                                            << "a_b 1.csv";
        // Without a dot the number simply goes at the end and no dot is added.
        QTest::newRow("no suffix") << QStringList{"notes"} << "notes"
                                   << "notes 1";
    }
    void proposedName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, defaultName);
        QFETCH(QString, expected);
        const QString dir = m_home->path() + "/out";
        // Needed for rows without existing files, where touch() is not called and would not make
        // the folder.
        QDir().mkpath(dir);
        for (const QString& f : existing)
            touch(dir + "/" + f);
        QCOMPARE(PathSaver::proposedFileName(dir, defaultName), expected);
    }

    // Runs three save dialogs in a row, each depending on the folder left by the one before: a
    // folder set by hand, then the one of the accepted file, then the default once that folder is
    // deleted.
    void saveDialogProposesAndRemembers()
    {
        const QString dir = m_home->path() + "/data/x";
        // Takes the wanted name, so the proposal has to move on to "Run 1.csv".
        touch(dir + "/Run.csv");
        // The last path part is dropped by setFolder(), so "any" only stands in for a file name
        // and the stored folder is dir itself.
        pathSaver.setFolder(PathSaver::SaveCsv, dir + "/any");

        const QString chosen = m_home->path() + "/data/y/a.csv";
        // Only the folder of the chosen file is made. The file stays absent, as getSaveFileName()
        // returns a path and leaves the writing to its caller.
        QDir().mkpath(QFileInfo(chosen).absolutePath());
        answerDialogs({chosen});
        QCOMPARE(pathSaver.getSaveFileName(PathSaver::SaveCsv, "Export", "Run.csv"), chosen);

        QCOMPARE(m_dialog.calls, 1);
        QCOMPARE(m_dialog.directory, dir);
        QCOMPARE(m_dialog.proposed, QStringList{dir + "/Run 1.csv"});
        QCOMPARE(m_dialog.nameFilters, QStringList{"CSV Files (*.csv)"});
        QCOMPARE(m_dialog.caption, QString("Export"));
        QCOMPARE(m_dialog.fileMode, QFileDialog::AnyFile);
        QCOMPARE(m_dialog.acceptMode, QFileDialog::AcceptSave);
        QVERIFY(m_dialog.nonNative);
        QVERIFY(!m_dialog.hasParent);

        // The next CSV save opens where the last one went.
        QCOMPARE(MySettings::instance().value("path/saveCsv").toString(), QFileInfo(chosen).absolutePath());
        // The callback records the dialog before it cancels, so the start directory can be checked
        // although the returned name is empty.
        answerDialogs({});
        QVERIFY(pathSaver.getSaveFileName(PathSaver::SaveCsv, "Export", "Run.csv").isEmpty());
        QCOMPARE(m_dialog.directory, QFileInfo(chosen).absolutePath());

        // A remembered folder that is gone: the proposal starts in the default one, which is made.
        QVERIFY(QDir(QFileInfo(chosen).absolutePath()).removeRecursively());
        // The default folder is removed as well; otherwise the isDir() check at the end would not
        // show that the call created it.
        QDir(m_home->path() + "/.varnix/saved").removeRecursively();
        answerDialogs({});
        QVERIFY(pathSaver.getSaveFileName(PathSaver::SaveCsv, "Export", "Run.csv").isEmpty());
        QCOMPARE(m_dialog.directory, m_home->path() + "/.varnix/saved");
        QVERIFY(QFileInfo(m_home->path() + "/.varnix/saved").isDir());
    }

    void cancelledDialogsKeepFolder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("save") << 0;
        QTest::newRow("open one") << 1;
        QTest::newRow("open many") << 2;
    }
    // All three kinds of dialog use the same purpose, and so the same stored folder, which lets
    // one final check cover them all.
    void cancelledDialogsKeepFolder()
    {
        QFETCH(int, kind);
        const QString remembered = m_home->path() + "/gone"; // need not exist
        pathSaver.setFolder(PathSaver::OpenXml, remembered + "/f.xml");
        answerDialogs({});
        if (kind == 0)
            QVERIFY(pathSaver.getSaveFileName(PathSaver::OpenXml, "c", "f.xml").isEmpty());
        else if (kind == 1)
            QVERIFY(pathSaver.getOpenFileName(PathSaver::OpenXml, "c").isEmpty());
        else
            QVERIFY(pathSaver.getOpenFileNames(PathSaver::OpenXml, "c").isEmpty());
        // Proves that a dialog did run, so the empty result comes from cancelling and not from an
        // early return.
        QCOMPARE(m_dialog.calls, 1);
        // The remembered folder does not exist, so the dialog had to start somewhere else. That
        // other place must not be written back.
        QCOMPARE(pathSaver.folder(PathSaver::OpenXml), remembered);
    }

    // Accepting a file stores its folder for the purpose in use only: the XML dialog starts on the
    // desktop and leaves dir behind, then the CANX dialog stores its own folder under another key.
    void openDialogs()
    {
        const QString dir = m_home->path() + "/defs";
        touch(dir + "/a.xml");
        touch(dir + "/b.xml");
        QDir().mkpath(m_home->path() + "/Desktop"); // a missing start folder falls back to its parent

        answerDialogs({dir + "/a.xml"});
        QCOMPARE(pathSaver.getOpenFileName(PathSaver::OpenXml, "Open"), dir + "/a.xml");
        QCOMPARE(m_dialog.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(m_dialog.acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(m_dialog.directory, m_home->path() + "/Desktop");
        QCOMPARE(pathSaver.folder(PathSaver::OpenXml), dir);

        answerDialogs({dir + "/b.xml"});
        // The answer is an .xml file although the filter names *.canx. The filter steers what the
        // dialog shows and does not drop an accepted file.
        const QStringList many = pathSaver.getOpenFileNames(PathSaver::OpenCanx, "Open");
        QCOMPARE(m_dialog.fileMode, QFileDialog::ExistingFiles);
        QCOMPARE(m_dialog.nameFilters, QStringList{"CANX files (*.canx)"});
        QCOMPARE(many, QStringList{dir + "/b.xml"});
        QCOMPARE(pathSaver.folder(PathSaver::OpenCanx), dir);
    }

    // Uses its own callback instead of answerDialogs() because the answer changes between calls.
    // An empty target cancels, so the first three calls only look at the proposed names; later
    // calls accept the target.
    void saveWidgetImage()
    {
        const QString dir = m_home->path() + "/.varnix/saved";
        QDir().mkpath(dir);
        QLabel widget("picture");
        widget.resize(40, 20);

        QString target;
        PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            ++m_dialog.calls;
            m_dialog.caption = dialog.windowTitle();
            m_dialog.proposed = dialog.selectedFiles();
            if (target.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(target);
            return int(QDialog::Accepted);
        });

        // Empty name: image.png, numbered once that exists.
        PathSaver::saveWidgetImage(&widget, QString());
        QCOMPARE(m_dialog.caption, QString("Save image"));
        QCOMPARE(m_dialog.proposed, QStringList{dir + "/image.png"});
        touch(dir + "/image.png");
        PathSaver::saveWidgetImage(&widget, QString());
        QCOMPARE(m_dialog.proposed, QStringList{dir + "/image 1.png"});
        // A name with a folder separator stays one file name.
        PathSaver::saveWidgetImage(&widget, "run 1/2");
        QCOMPARE(m_dialog.proposed, QStringList{dir + "/run 1_2.png"});

        target = dir + "/shot.png";
        // Created before both saves, so its counts add up: none after the successful save, then
        // exactly one error after the failing one.
        MessageCapture messages;
        PathSaver::saveWidgetImage(&widget, "shot");
        QCOMPARE(messages.count(), 0);
        QImage written(target);
        // Compared with a new grab and not with 40 x 20, because the pixel size of a grab grows
        // with the scale factor of the screen.
        QCOMPARE(written.size(), widget.grab().size());

        // A failed save is reported, not dropped.
        target = m_home->path() + "/no/such/folder/shot.png";
        // Nothing creates the parent folder of this target, so the image cannot be written. The
        // message must name the path with the separators of the platform.
        PathSaver::saveWidgetImage(&widget, "shot");
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY(messages.lastText().contains(QDir::toNativeSeparators(target)));
    }

    // Prints five times through one callback, steered by accept and answerFile, which it holds by
    // reference. The calls build on each other, since the PDF folder remembered by one decides the
    // proposal of the next.
    void printWidgetToPdf()
    {
        QLabel widget("printed");
        widget.resize(123, 45);
        QString outputSeen;
        QString titleSeen;
        QString answerFile; // empty: keep the proposed file
        bool accept = true;
        PathSaver::setPrintDialogRunner([&](QPrintDialog& dialog) {
            QPrinter* printer = dialog.printer();
            // Read before answerFile can replace it, so outputSeen holds the proposed path and not
            // the chosen one.
            outputSeen = printer->outputFileName();
            titleSeen = dialog.windowTitle();
            // A failing QCOMPARE executes a plain return, which does not fit a callback that
            // returns int. The inner void function takes that return, and the dialog still gets
            // its answer.
            [&] {
                QCOMPARE(dialog.parentWidget(), &widget);
                QCOMPARE(printer->outputFormat(), QPrinter::PdfFormat);
                QCOMPARE(printer->resolution(), 150);
                QCOMPARE(printer->colorMode(), QPrinter::Color);
                QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
                QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
            }();
            if (!answerFile.isEmpty())
                printer->setOutputFileName(answerFile);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });

        const QString defaultDir = m_home->path() + "/.varnix/saved";
        // Cancelled: nothing written, nothing remembered.
        accept = false;
        PathSaver::printWidget(&widget, QString());
        QCOMPARE(outputSeen, defaultDir + "/print.pdf");
        QCOMPARE(titleSeen, QString("Print Document"));
        QVERIFY(!QFile::exists(outputSeen));
        QVERIFY(!MySettings::instance().contains("path/savePdf"));

        // The name is one cleaned file name in the PDF folder, made on demand.
        accept = true;
        MessageCapture messages;
        PathSaver::printWidget(&widget, "run 3/4: final");
        // The slash and the colon become underscores while the spaces stay, so "run 3/4: final"
        // gives "run 3_4_ final.pdf".
        QCOMPARE(outputSeen, defaultDir + "/run 3_4_ final.pdf");
        QVERIFY(QFileInfo(outputSeen).size() > 0);
        // Whatever is done to fit the widget to the page, it must have its old size afterwards.
        QCOMPARE(widget.size(), QSize(123, 45));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(MySettings::instance().value("path/savePdf").toString(), defaultDir);

        // The folder chosen in the dialog is remembered for the next print.
        answerFile = m_home->path() + "/pdfs/mine.pdf";
        // The test does not make the "pdfs" folder, so the file can only exist if printing creates
        // the folder chosen in the dialog.
        PathSaver::printWidget(&widget, "x");
        QVERIFY(QFile::exists(answerFile));
        QCOMPARE(pathSaver.folder(PathSaver::SavePdf), m_home->path() + "/pdfs");
        answerFile.clear();
        // With answerFile empty the callback keeps the proposal, so the path seen shows the folder
        // remembered from the previous print.
        PathSaver::printWidget(&widget, "next");
        QCOMPARE(outputSeen, m_home->path() + "/pdfs/next.pdf");

        // A file that cannot be written is reported and not remembered.
        touch(m_home->path() + "/blocker");
        // The parent of this path is an ordinary file, so no folder can be made there. This fails
        // for every user, whereas a write-protected folder would not stop an administrator.
        answerFile = m_home->path() + "/blocker/x.pdf";
        PathSaver::printWidget(&widget, "x");
        QCOMPARE(messages.errorCount(), 1);
        QCOMPARE(pathSaver.folder(PathSaver::SavePdf), m_home->path() + "/pdfs");
    }

    // Runs in a child process only: an unknown purpose must end the process.
    void unknownPurposeChild()
    {
        // Qt Test runs every private slot, so this one is also reached in a normal run and has to
        // skip there, or it would end the whole test program.
        if (!qEnvironmentVariableIsSet("VARNIX_PATHS_FATAL_CHILD"))
            QSKIP("runs only as the child of unknownPurposeEndsProcess");
        // The number after the last row of purposeTable_data(). The result is ignored because the
        // call is not expected to return.
        pathSaver.nameFilter(22);
    }
    // Starts this same executable again with one test function as its argument. The variable set
    // for the child lifts the skip there, and the temporary home keeps the child away from the
    // user's own.
    void unknownPurposeEndsProcess()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VARNIX_PATHS_FATAL_CHILD", "1");
        env.insert("HOME", m_home->path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"unknownPurposeChild"});
        QVERIFY(child.waitForFinished(30000));
        // Both ways of ending count, a crash as well as an exit code other than zero. An ordinary
        // failed test also gives such a code, so the message check below is what shows the
        // intended cause.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        // Both streams are joined, so the check does not depend on which one the message was
        // written to.
        const QByteArray output = child.readAllStandardError() + child.readAllStandardOutput();
        QVERIFY2(output.contains("Unhandled new path"), output.constData());
    }
};

// The generated .moc file has to be included after the class, because a Q_OBJECT class defined in
// a source file has no header from which its meta-object code could be built.
VARNIX_TEST_MAIN(TstPaths)
#include "tst_paths.moc"
