/*
 * Tests the projects tab with its row editor, picture widget and run table, and the estimates
 * behind some of its fields. The estimates are first checked as plain functions over data rows and
 * then through the tab, where a change in the project model sets them off. Most tests build the
 * models on a temporary database, hand them to a tab, add a project and display its row. Editors
 * store their value only after a pause, so tests either poll for the stored value or wait 400 ms
 * to show that nothing was written. Dialogs and popup menus are answered by a replaced file dialog
 * runner or a timer armed beforehand.
 */
#include "TestMain.h"

#include "ProjectDatabaseFixture.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectPictureWidget.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "projects/TableEditor.h"
#include "runs/OpenedRunsManager.h"
#include "widgets/buttons/ImageLabel.h"
#include "widgets/numbers/DelayedCheckBox.h"
#include "widgets/numbers/DelayedLineEdit.h"
#include "widgets/numbers/DelayedTextEdit.h"
#include "widgets/numbers/TwinUnitSpinBox.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// 60 * 60 * 1000 milliseconds, the unit of the access timestamps.
constexpr qint64 TabHourMs = 3600000;

// Returns the model row and not the project id; the tests pass it on to the model and to the tab.
int tabAddProject(const QString& vehicleId)
{
    const int row = projectListModel->newProject();
    projectListModel->setDataRawByRowAndId(row, ProjectField_vehicleId, vehicleId);
    return row;
}

// A project used just now, so that it can be edited.
int tabAddRecentProject(const QString& vehicleId)
{
    // A current access time makes the project recent in the sense of Projects::isRecent. Without
    // it the tab shows the form disabled, and typing or clicking in it has no effect.
    const int row = tabAddProject(vehicleId);
    projectListModel->setDataRawByRowAndId(row, ProjectField_lastAccessTimestamp, QDateTime::currentMSecsSinceEpoch());
    return row;
}

// Runs `answer` on the next popup menu.
void tabAnswerPopup(std::function<void(QMenu*)> answer)
{
    // Has to be armed before the menu opens, as the menu blocks its caller until it is closed.
    // Timer and counter outlive this function and are freed by the lambda.
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Gives up at the 300th empty try, after about three seconds. The answer is then never
        // run, and the caller sees the texts it started with.
        if (!menu && ++*tries < 300)
            return;
        // Stopped before the answer runs, so that events handled meanwhile cannot bring another
        // timeout that uses the deleted counter.
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (menu)
            answer(menu);
    });
    timer->start();
}

QStringList tabActionTexts(QMenu* menu)
{
    // Separators show up as a bar, so the comparisons cover the grouping of the entries as well as
    // their texts.
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

QLabel* tabLabelOf(QWidget* editor)
{
    // The label is found through the form layout that holds the editor. With another kind of
    // layout the result is null, which the caller has to check.
    auto* layout = qobject_cast<QFormLayout*>(editor->parentWidget()->layout());
    return layout ? qobject_cast<QLabel*>(layout->labelForField(editor)) : nullptr;
}

} // namespace

class TstProjectsTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppColors::init(false); }

    void engineInertia_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("cylinders");
        QTest::addColumn<double>("displacement");
        QTest::addColumn<int>("fuel");
        QTest::addColumn<int>("configuration");
        QTest::addColumn<double>("expected"); // NaN: refused
        QTest::addColumn<QString>("error");
        const double nan = std::nan("");
        QTest::newRow("4-stroke gasoline car") << 1 << 1 << 4 << 0.002 << 0 << 0 << 0.144743517 << QString();
        // The same engine as in the row above with fuel type 2 instead of 0 is expected to give
        // 1.2 times the inertia: 0.144743517 * 1.2 = 0.173692220.
        QTest::newRow("as diesel") << 1 << 1 << 4 << 0.002 << 2 << 0 << 0.173692220 << QString();
        // The displacement enters the formula multiplied by 1000, so 0.000125 becomes 0.125. The
        // product comes to 0.000875.
        QTest::newRow("2-stroke motorcycle 1 cyl")
            << 3 << 0 << 1 << 0.000125 << 0 << 0 << 0.125 * 0.007 * 0.2 * 1 * 5 << QString();
        // Here the displacement of 3.0 is raised to the power 0.3, about 1.390, and the whole
        // product is about 0.1947. The motorcycle row takes its displacement without a power.
        QTest::newRow("6 cylinders") << 1 << 1 << 6 << 0.003 << 0 << 0 << std::pow(3.0, 0.3) * 0.007 * 2 * 10
                                     << QString();
        QTest::newRow("cycle other") << 1 << 2 << 4 << 0.002 << 0 << 0 << nan
                                     << "This engine cycle is not supported for inertia estimation";
        QTest::newRow("electric") << 1 << 1 << 4 << 0.002 << 7 << 0 << nan
                                  << "Electric engine is not supported for inertia estimation";
        // Configurations 5 and 6 are both refused, and with the same text.
        QTest::newRow("wankel") << 1 << 1 << 2 << 0.0013 << 0 << 5 << nan
                                << "This engine configuration is not supported for inertia estimation";
        QTest::newRow("config other") << 1 << 1 << 2 << 0.0013 << 0 << 6 << nan
                                      << "This engine configuration is not supported for inertia estimation";
    }

    void engineInertia()
    {
        QFETCH(int, vehicle);
        QFETCH(int, cycle);
        QFETCH(int, cylinders);
        QFETCH(double, displacement);
        QFETCH(int, fuel);
        QFETCH(int, configuration);
        QFETCH(double, expected);
        QFETCH(QString, error);
        QString message;
        const std::optional<double> result
            = Projects::estimateEngineInertia(vehicle, cycle, cylinders, displacement, fuel, configuration, &message);
        // NaN equals nothing, not even itself, so the refused rows are told apart by isnan. For
        // them the result has to be empty and the reason has to be in the message.
        if (std::isnan(expected)) {
            QVERIFY(!result);
            QCOMPARE(message, error);
        } else {
            QVERIFY(result);
            // The tolerance is absolute and fits expected values written with nine decimals.
            QVERIFY2(std::abs(*result - expected) < 1e-8, qPrintable(QString::number(*result, 'g', 12)));
        }
    }

    void lossFactor_data()
    {
        QTest::addColumn<int>("driveWheels");
        QTest::addColumn<int>("gearbox");
        QTest::addColumn<double>("expected");
        QTest::newRow("RWD manual") << 1 << 0 << 0.06;
        QTest::newRow("FWD manual") << 0 << 0 << 0.04;
        QTest::newRow("AWD converter") << 2 << 1 << 0.12;
        QTest::newRow("4WD CVT") << 3 << 2 << 0.18;
        // With gearbox type 5 the driven wheels make no difference: this row and the next expect
        // the same 0.06, while type 0 gives 0.06 or 0.04 depending on them.
        QTest::newRow("chain RWD") << 1 << 5 << 0.06;
        QTest::newRow("chain AWD") << 2 << 5 << 0.06;
        QTest::newRow("shaft") << 0 << 11 << 0.1;
        QTest::newRow("other") << 1 << 3 << 0.0;
        // A gearbox type outside the known ones gives 0 and no error.
        QTest::newRow("unknown gearbox") << 1 << 42 << 0.0;
    }

    void lossFactor()
    {
        QFETCH(int, driveWheels);
        QFETCH(int, gearbox);
        QFETCH(double, expected);
        // qFuzzyCompare compares relative to the size of its arguments and is of no use against 0.
        // Adding 1 to both sides makes the rows that expect 0.0 work too.
        QVERIFY(qFuzzyCompare(1.0 + Projects::lossFactorForGearbox(driveWheels, gearbox), 1.0 + expected));
        // The factor relates the loss to the load that gets through and not to the input: at 80
        // percent, 20 are lost for 80 delivered, and 20 / 80 = 0.25.
        QVERIFY(qFuzzyCompare(Projects::lossFactorFromEfficiency(80), 0.25));
    }

    void projectAge_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<bool>("recent");
        // The limit lies at 25 hours and not at a full day. The tab reads the clock a little later
        // than this test does, and the minute left here keeps that from tipping the result.
        QTest::newRow("24h59m") << (24 * TabHourMs + 59 * 60000) << true;
        QTest::newRow("25h") << 25 * TabHourMs << false;
        // A negative age puts the timestamp ahead of the clock, which counts as recent.
        QTest::newRow("future") << -5 * TabHourMs << true;
    }

    void projectAge()
    {
        QFETCH(qint64, ago);
        QFETCH(bool, recent);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(Projects::isRecent(now - ago, now), recent);
        // Timestamp 0, a project never accessed, is not recent.
        QVERIFY(!Projects::isRecent(0, now));

        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddProject(QStringLiteral("A"));
        // Stored before the row is displayed, because the checks below look at the state the tab
        // takes on when it shows the row.
        projectListModel->setDataRawByRowAndId(row, ProjectField_lastAccessTimestamp, now - ago);
        tab.slot_setDisplayedRow(row);
        QCOMPARE(tab.editor->contentWidget()->isEnabled(), recent);
        QCOMPARE(tab.activateButton->isEnabled(), recent);
        QCOMPARE(tab.fillButton->isEnabled(), recent);
        // The tab is never shown in this test, so isVisible would be false for every button.
        // isHidden tells whether the button itself was hidden.
        QCOMPARE(tab.unlockButton->isHidden(), recent);
        QVERIFY(tab.fillButton->isHidden());
        if (!recent) {
            tab.unlockButton->click();
            QVERIFY(tab.editor->contentWidget()->isEnabled());
            QVERIFY(tab.unlockButton->isHidden());
            // Unlocking works by storing the current time as the last access, which makes the
            // project recent again. The five seconds allow for a slow machine.
            const qint64 stored
                = projectListModel->dataRawByRowAndId(row, ProjectField_lastAccessTimestamp).toLongLong();
            QVERIFY(std::abs(stored - QDateTime::currentMSecsSinceEpoch()) < 5000);
        }
    }

    void estimatesThroughTheTab()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        MessageCapture messages;
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddProject(QStringLiteral("A"));
        tab.slot_setDisplayedRow(row);
        // A change of the gearbox re-estimates the loss factor, one of the engine the inertia.
        projectListModel->setDataRawByRowAndId(row, ProjectField_driveWheels, 1);
        // Drive wheels 1 with gearbox type 0 is the first row of lossFactor_data, hence the 0.06.
        projectListModel->setDataRawByRowAndId(row, ProjectField_gearboxType, 0);
        QVERIFY(
            qFuzzyCompare(projectListModel->dataRawByRowAndId(row, ProjectField_lossFromLoadFactor).toDouble(), 0.06));
        // These inputs and the displacement below are those of the first row of
        // engineInertia_data. The displacement comes last and completes them.
        projectListModel->setDataRawByRowAndId(row, ProjectField_vehicleType, 1);
        projectListModel->setDataRawByRowAndId(row, ProjectField_engineCycle, 1);
        projectListModel->setDataRawByRowAndId(row, ProjectField_engineFuelType, 0);
        projectListModel->setDataRawByRowAndId(row, ProjectField_engineConfiguration, 0);
        projectListModel->setDataRawByRowAndId(row, ProjectField_cylinderCount, 4);
        // Messages that came up while the inputs were still incomplete are dropped, so the count
        // of 0 further down covers only the complete estimate.
        messages.clear();
        projectListModel->setDataRawByRowAndId(row, ProjectField_displacement, 0.002);
        const double inertia = projectListModel->dataRawByRowAndId(row, ProjectField_engineInertia).toDouble();
        QVERIFY(std::abs(inertia - 0.144743517) < 1e-8);
        // Reloading the editor must not store the value as shown (rounded).
        QTest::qWait(400);
        // Compared exactly and not within a tolerance: a value that went through the editor and
        // came back rounded would differ.
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_engineInertia).toDouble(), inertia);
        QCOMPARE(messages.count(), 0);

        // Cycle "Other": the message, and nothing written, also when the displacement started it.
        projectListModel->setDataRawByRowAndId(row, ProjectField_engineCycle, 2);
        messages.clear();
        projectListModel->setDataRawByRowAndId(row, ProjectField_displacement, 0.003);
        QCOMPARE(messages.lastText(), QStringLiteral("This engine cycle is not supported for inertia estimation"));
        // The refused estimate leaves the inertia of the 0.002 displacement in place and stores no
        // 0 or empty value.
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_engineInertia).toDouble(), inertia);

        // The missing estimate dialogs count as rejected.
        const double factor = projectListModel->dataRawByRowAndId(row, ProjectField_engineCorrectionFactor).toDouble();
        tab.slot_engineFactorWizard();
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_engineCorrectionFactor).toDouble(), factor);
    }

    void fieldTheDatabaseRefusesIsShownAndKept()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddRecentProject(QStringLiteral("A"));
        tab.slot_setDisplayedRow(row);
        auto* description = qobject_cast<DelayedTextEdit*>(tab.editor->fieldEditor(ProjectField_description));
        QVERIFY(description);
        // The database file cannot grow any more, as on a full disk.
        QVERIFY(ProjectDatabaseFixture::exec(QStringLiteral("PRAGMA max_page_count = 1")));
        MessageCapture messages;
        // 200000 characters cannot fit into the pages there are, so the delayed write has to fail.
        description->setPlainText(QString(200000, QLatin1Char('d')));
        // The write comes after the pause of the editor, so the error is polled for.
        QTRY_COMPARE(messages.errorCount(), 1);
        // The message has to name the database file and carry the reason given by SQLite, which
        // contains the word full.
        QVERIFY2(messages.lastText().contains(db.databasePath()), qPrintable(messages.lastText()));
        QVERIFY2(messages.lastText().contains(QStringLiteral("full")), qPrintable(messages.lastText()));
        // The limit is raised again before the checks, so the database can grow normally from here
        // on.
        QVERIFY(ProjectDatabaseFixture::exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_description).toString(), QString());
        // The editor falls back to the stored text, so the form does not go on showing something
        // the database does not hold.
        QCOMPARE(description->toPlainText(), QString());
        // Reading the table again shows that the empty text is the one in the database and not
        // just the one held by the model.
        projectListModel->select();
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_description).toString(), QString());
    }

    void rowEditor()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        TableEditor* editor = tab.editor;
        // Before a row is displayed the form holds a single label with a hint, and no field
        // editors.
        QCOMPARE(editor->contentWidget()->findChildren<QLabel*>().size(), 1);
        QCOMPARE(editor->contentWidget()->findChild<QLabel*>()->text(), QStringLiteral("Select project to edit"));
        QVERIFY(editor->getFieldEditors().isEmpty());

        const int row = tabAddRecentProject(QStringLiteral("A"));
        // The length decides the kind of editor: with 101 the brand gets a text edit of several
        // lines, while the model field keeps a line edit. It is set before the row is displayed,
        // when the editors are made.
        projectListModel->descriptor(ProjectField_brand)->length = 101;
        // Counts the changes made through the connection. Filling the editors must not write
        // anything, not even after the pause in which delayed values are sent.
        const qint64 before = ProjectDatabaseFixture::totalChanges();
        tab.slot_setDisplayedRow(row);
        QTest::qWait(400);
        QCOMPARE(ProjectDatabaseFixture::totalChanges(), before);

        QStringList boxes;
        for (QGroupBox* box : editor->contentWidget()->findChildren<QGroupBox*>())
            boxes << box->title();
        QCOMPARE(boxes, QStringList({"General", "Vehicle", "Engine", "Measurement"}));
        QVERIFY(qobject_cast<DelayedLineEdit*>(editor->fieldEditor(ProjectField_model)));
        QVERIFY(qobject_cast<DelayedTextEdit*>(editor->fieldEditor(ProjectField_brand)));
        QVERIFY(qobject_cast<DelayedTextEdit*>(editor->fieldEditor(ProjectField_description)));
        // The id and the PID groups have no editor in the form, so the lookup returns null for
        // them.
        QVERIFY(!editor->fieldEditor(ProjectField_id));
        QVERIFY(!editor->fieldEditor(ProjectField_obdPidGroups));

        // A text edit is written once, after the pause.
        auto* model = static_cast<DelayedLineEdit*>(editor->fieldEditor(ProjectField_model));
        QSignalSpy sent(model, &DelayedLineEdit::signal_delayedTextChanged);
        QTest::keyClicks(model, QStringLiteral("GT"));
        // Right after typing the model still has the old text, which shows that the keys do not
        // write directly.
        QCOMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_model).toString(), QString());
        QTRY_COMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_model).toString(), QStringLiteral("GT"));
        // A second wait, longer than the pause of the editor, would bring out a repeated signal.
        // Two keys must end in a single one.
        QTest::qWait(400);
        QCOMPARE(sent.count(), 1);

        // A ticked flag is stored as 1.
        auto* flag = qobject_cast<DelayedCheckBox*>(editor->fieldEditor(ProjectField_ignoreCoastdownErrors));
        QVERIFY(flag);
        flag->click();
        // Qt::Checked is 2, so the state of the check box cannot be stored as it is: the database
        // gets 1.
        QTRY_COMPARE(projectListModel->dataRawByRowAndId(row, ProjectField_ignoreCoastdownErrors).toInt(), 1);

        // Two actions on one field: the later-added first.
        const QList<QAction*> actions = editor->fieldEditor(ProjectField_lossFromLoadFactor)->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Set estimate from gearbox type"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Set from efficiency"));

        // Essential labels: amber at exactly 0, window colour at 0.001 or NaN.
        QWidget* mass = editor->fieldEditor(ProjectField_mass);
        QLabel* massLabel = tabLabelOf(mass);
        QVERIFY(massLabel);
        projectListModel->setDataRawByRowAndId(row, ProjectField_mass, 0.0);
        // The label colours are set by this call, so it is repeated after each change of the
        // value.
        editor->highlightEssentialFields({ProjectField_mass});
        QCOMPARE(massLabel->palette().color(massLabel->backgroundRole()), AppColors::amberBackground);
        projectListModel->setDataRawByRowAndId(row, ProjectField_mass, 0.001);
        editor->highlightEssentialFields({ProjectField_mass});
        QCOMPARE(massLabel->palette().color(massLabel->backgroundRole()), AppColors::windowColor);

        // A wheel turn over an editor scrolls the form and changes nothing.
        tab.tabs->setCurrentIndex(1);
        // A window this low leaves the form with something to scroll.
        tab.resize(600, 500);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QScrollBar* bar = editor->verticalScrollBar();
        // Started from the middle so that the bar has room to move up.
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        const qint64 changes = ProjectDatabaseFixture::totalChanges();
        // 120 is one notch of a common mouse wheel, turned away from the user, which scrolls up.
        QWheelEvent wheel(QPointF(5, 5), editor->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->fieldEditor(ProjectField_cylinderCount), &wheel);
        // The whole notch reaches the scroll bar of the form, cut off at its upper end: 300 goes
        // to 180, and 80 goes to 0.
        QCOMPARE(bar->value(), qMax(0, scrolled - 120));
        // A value changed by the wheel would be written only after the pause, so the comparison of
        // the change counters has to wait for it.
        QTest::qWait(400);
        QCOMPARE(ProjectDatabaseFixture::totalChanges(), changes);
    }

    void picture()
    {
        ProjectDatabaseFixture db;
        MessageCapture messages;
        QDir().mkpath(MySettings::instance().mediaDir.absolutePath());
        ProjectPictureWidget widget;
        // With -1 there is no project to attach a picture to, so loading is disabled and a dropped
        // picture is ignored.
        widget.setProjectId(-1);
        QVERIFY(!widget.getLoadButton()->isEnabled());
        const QString png = QDir(MySettings::instance().settingsDir).filePath(QStringLiteral("car.png"));
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(png, "PNG"));
        widget.slot_pictureDropped(png); // no project: nothing
        QVERIFY(!QFile::exists(ProjectPictureWidget::picturePathFor(17)));

        widget.setProjectId(17);
        QCOMPARE(widget.getImageLabel()->text(), QStringLiteral("Project picture not set"));
        QVERIFY(!widget.getUndoButton()->isEnabled());
        widget.slot_pictureDropped(png);
        const QString jpg = ProjectPictureWidget::picturePathFor(17);
        QVERIFY(jpg.endsWith(QStringLiteral(".varnix/media/17.jpg")));
        // The dropped file is a PNG. The format is read from the stored file itself, so this shows
        // that the picture was converted and not just copied under another name.
        QCOMPARE(QImageReader(jpg).format(), QByteArray("jpeg"));
        QCOMPARE(QImage(jpg).size(), QSize(40, 30));
        QVERIFY(widget.getUndoButton()->isEnabled());
        // Not an image: nothing changes.
        const QString text = QDir(MySettings::instance().settingsDir).filePath(QStringLiteral("note.png"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        widget.slot_pictureDropped(text);
        QCOMPARE(QImage(jpg).size(), QSize(40, 30));
        // Undo with no picture at selection deletes the file.
        widget.slot_undo();
        QVERIFY(!QFile::exists(jpg));

        // Undo brings back the picture of the time of selection, after a clear too.
        widget.slot_pictureDropped(png);
        // Selecting the same project again takes the red picture, now stored, as the new state to
        // go back to.
        widget.setProjectId(17);
        // The pictures are told apart by their size, 40 x 30 and 10 x 10, since JPEG does not keep
        // colours exactly.
        QImage blue(10, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(png, "PNG"));
        widget.slot_pictureDropped(png);
        QCOMPARE(QImage(jpg).size(), QSize(10, 10));
        widget.slot_clear();
        QVERIFY(!QFile::exists(jpg));
        // A single undo goes back over both the blue picture and the clear to the red one.
        widget.slot_undo();
        QCOMPARE(QImage(jpg).size(), QSize(40, 30));

        // An unreadable picture file does not leave the previous project's picture on screen.
        QFile broken(ProjectPictureWidget::picturePathFor(18));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("broken");
        broken.close();
        widget.setProjectId(18);
        QVERIFY(widget.getImageLabel()->image().isNull());
        // None of this brings up a message box, neither the file that is no picture nor the broken
        // one.
        QCOMPARE(messages.count(), 0);
    }

    void runsTable()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddRecentProject(QStringLiteral("A"));
        // The project is made active and displayed before the runs are added, so that all three
        // appear in its list.
        projectListModel->slot_setActiveProjectByRow(row);
        tab.slot_setDisplayedRow(row);
        QStringList files;
        for (const char* name : {"a.h5", "b.h5", "c.h5"}) {
            files << db.makeRun(QString::fromLatin1(name));
            QVERIFY(runListModel->addRunFile(files.last()) >= 0);
        }
        QCOMPARE(runListModel->rowCount(), 3);

        QSignalSpy load(runListModel, &RunListModel::signal_loadRuns);
        // The signals of the view are sent directly, without real key presses. Only this first one
        // may lead to a load, with the rows in the order they were selected and not sorted.
        emit tab.runsView->signal_keyEvent({2, 0, 1}, Qt::Key_Return);
        emit tab.runsView->signal_keyEvent({0}, Qt::Key_Enter);
        emit tab.runsView->signal_keyEvent({}, Qt::Key_Return);
        QCOMPARE(load.count(), 1);
        QCOMPARE(load.at(0).at(0).value<QList<int>>(), QList<int>({2, 0, 1}));

        // L opens the file dialog; cancelling selects nothing.
        QString caption;
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&caption](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        // A row is selected first, so that the loss of the selection after cancelling can be seen
        // as a signal with -1.
        tab.runsView->selectRow(1);
        QSignalSpy selection(tab.runsView, &MySQLTableView::signal_selectionChanged);
        emit tab.runsView->signal_keyEvent({1}, Qt::Key_L);
        // Put back right after use, since the replaced runner writes to a local variable of this
        // test.
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(caption, QStringLiteral("Open run log files"));
        QVERIFY(!selection.isEmpty());
        QCOMPARE(selection.last().at(0).toInt(), -1);

        // Alignment of file name and comment.
        QCOMPARE(runListModel->data(runListModel->index(0, RunField_filename), Qt::TextAlignmentRole).toInt(), 129);
        QCOMPARE(runListModel->data(runListModel->index(0, RunField_comment), Qt::TextAlignmentRole).toInt(), 129);

        // Loaded runs are green; the colour follows ANALYZE after refreshBackground.
        AnalyzeRunsHook::Hooks& hooks = AnalyzeRunsHook::hooks();
        QString loaded = runListModel->dataRawByRowAndId(1, RunField_filename).toString();
        // The lambda holds the string by reference, so clearing the string later changes the
        // answer of the hook without setting it anew. The previous hook is kept to be put back.
        auto previousLoaded = hooks.isRunLoaded.set([&loaded](const QString& f) { return f == loaded; });
        runListModel->refreshBackground();
        QCOMPARE(runListModel->data(runListModel->index(1, 3), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(32, 227, 39));
        QVERIFY(!runListModel->data(runListModel->index(0, 3), Qt::BackgroundRole).isValid());
        loaded.clear(); // closed in ANALYZE
        QSignalSpy changed(runListModel, &QAbstractItemModel::dataChanged);
        runListModel->refreshBackground();
        // One signal covers the whole table from the first cell to column 34 and names only the
        // background role, so a view need not read the other data again.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), runListModel->index(0, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 34);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>({Qt::BackgroundRole}));
        QVERIFY(!runListModel->data(runListModel->index(1, 3), Qt::BackgroundRole).isValid());
        // Put back before the string the lambda refers to goes out of scope.
        hooks.isRunLoaded.set(previousLoaded);
        runListModel->refreshBackground();

        // Menu entries.
        QStringList texts;
        // Armed before the signal is sent, since the open menu holds up the code that follows.
        // Closing the menu lets it go on.
        tabAnswerPopup([&texts](QMenu* menu) {
            texts = tabActionTexts(menu);
            menu->close();
        });
        // Without a selected run there is nothing to delete, and on the comment column hiding is
        // offered.
        emit tab.runsView->signal_contextMenuEvent({}, RunField_comment, QPoint(10, 10));
        QCOMPARE(texts, QStringList({"Load run from external file -  L", "|", "Hide column"}));
        tabAnswerPopup([&texts](QMenu* menu) {
            texts = tabActionTexts(menu);
            menu->close();
        });
        // With a run selected the delete entry appears. On the id column there is no entry for
        // hiding it.
        emit tab.runsView->signal_contextMenuEvent({0}, RunField_id, QPoint(10, 10));
        QCOMPARE(texts, QStringList({"Load run from external file -  L", "Delete run                  -  DEL"}));
    }

    // A run file refused from the runs table's L: the box names what is wrong
    // in words. A read-only file read fine; a cut-short one gives its sizes.
    void refusedRunFileSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("words");
        QTest::newRow("read-only") << "readonly"
                                   << "Run file cannot be written"
                                   << "It cannot be added to a project: the file is read-only.";
        // The two places are filled in by the test with the sizes, which are known only when the
        // file exists.
        QTest::newRow("cut short") << "truncated"
                                   << "Error reading run info from file"
                                   << "the file is cut short: it has %1 bytes, but it says it has %2.";
    }

    void refusedRunFileSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        QFETCH(QString, words);
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddRecentProject(QStringLiteral("A"));
        projectListModel->slot_setActiveProjectByRow(row);
        tab.slot_setDisplayedRow(row);
        const QString path = db.makeRun(QStringLiteral("refused.h5"));
        QFile file(path);
        // Taken before the file is cut, as this is the size the file still claims to have.
        const qint64 full = file.size();
        if (kind == "truncated") {
            QVERIFY(file.resize(full / 2));
            // The first place gets the present size, the second the claimed one: a file of 2000
            // bytes would read as having 1000 but saying 2000.
            words = words.arg(full / 2).arg(full);
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }

        // Accepts the dialog with the prepared file chosen, so the path runs through the same code
        // as a choice made by hand.
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&db](QFileDialog& dialog) {
            dialog.setDirectory(db.runsFolder());
            dialog.selectFile(QStringLiteral("refused.h5"));
            return int(QDialog::Accepted);
        });
        MessageCapture messages;
        emit tab.runsView->signal_keyEvent({}, Qt::Key_L);
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(messages.errorCount(), 1);
        // The message has a fixed layout: the heading, the path, the reason in words and, for the
        // cut file, a fourth line with details.
        const QStringList lines = messages.lastText().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3, qPrintable(messages.lastText()));
        QCOMPARE(lines.at(0), heading);
        QCOMPARE(lines.at(1), path);
        // Compared without regard to case, because the words may start a sentence in the message.
        QVERIFY2(lines.at(2).contains(words, Qt::CaseInsensitive), qPrintable(messages.lastText()));
        // The library's own account stays, below the words.
        if (kind == "truncated")
            QVERIFY2(lines.size() == 4 && lines.at(3).startsWith(QStringLiteral("Details: "))
                         && lines.at(3).contains(QStringLiteral("stored_eof = %1").arg(full)),
                     qPrintable(messages.lastText()));
        // A refused file must not leave a run in the list.
        QCOMPARE(runListModel->rowCount(), 0);
        openedRunsManager.closeAllRuns();
    }

    // A million runs held the window back for seconds while the run list read
    // every row: a select reads the first ones, the rest follow while idle, and
    // a run added meanwhile goes after all of them.
    void manyRunsAreReadWhileIdle()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddRecentProject(QStringLiteral("A"));
        projectListModel->slot_setActiveProjectByRow(row);
        tab.slot_setDisplayedRow(row);
        const int projectId = projectListModel->getActiveProjectId();
        constexpr int runs = 200000;
        // A recursive query counts from 1 to 200000 and inserts a record for each number in one
        // statement. The paths lead to no files, which is enough for reading the list.
        QVERIFY(ProjectDatabaseFixture::exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO runs2 (projectId, filename, name) SELECT %2, '/runs/r' || i || '.h5', "
                           "'run ' || i FROM n")
                .arg(runs)
                .arg(projectId)));
        QVERIFY(runListModel->select());
        // Right after the select the list holds at least the first batch but less than a tenth of
        // the runs, 20000. A select that read everything at once would fail here.
        QVERIFY(runListModel->rowCount() >= RunListModel::RowsReadAtOnce);
        QVERIFY(runListModel->rowCount() < runs / 10);
        QVERIFY(tab.runsView->proxy()->rowCount() > 0);
        // Polling lets the event loop run, and in its idle time the remaining rows are read, up to
        // the last one within 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(runListModel->rowCount(), runs, 20000);
        QCOMPARE(tab.runsView->proxy()->rowCount(), runs);

        // A new select starts again with the first rows, so the run below is added while others
        // are still unread.
        QVERIFY(runListModel->select());
        QVERIFY(runListModel->canFetchMore());
        const QString file = db.makeRun(QStringLiteral("added.h5"));
        // The returned row is 200000, the one after the last old row 199999. It can only be that
        // if the unread rows went in before it.
        QCOMPARE(runListModel->addRunFile(file), runs);
        QCOMPARE(runListModel->rowCount(), runs + 1);
        QCOMPARE(runListModel->dataRawByRowAndId(runs, RunField_filename).toString(), file);
    }

    // No project or run column starts narrower than its heading ("Correction
    // standard" and the two-line headings with units are wider than the default section).
    void headersFitTheirText()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        // Both tables are checked through their view, so the widths are those the tab itself has
        // set.
        for (MySQLTableView* view : {tab.projectsView, tab.runsView}) {
            QHeaderView* header = view->tableView->horizontalHeader();
            QAbstractItemModel* model = view->tableView->model();
            // Together with the count of shown columns below this keeps the test from passing on
            // an empty table or one with nearly all columns hidden.
            QVERIFY(header->count() > 10);
            int shown = 0;
            for (int column = 0; column < header->count(); ++column) {
                // Hidden columns have no width to compare and are left out.
                if (header->isSectionHidden(column))
                    continue;
                ++shown;
                // The size hint of a section is the room its heading needs, lines and unit
                // included.
                QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                         qPrintable(model->headerData(column, Qt::Horizontal).toString()));
            }
            QVERIFY(shown > 10);
        }
    }

    void preview()
    {
        ProjectDatabaseFixture db;
        db.buildModels();
        Projects tab;
        tab.setModels(projectListModel, runListModel);
        const int row = tabAddProject(QStringLiteral("A"));
        projectListModel->slot_setActiveProjectByRow(row);
        tab.slot_setDisplayedRow(row);
        QVERIFY(runListModel->addRunFile(db.makeRun(QStringLiteral("p.h5"))) >= 0);

        // No preview filler: no pop-up.
        runListModel->slot_tooltipEvent(0, QPoint(100, 100));
        // Before the hook is set there may be no preview widget at all, and if there is one it
        // must not be visible.
        QVERIFY(!runListModel->getPreviewWidget() || !runListModel->getPreviewWidget()->isVisible());
        runListModel->slot_mouseLeaveEvent();

        int fills = 0;
        // Counts the fills and reports success only when it is given a run. The counter is a local
        // variable, so the hook is put back at the end of the test.
        auto previous = AnalyzeRunsHook::hooks().fillPreview.set([&fills](RunData* run, QWidget*) {
            ++fills;
            return run != nullptr;
        });
        runListModel->slot_tooltipEvent(0, QPoint(100, 100));
        QWidget* popup = runListModel->getPreviewWidget();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->size(), QSize(300, 200));
        // The pop-up opens 5 to the right of and 20 below the given point: (100, 100) becomes
        // (105, 120).
        QCOMPARE(popup->pos(), QPoint(105, 120));
        QCOMPARE(runListModel->getPreviewTimer()->interval(), 10000);
        // Lets the timer run down from 10000 to about 9700, so that a restart can be told from a
        // timer that just goes on.
        QTest::qWait(300);
        const int remaining = runListModel->getPreviewTimer()->remainingTime();
        // A second event on the same row only starts the time again. The pop-up is not filled anew
        // and does not move, although the point is a different one.
        runListModel->slot_tooltipEvent(0, QPoint(200, 200));
        QTest::qWait(1); // the dispatcher's clock moves on event processing
        // A restarted timer is back near 10000, well over 100 above the value read before. One
        // left running would be below it.
        QVERIFY2(runListModel->getPreviewTimer()->remainingTime() > remaining + 100,
                 qPrintable(
                     QStringLiteral("%1 -> %2").arg(remaining).arg(runListModel->getPreviewTimer()->remainingTime())));
        QCOMPARE(fills, 1);
        QCOMPARE(popup->pos(), QPoint(105, 120));
        runListModel->slot_mouseLeaveEvent();
        QVERIFY(!popup->isVisible());
        // Leaving the table forgets the row as well as hiding the pop-up; -1 means that no row has
        // a preview.
        QCOMPARE(runListModel->getPreviewRow(), -1);
        AnalyzeRunsHook::hooks().fillPreview.set(previous);
    }
};

VARNIX_TEST_MAIN(TstProjectsTab)
#include "tst_projectstab.moc"
