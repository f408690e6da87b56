/*
 * Drives the CSV export of a loaded run from start to finish and checks what the user is asked and
 * what reaches the disk. Two dialogs stand in the way, and each is answered differently: a polling
 * timer accepts or rejects the modal options dialog, while a replacement runner answers the save
 * dialog without showing it. One data-driven test covers acceptance and a cancel at either step,
 * and another asks for a row that does not exist. The settings, channels, colours and icons set up
 * at the start serve both tests.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "tables/CsvExportDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Accepts or rejects the next modal dialog that appears.
void answerNextCsvDialog(bool accept)
{
    // The timer is started before the dialog exists and polls every 10 ms from the dialog's own
    // event loop. It stops and deletes itself after one answer, so each expected dialog needs its
    // own call.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, accept]() {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            accept ? dialog->accept() : dialog->reject();
        }
    });
    timer->start();
}

} // namespace

class TestRunCsvExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    QTemporaryDir outDir;
    std::unique_ptr<RecalcTestSchema> schema;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        QVERIFY(outDir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppIcons::load();
    }

    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void exportRun_data()
    {
        QTest::addColumn<bool>("acceptOptions");
        QTest::addColumn<bool>("acceptSave");
        QTest::newRow("written") << true << true;
        QTest::newRow("options cancelled") << false << true;
        QTest::newRow("save cancelled") << true << false;
    }

    void exportRun()
    {
        QFETCH(bool, acceptOptions);
        QFETCH(bool, acceptSave);
        const QString runPath = runDir.filePath(QStringLiteral("run.2024.h5"));
        // The data rows share this file: the first row writes it and later rows find it in place.
        if (!QFile::exists(runPath))
            QVERIFY(RecalcRunWriter::write(runPath, RecalcRunWriter::rollerPull(2.0)));
        QWidget parent;
        LoadedRunListModel model(&parent);
        LoadedRunListController controller(&model, &parent);
        QVERIFY(model.loadRun(runPath, true));

        // Naming the target after the data row keeps a file written by one row from affecting the
        // existence check of another.
        const QString target = outDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".csv");
        QString caption;
        QString proposed;
        int asked = 0;
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            ++asked;
            caption = dialog.windowTitle();
            proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            if (!acceptSave)
                return int(QDialog::Rejected);
            dialog.selectFile(target);
            return int(QDialog::Accepted);
        });
        answerNextCsvDialog(acceptOptions);
        controller.exportRunToCsv(0);
        // Restored before the checks, because a failing check returns from the test at once and
        // would leave a runner installed that refers to dead local variables.
        PathSaver::setFileDialogRunner(previous);

        // In the "options cancelled" row acceptSave is true, yet the count must be 0: rejecting
        // the options ends the export before a file name is requested.
        QCOMPARE(asked, acceptOptions ? 1 : 0);
        if (acceptOptions) {
            QCOMPARE(caption, QStringLiteral("Export run to CSV"));
            // The run file's name up to its last dot, as the save dialog cleans it.
            QCOMPARE(proposed,
                     PathSaver::proposedFileName(pathSaver.folder(PathSaver::SaveCsv), QStringLiteral("run.2024.csv")));
        }
        QCOMPARE(QFile::exists(target), acceptOptions && acceptSave);
        if (acceptOptions && acceptSave) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().count('\n') > 2);
        }
    }

    void invalidRowAsksNothing()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        LoadedRunListController controller(&model, &parent);
        // The model is empty, so row 3 is invalid. The expected critical message is also a check:
        // Qt Test fails the test if it never arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Invalid run data"));
        controller.exportRunToCsv(3);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

VARNIX_TEST_MAIN(TestRunCsvExport)
#include "tst_runcsvexport.moc"
