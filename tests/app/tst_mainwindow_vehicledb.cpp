// PROJECTS -> PROJECT DATA -> "Fill with online database" through the real main
// window, against a local https server (login data, missing-entry form) and a
// local MariaDB server: a car chosen in the real dialog, one field applied, a
// missing entry reported, then "Apply all" into the project and projects2.db.

#include "TestMain.h"
#include "TestUtil.h"

#include "HttpsTestServer.h"
#include "MariaDbTestServer.h"

#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "lib/MessageCapture.h"
#include "online/CarDB.h"
#include "online/CarDBComboBox.h"
#include "online/HttpsFetcher.h"
#include "online/MissingEntryDialog.h"
#include "online/VehicleDatabaseSettings.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "runs/RunFieldCatalogue.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Runs `act` once on the first modal dialog of the type that `ready` accepts.
template<typename Dialog> class VehicleDbModalDriver
{
public:
    // Create the driver before the call that opens the dialog: that call does not return while the
    // dialog is up, and the timer, which keeps firing in the dialog's own event loop, is what gets
    // `act` run. `ready` is asked again every 20 ms until it accepts.
    VehicleDbModalDriver(std::function<bool(Dialog*)> ready, std::function<void(Dialog*)> act)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, ready, act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (acted || !dialog || !ready(dialog))
                return;
            // Set, and the timer stopped, before `act` runs, because `act` spins event loops of
            // its own (it opens a second dialog and waits for a box) while this dialog is still
            // there to be matched.
            acted = true;
            timer.stop();
            act(dialog);
        });
        timer.start();
    }
    bool acted = false;

private:
    QTimer timer;
};

// Picks the item whose text matches exactly, case included; false when the box does not hold it.
// The test goes from vehicle type down to trim without waiting in between, so a box must hold its
// items as soon as the one before it was set.
bool vehicleDbChoose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    box->hidePopup();
    return true;
}

// Compares the full text and takes the first match at any depth, hidden buttons included; null
// when there is none.
QPushButton* vehicleDbButton(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TstMainWindowVehicleDb : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    HttpsTestServer https;
    MariaDbTestServer mariadb;

    Ui_UI* ui() const { return window->form(); }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QString failure = https.start();
        if (failure.isEmpty())
            failure = mariadb.start();
        // start() gives an empty string on success. The prefix "skip: " marks a missing tool,
        // which is handled apart from a server that failed to start. The database server is not
        // tried when the https server already failed.
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HttpsFetcher::setExtraCaCertificates(https.ca());
        QVERIFY(https.writeSiteFile("index.php", mariadb.loginData()));
        QVERIFY(https.setRule("/missing.php", 200, 0, "{\"success\": true}"));
        // The setting takes the server without its scheme and closing slash: mid() drops the eight
        // characters of the scheme, chop() the last character of the root.
        QString host = https.root().mid(int(strlen("https://")));
        host.chop(1);
        MySettings& settings = MySettings::instance();
        // Stored before MainUI is built below, so the window finds the local servers from its
        // start.
        settings.setValue(VehicleDatabaseSettings::hostKey(), host);
        settings.setValue(VehicleDatabaseSettings::sqlPortKey(), mariadb.port());
        settings.setValue(VehicleDatabaseSettings::caFileKey(), mariadb.caFile());

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 5000);
    }

    void cleanupTestCase()
    {
        // The reverse of the set-up: the window goes while the servers and settings still exist,
        // and the settings object goes before the temporary home.
        window.reset();
        HttpsFetcher::setExtraCaCertificates({});
        mariadb.stop();
        https.stop();
        MySettings::destroyInstance();
        home.reset();
    }

    void fillProjectFromTheDatabase()
    {
        MessageCapture boxes;
        Projects* projects = ui()->projects;
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects->projectsView->tableView->setFocus();
        QTest::keyClick(projects->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects->projectModel->rowCount(), 1);
        projects->projectsView->tableView->selectRow(0);

        QPushButton* fill = vehicleDbButton(projects, QStringLiteral("Fill with online database"));
        QVERIFY(fill);
        QVERIFY(!fill->isHidden());
        QTRY_VERIFY(fill->isEnabled());

        // Filled inside the dialog lambdas and compared after the dialogs have closed. A failing
        // QVERIFY in a lambda returns from that lambda alone, not from the test.
        QString brandAfterApply;
        QString reported;
        VehicleDbModalDriver<CarDB> carDriver(
            [](CarDB* dialog) { return dialog->statusText() == QLatin1String("Ready"); },
            [&](CarDB* dialog) {
                QVERIFY(vehicleDbChoose(dialog->vehicleType(), "Car"));
                QVERIFY(vehicleDbChoose(dialog->make(), "Alpha"));
                QVERIFY(vehicleDbChoose(dialog->model(), "Roadster"));
                QVERIFY(vehicleDbChoose(dialog->generation(), "[2010 - ] II"));
                QVERIFY(vehicleDbChoose(dialog->series(), "Hatchback"));
                QVERIFY(vehicleDbChoose(dialog->trim(), "1.6 (110 PS) (150 PS)"));

                // "Report missing entry" with the current choices.
                VehicleDbModalDriver<MissingEntryDialog> reportDriver([](MissingEntryDialog*) { return true; },
                                                                      [&](MissingEntryDialog* form) {
                                                                          // The comment field is found by its position, as the
                                                                          // last line edit of the form.
                                                                          QLineEdit* comment
                                                                              = form->findChildren<QLineEdit*>().last();
                                                                          QTest::keyClicks(comment, "trim missing");
                                                                          vehicleDbButton(form, "Submit")->click();
                                                                          // The reply to the submit arrives through the event
                                                                          // loop, so the form stays open until its box has
                                                                          // been captured.
                                                                          QTRY_COMPARE(boxes.count(), 1);
                                                                          form->reject();
                                                                      });
                // Returns once the report form is closed, so `acted` and the server's last request
                // can be read right after it.
                vehicleDbButton(dialog, "Report missing entry")->click();
                QVERIFY(reportDriver.acted);
                reported = https.requests().last();

                // "Apply" on the brand row writes that field alone.
                QTableWidget* fields = dialog->fields();
                // Column 2 holds a row's button, and the button's fieldId property tells which
                // project field it writes; rows without a button or with another field are passed
                // over.
                for (int row = 0; row < fields->rowCount(); ++row) {
                    auto* button = qobject_cast<QPushButton*>(fields->cellWidget(row, 2));
                    if (button && button->property("fieldId").toInt() == ProjectField_brand)
                        button->click();
                }
                brandAfterApply = projects->projectModel->dataRawByRowAndId(0, ProjectField_brand).toString();
                QVERIFY(dialog->isVisible());
                // Still empty at this point, which shows that the brand button left the other
                // field alone.
                QVERIFY(projects->projectModel->dataRawByRowAndId(0, ProjectField_model).toString().isEmpty());
                vehicleDbButton(dialog, "Apply all")->click();
            });
        fill->click();
        QVERIFY(carDriver.acted);

        QCOMPARE(brandAfterApply, QStringLiteral("Alpha"));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("Your data was submitted successfully.\nThank you :)"));
        // The choices travel percent-encoded: "[2010 - ] II" becomes %5B2010%20-%20%5D%20II, with
        // a space as %20 and not as a plus sign.
        QVERIFY2(
            reported.startsWith("POST /missing.php?action=insert application/x-www-form-urlencoded "
                                "vehicleType=Car&make=Alpha&model=Roadster&generation=%5B2010%20-%20%5D%20II"
                                "&series=Hatchback&trim=1.6%20%28110%20PS%29%20%28150%20PS%29&comment=trim%20missing"),
            qPrintable(reported));
        QCOMPARE(projects->projectModel->dataRawByRowAndId(0, ProjectField_model).toString(),
                 QStringLiteral("Roadster"));
        const double power = projects->projectModel->dataRawByRowAndId(0, ProjectField_stockEnginePower).toDouble();
        // The field is in watts: 150 PS at 735.499 W each make 110324.85. The 110 PS that the trim
        // text also names would give 80904.89 and fail.
        QVERIFY2(std::abs(power - 110324.85) < 1e-3, qPrintable(QString::number(power)));
        QVERIFY(!QSqlDatabase::connectionNames().contains("cardb"));

        // In the database file itself.
        {
            // The block ends the life of the query and the connection object before
            // removeDatabase() below; Qt warns about a connection still in use when one of them is
            // left.
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "vehicledb_check");
            file.setDatabaseName(MySettings::instance().settingsDir.filePath("projects2.db"));
            QVERIFY(file.open());
            QSqlQuery query(file);
            QVERIFY(query.exec("SELECT brand, model, stockEnginePower FROM projects2"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Alpha"));
            QCOMPARE(query.value(1).toString(), QStringLiteral("Roadster"));
            QVERIFY(std::abs(query.value(2).toDouble() - 110324.85) < 1e-3);
        }
        QSqlDatabase::removeDatabase("vehicledb_check");
    }
};

VARNIX_TEST_MAIN(TstMainWindowVehicleDb)
#include "tst_mainwindow_vehicledb.moc"
