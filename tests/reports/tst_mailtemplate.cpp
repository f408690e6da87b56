/*
 * Checks how the commands in a mail template, such as ${run_info 0 name}, become values of the
 * runs, which errors are shown for bad ones and how the subject line comes out. initTestCase()
 * opens a project database and writes two run files; the RunData objects made from them stay in
 * one list that the later tests read. A test puts the runs it needs into its own ReportTestSource,
 * hands that to a new OnlineServices page and compares the expanded text. Where errors matter, a
 * MessageCapture made before the expansion collects the message boxes.
 */
#include "../projects/ProjectDatabaseFixture.h"
#include "ReportTestSource.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/binding/FilePasswordStore.h"
#include "lib/MessageCapture.h"
#include "reports/OnlineServices.h"
#include "runs/RunData.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class TestMailTemplate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> database;
    // Holds the run files and deletes them when the test object goes.
    QTemporaryDir dir;
    // The number in a template command is the index here: 0 is "First", 1 is "Second".
    QList<RunData*> runs;

    // Writes a run file and opens it. The extra callback runs after the minimal contents and the
    // name are written, so it can add to them. The result is null when opening or either load
    // returns nonzero; the steps after the failing one are not tried.
    RunData* makeRun(const QString& name, const std::function<void(RunFileFixture&)>& extra)
    {
        const QString path = dir.filePath(name + QStringLiteral(".h5"));
        {
            // The fixture lives in a block of its own, so that the file is closed and the fixture
            // gone before RunData opens the same path.
            RunFileFixture f(path);
            f.writeMinimalRun();
            f.writeText("/runInfo", "name", name.toUtf8());
            extra(f);
            f.close();
        }
        auto* run = new RunData(path, this);
        if (run->openFile() || run->loadRunInfo() || run->loadProjectInfo())
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        // Set before a test makes its first page, as the page has a password field.
        MySettings::instance().setPasswordStore(new FilePasswordStore(MySettings::instance().settingsDir.path()));
        QVERIFY(dir.isValid());
        // Run 0 carries the awkward values: markup characters in the brand, a line break in the
        // customer's name and an enumeration value beyond its labels.
        runs.append(makeRun(QStringLiteral("First"), [](RunFileFixture& f) {
            f.writeText("/projectInfo", "brand", "Brand & <Co>");
            f.writeText("/projectInfo", "customerName", "Ann\r\nBcc: x@example.com");
            f.writeDouble("/projectInfo", "mass", 1250.0);
            f.writeInt32("/projectInfo", "vehicleType", 99);
            f.writeInt32("/runInfo", "favourite", 1);
        }));
        runs.append(makeRun(QStringLiteral("Second"),
                            [](RunFileFixture& f) { f.writeText("/projectInfo", "brand", "Other"); }));
        // makeRun() reports failure only by null. Stopping here makes Qt Test skip the tests,
        // which use the pointers unchecked.
        QVERIFY(runs.at(0) && runs.at(1));
    }

    void cleanupTestCase() { database.reset(); }

    void expand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("errors");
        const QStringList none;
        QTest::newRow("second run") << "${project_info 1 brand}" << true << "Other" << none;
        // A row without a run gives a placeholder and no error message.
        QTest::newRow("row beyond the runs") << "${project_info 2 brand}" << true << "PI(2,brand)" << none;
        QTest::newRow("negative row") << "${run_info -1 name}" << true << "RI(-1,name)" << none;
        // The word x turns up as 0 in the placeholder, yet the name of run 0 is not put in.
        QTest::newRow("row not a number") << "${run_info x name}" << true << "RI(0,name)" << none;
        QTest::newRow("value escaped, template not")
            << "<b>${project_info 0 brand}</b>" << true << "<b>Brand &amp; &lt;Co&gt;</b>" << none;
        QTest::newRow("plain value") << "${project_info 0 brand}" << false << "Brand & <Co>" << none;
        QTest::newRow("quoted key") << "${project_info 0 \"brand\"} ${run_info 0 name}" << true
                                    << "Brand &amp; "
                                       "&lt;Co&gt; First"
                                    << none;
        // An unknown command vanishes whole and without a message, while a known one with a
        // mistake loses only its "${" and is reported.
        QTest::newRow("blank after the brace is an unknown command")
            << "a|${ run_info 0 x}|b" << true << "a||b" << none;
        QTest::newRow("unknown command") << "a${report_date}b" << true << "ab" << none;
        // The number before an error is a position in the template, counted from 0: "ab${" takes 0
        // to 3, so the command's first letter is at 4.
        QTest::newRow("too few words") << "ab${run_info 0}c" << true << "abrun_info 0}c"
                                       << QStringList{"4 run_info syntax error. Usage: ${run_info runNumber keyName}"};
        QTest::newRow("unknown key") << "${project_info 0 nosuch}!" << true << "project_info 0 nosuch}!"
                                     << QStringList{"2 project_info key not found nosuch"};
        // Here the position is that of the "$" itself, 22, and everything from there on is
        // dropped.
        QTest::newRow("unclosed") << "Hi ${run_info 0 name} ${run_info 0" << true << "Hi First "
                                  << QStringList{"22 Error parsing file"};
        // Positions count in the template, not in the output: the second command's name starts at
        // 15 there, though at 11 in the result.
        QTest::newRow("two errors, one box")
            << "${run_info 0}${project_info 0 nosuch}" << true << "run_info 0}project_info 0 nosuch}"
            << QStringList{"2 run_info syntax error. Usage: ${run_info runNumber keyName}\n"
                           "15 project_info key not found nosuch"};
        QTest::newRow("flag") << "${run_info 0 favourite}${run_info 1 favourite}" << true << "⚑⚐" << none;
        QTest::newRow("enumeration beyond its labels")
            << "${project_info 0 vehicleType}" << true << "Unknown enumerator" << none;
        QTest::newRow("unset timestamp") << "${project_info 1 creationTimestamp}" << true << "0" << none;
    }

    void expand()
    {
        QFETCH(QString, text);
        QFETCH(bool, html);
        QFETCH(QString, expected);
        QFETCH(QStringList, errors);
        // Declared before the page, which is given its address, so that it is destroyed after it.
        ReportTestSource source;
        for (RunData* run : runs)
            source.addRun(run);
        OnlineServices page;
        page.setReportSource(&source);
        MessageCapture capture;
        QCOMPARE(page.expandTemplate(text, html ? OnlineServices::HtmlValues : OnlineServices::PlainValues), expected);
        QStringList shown;
        for (const MessageCapture::Message_t& m : capture.messages())
            shown << m.text;
        // Comparing the whole list also proves that rows without errors show no box.
        QCOMPARE(shown, errors);
    }

    // Thousands of bad commands: one box with the first of them, as plain text.
    void manyErrorsOneBox()
    {
        ReportTestSource source;
        source.addRun(runs.at(0));
        OnlineServices page;
        page.setReportSource(&source);
        MessageCapture capture;
        page.expandTemplate(QStringLiteral("${run_info 0 <b>bold</b>}").repeated(10000));
        QCOMPARE(capture.count(), 1);
        const QStringList lines = capture.lastText().split(QLatin1Char('\n'));
        // 10000 errors make eleven lines: the first is the error at position 2, and the last says
        // that there are more.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.first(), QStringLiteral("2 run_info key not found <b>bold</b>"));
        QVERIFY(lines.last().contains(QStringLiteral("more")));
    }

    void realValueInFieldUnit()
    {
        ReportTestSource source;
        source.addRun(runs.at(0));
        OnlineServices page;
        page.setReportSource(&source);
        const QString mass = page.expandTemplate(QStringLiteral("${project_info 0 mass}"));
        // Only the start and the end are compared, which leaves the number of decimals open.
        QVERIFY2(mass.startsWith(QStringLiteral("1250")) && mass.endsWith(QStringLiteral(" kg")), qPrintable(mass));
    }

    void subject_data()
    {
        QTest::addColumn<bool>("withRuns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no run") << false << "YourCompany - test report for PI(0,customerName)";
        // Not escaped, and the customer's line break does not reach the header.
        QTest::newRow("customer with a line break") << true << "YourCompany - test report for AnnBcc: x@example.com";
    }

    void subject()
    {
        QFETCH(bool, withRuns);
        QFETCH(QString, expected);
        ReportTestSource source;
        if (withRuns)
            source.addRun(runs.at(0));
        OnlineServices page;
        page.setReportSource(&source);
        // The title is set explicitly, so that the result does not depend on a title kept in the
        // settings.
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_title"))
            ->setText(OnlineServices::defaultTitleTemplate());
        QCOMPARE(page.expandedSubject(), expected);
    }
};

VARNIX_TEST_MAIN(TestMailTemplate)
#include "tst_mailtemplate.moc"
