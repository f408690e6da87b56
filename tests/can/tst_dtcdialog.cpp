/*
 * Checks the text DTCDialog builds from a list of codes, the widgets it lays out, and saving that
 * text to a file. The one-time setup installs a runner that answers in place of a real file
 * dialog; tests steer it through nextFile and read what the dialog offered from caption and
 * proposed. These members are shared, so a test that saves must set or clear nextFile first.
 * MessageCapture collects the resulting messages, which tell success, failure and cancelling
 * apart.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "can/DTCDialog.h"
#include "lib/MessageCapture.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

class TestDtcDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Holds the files the save tests write; it lasts as long as the fixture, so files of one test
    // are still there in the next.
    QTemporaryDir dir;
    // The runner that was active before this fixture, kept so that cleanupTestCase can put it
    // back.
    PathSaver::FileDialogRunner previousRunner;
    QString nextFile; // empty: cancel
    QString caption;
    // File name without its folder, as preselected before the runner makes its own choice.
    QString proposed;

    static QString viewText(DTCDialog& dialog) { return dialog.findChild<QPlainTextEdit*>()->toPlainText(); }

    // An unreadable file yields the marker "<missing>" rather than an empty array, so a file that
    // was not written cannot pass for an empty one.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        MySettings::instance();
        // Receives the prepared dialog and returns a result code without showing it, so the tests
        // do not block on user input. The lambda captures this, which is why it must be removed
        // before the fixture goes away.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            // Read before selectFile below, which would replace the proposed name with the test's
            // own.
            const QStringList chosen = dialog.selectedFiles();
            proposed = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
            if (nextFile.isEmpty())
                return int(QDialog::Rejected);
            // The caller gets the path from the dialog's selection, so the selection has to be set
            // before Accepted is returned.
            dialog.selectFile(nextFile);
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }

    void blocks_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("text");
        // No codes give an empty text, without a heading or a stray line break.
        QTest::newRow("empty") << QStringList() << QString();
        // A P code names its subsystem after the category, taken from the third character: the 3
        // in P0301 gives "Ignition systems or misfires". C and U codes show the category alone.
        QTest::newRow("examples")
            << QStringList{"P0301", "C0035", "U0100"}
            << "P0301 - Powertrain - Ignition systems or misfires\nCylinder 1 Misfire Detected\n\n"
               "C0035 - Chassis\nLeft Front Wheel Speed Circuit Malfunction\n\n"
               "U0100 - Network\nLost Communication With ECM/PCM A\n\n";
        // Length is judged before the category, and a code of the wrong length gets one line
        // without a description.
        QTest::newRow("short") << QStringList{"P030"} << "P030 invalid code length\n\n";
        QTest::newRow("long") << QStringList{"P03011"} << "P03011 invalid code length\n\n";
        // The heading's line break, an empty description and the two closing line breaks add up to
        // three.
        QTest::newRow("no category") << QStringList{"X1234"} << "X1234 - Invalid category\n\n\n";
        // The category letter is case-sensitive, so p0301 is treated like an unknown letter.
        QTest::newRow("lower case") << QStringList{"p0301"} << "p0301 - Invalid category\n\n\n";
        // The second dash stays even when the third character has no subsystem name.
        QTest::newRow("no subsystem A") << QStringList{"P0A00"} << "P0A00 - Powertrain - \n\n\n";
        QTest::newRow("unknown P code") << QStringList{"P0900"} << "P0900 - Powertrain - \n\n\n";
        // The third character 0 does have a subsystem name, yet it is left out because the code
        // does not begin with P.
        QTest::newRow("digit but not P") << QStringList{"B0016"}
                                         << "B0016 - Body\nRight Front/Passenger Frontal Deployment Loop (Single "
                                            "Stage or Stage 1) Resistance Low\n\n";
        // Interpreted as HTML, the tag would vanish from the plain text. The code has four
        // characters, hence the length message.
        QTest::newRow("markup stays text") << QStringList{"<b>X"} << "<b>X invalid code length\n\n";
        // Repeated codes are neither merged nor sorted; each occurrence gets its own block.
        QTest::newRow("duplicates in order") << QStringList{"P030", "C9999", "P030"}
                                             << "P030 invalid code length\n\nC9999 - Chassis\n\n\n"
                                                "P030 invalid code length\n\n";
    }

    void blocks()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, text);
        DTCDialog dialog(codes, nullptr);
        QCOMPARE(viewText(dialog), text);
    }

    void window()
    {
        DTCDialog dialog({"P0301"}, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Diagnostic Trouble Codes"));
        QCOMPARE(dialog.size(), QSize(1000, 600));
        // Constructing the dialog does not show it; that is left to the caller.
        QVERIFY(!dialog.isVisible());
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        QVERIFY(layout);
        QCOMPARE(layout->count(), 3);
        auto* note = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Note: Active trouble codes can reduce available OBD channels count."));
        auto* view = qobject_cast<QPlainTextEdit*>(layout->itemAt(1)->widget());
        // The view is editable on purpose of the save test below, which stores the text as changed
        // by the user.
        QVERIFY(view && !view->isReadOnly());
        auto* button = qobject_cast<QPushButton*>(layout->itemAt(2)->widget());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Save to file"));
    }

    void saveWritesTheEditedText()
    {
        DTCDialog dialog({"P0301", "P030"}, nullptr);
        auto* view = dialog.findChild<QPlainTextEdit*>();
        // The ü is one character but two bytes in UTF-8, so saving in another encoding such as
        // Latin-1 would fail the byte comparison below.
        view->appendPlainText(QStringLiteral("Geprüft: ok"));
        nextFile = dir.filePath(QStringLiteral("codes.txt"));
        MessageCapture capture;
        dialog.findChild<QPushButton*>()->click();
        QCOMPARE(caption, QStringLiteral("Save Diagnostic Trouble Codes"));
        QCOMPARE(proposed, QStringLiteral("DTC.txt"));
        QCOMPARE(contents(nextFile), view->toPlainText().toUtf8());
        // Line ends stay plain \n on every platform; a file opened in text mode on Windows would
        // get \r\n.
        QVERIFY(!contents(nextFile).contains('\r'));
        // EF BB BF is the UTF-8 byte order mark, which must not be written.
        QVERIFY(!contents(nextFile).startsWith("\xEF\xBB\xBF"));
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.messages().first().kind, MessageKind::Info);
        QCOMPARE(capture.lastText(), QStringLiteral("File saved"));
        QCOMPARE(capture.messages().first().parent.data(), &dialog);
        // The folder is remembered for the next save.
        QCOMPARE(QFileInfo(pathSaver.folder(PathSaver::SaveTxt)).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
    }

    void cancelWritesNothing()
    {
        DTCDialog dialog({"P0301"}, nullptr);
        // Tests run in the order of declaration and the previous one leaves its path here; without
        // clearing it the runner would accept.
        nextFile.clear();
        MessageCapture capture;
        // The folder may already hold files from earlier tests, so the listing is compared before
        // and after instead of being expected empty.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        dialog.slot_saveToFile();
        QCOMPARE(capture.count(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    void unwritablePathShowsError()
    {
        // A regular file used as if it were a folder: x.txt/DTC.txt cannot be opened whatever
        // rights the user running the test has, unlike a folder that is merely write-protected.
        const QString blocker = dir.filePath(QStringLiteral("x.txt"));
        {
            // The inner scope closes the file, so its contents are on disk before the save is
            // tried.
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        DTCDialog dialog({"P0301"}, nullptr);
        nextFile = blocker + QStringLiteral("/DTC.txt");
        MessageCapture capture;
        dialog.slot_saveToFile();
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.messages().first().kind, MessageKind::Error);
        QCOMPARE(capture.lastText(), QStringLiteral("Can't open file for writing"));
        QCOMPARE(contents(blocker), QByteArray("kept"));
        // A failed save leaves the text in the dialog, so the user can try another path.
        QVERIFY(viewText(dialog).startsWith(QLatin1String("P0301")));
    }
};

VARNIX_TEST_MAIN(TestDtcDialog)
#include "tst_dtcdialog.moc"
