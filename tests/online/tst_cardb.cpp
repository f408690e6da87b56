/*
 * Drives the vehicle database dialog from the login request to the converted field values. The
 * https server hands out the login data, with which the dialog opens its links to the MariaDB
 * server, directly or through a relay. init() restores the settings and the login data before each
 * test and data row, so a test changes just what it needs and then calls openPrepared(). The
 * conversion tests call CarDB::convertSpecifications() directly and need no dialog. The tests
 * share both servers, and the one that turns TLS off has to stay last, because Qt Test runs the
 * slots in the order of their declaration.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "HttpsTestServer.h"
#include "MariaDbRelay.h"
#include "MariaDbTestServer.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "online/CarDB.h"
#include "online/CarDBComboBox.h"
#include "online/HttpsFetcher.h"
#include "online/VehicleDatabaseSettings.h"
#include "runs/RunFieldCatalogue.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Specification id -> value text.
using CarDbValues = QMap<int, QString>;

// The texts in the order of the box, placeholder included, so one comparison checks content and
// order.
QStringList carDbTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Chooses the entry with the text, as a user picks it.
bool carDbChoose(QComboBox* box, const QString& text)
{
    // The match is exact and case-sensitive, so a wrongly formatted entry makes the choice fail.
    const int index = box->findText(text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace

// The vehicle database dialog against a local https server (login data) and a
// local MariaDB server with three small vehicle databases, partly through a
// relay that records what the client sends.
class TestCarDB : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    HttpsTestServer https;
    MariaDbTestServer mariadb;
    // Set by a test that swaps the server's certificate; cleanup() then puts the right one back.
    bool wrongCertificate = false;

    // Brings back the settings, the rules and the login page that tests change. It reads the
    // database port anew, so it also serves after a restart.
    void useDefaults()
    {
        QString host = https.root().mid(int(strlen("https://")));
        host.chop(1);
        MySettings& settings = MySettings::instance();
        settings.setValue(VehicleDatabaseSettings::hostKey(), host);
        settings.setValue(VehicleDatabaseSettings::sqlPortKey(), mariadb.port());
        settings.setValue(VehicleDatabaseSettings::caFileKey(), mariadb.caFile());
        // A vehicle type remembered from an earlier test would fill the makes at once, while
        // carCascade() expects that box to be disabled at first.
        settings.remove(QStringLiteral("UserSetting/carDB/vehicleType"));
        // A rule left for /index.php would answer in place of the file written next.
        https.clearRules();
        https.writeSiteFile("index.php", mariadb.loginData());
    }

    // A prepared dialog once it is ready (or has failed).
    std::unique_ptr<CarDB> openPrepared()
    {
        // Prepare lets the constructor return without a modal loop; the event loop run by qWait()
        // below then carries the steps on. When the time runs out the dialog is returned as it is,
        // so callers must check its status text or the boxes.
        auto dialog = std::make_unique<CarDB>(nullptr, nullptr, CarDB::Opening::Prepare);
        QElapsedTimer clock;
        clock.start();
        // The steps in progress end in "..."; "Ready" and the failures do not.
        // The longest, retrying a server that keeps failing for 5 s, took 6.7 s alone.
        while (clock.elapsed() < TestUtil::hangBoundMs(20 * 6700)
               && dialog->statusText().endsWith(QLatin1String("...")))
            QTest::qWait(20);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the first use of the settings, which could
        // otherwise touch those of the real user.
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
        QString failure = https.start();
        if (failure.isEmpty())
            failure = mariadb.start();
        // A missing program is reported as a missing tool; any other reason fails the whole test
        // case.
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The server's certificate comes from a CA made for this run, which no system store knows.
        // Without this the login request would fail its TLS check.
        HttpsFetcher::setExtraCaCertificates(https.ca());
    }

    void cleanupTestCase()
    {
        // The extra certificates are static state of the fetcher, so they are taken back here.
        HttpsFetcher::setExtraCaCertificates({});
        mariadb.stop();
        https.stop();
    }

    void init() { useDefaults(); }

    // Runs even when the test stopped at a failed check, so the next test does not meet the
    // certificate for the wrong host.
    void cleanup()
    {
        if (wrongCertificate)
            QVERIFY(mariadb.useCertificate(QStringLiteral("dbserver")));
        wrongCertificate = false;
    }

    void missingHost()
    {
        MySettings::instance().setValue(VehicleDatabaseSettings::hostKey(), QString());
        // The request log covers the whole run, so only the difference counts.
        const int before = int(https.requests().size());
        // Stands before the dialog because the box comes up inside the dialog's constructor.
        MessageCapture boxes;
        // Runs modally unless it stops early: returning at all is the check.
        CarDB dialog(nullptr, nullptr);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("No vehicle-database address is set."));
        QCOMPARE(int(https.requests().size()), before);
        QVERIFY(!dialog.isVisible());
    }

    void loginData_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the good five lines
        QTest::addColumn<QString>("message"); // empty: ready
        // "CRLF" is a marker and is not sent: loginData() writes the good lines with blanks and CR
        // LF around them.
        QTest::newRow("CR LF and blanks") << 200 << QByteArray("CRLF") << "";
        // One line short of the five the dialog needs. The status is 200, so the fault lies in the
        // content and gets another message than a failed request.
        QTest::newRow("four lines") << 200 << QByteArray("a\nb\nc\nd\n") << "CarDB Error getting login data";
        QTest::newRow("keeps failing") << 503 << QByteArray("x")
                                       << "CarDB Error getting database access. Check your internet connection.";
    }

    void loginData()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        if (body == "CRLF") {
            // The first line becomes "  reader  " and CR LF, the others get blanks at the end. The
            // dialog must trim them all, or the login and the database names would be wrong.
            QByteArray spaced = mariadb.loginData("  \r\n");
            spaced.prepend("  ");
            https.writeSiteFile("index.php", spaced);
        } else {
            https.setRule("/index.php", status, 0, QString::fromUtf8(body));
        }
        MessageCapture boxes;
        // Counts the log lines that equal this path and query exactly; earlier rows have added
        // some already.
        const int before = int(https.requests().count("/index.php?login"));
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<CarDB> dialog = openPrepared();
        if (message.isEmpty()) {
            QCOMPARE(dialog->statusText(), QStringLiteral("Ready"));
            QCOMPARE(boxes.count(), 0);
        } else {
            // openPrepared() watches the status text and not the box, so the box gets its own
            // wait.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, TestUtil::hangBoundMs(20 * 6700));
            QCOMPARE(boxes.lastText(), message);
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        }
        if (status == 503) {
            // The clock started before the dialog was made, so the time is at least the full retry
            // period.
            QVERIFY(clock.elapsed() >= CarDB::RetryForMs);
            const int asked = int(https.requests().count("/index.php?login")) - before;
            // Fewer than 3 requests would mean it hardly retried, more than 12 that it retries
            // without a proper pause.
            QVERIFY2(asked >= 3 && asked <= 12, qPrintable(QString::number(asked)));
        }
        dialog.reset();
        // The server ends a session a little after the client closes it, hence the repeated
        // comparison. A failed query gives -1 and does not pass for 0.
        QTRY_COMPARE(mariadb.sessionsOf("reader"), 0);
    }

    // Every link goes through a relay; none may carry the user name in the clear.
    void connections_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("message"); // empty: ready
        // One link for each database, the car database first. A refused truck database still makes
        // 3, as it is tried last; a failed car link leaves it at 1.
        QTest::addColumn<int>("connections"); // that reached the relay
        QTest::newRow("all open") << "" << false << "" << 3;
        QTest::newRow("truck database refused")
            << "truck" << false << "CarDB Can't open connection to truck database" << 3;
        QTest::newRow("car refused stops the rest")
            << "car" << false << "CarDB Can't open connection to car database" << 1;
        QTest::newRow("certificate of another CA")
            << "otherca" << false << "CarDB Can't open connection to car database" << 1;
        QTest::newRow("certificate for another host name")
            << "wronghost" << false << "CarDB Can't open connection to car database" << 1;
        QTest::newRow("relay hides the TLS capability")
            << "" << true << "CarDB Can't open connection to car database" << 1;
    }

    void connections()
    {
        QFETCH(QString, setting);
        QFETCH(bool, strip);
        QFETCH(QString, message);
        QFETCH(int, connections);
        QByteArray login = mariadb.loginData();
        // No database "vdb_none" exists, so the server refuses this link after a login that is
        // itself in order.
        if (setting == QLatin1String("truck"))
            login.replace("vdb_truck", "vdb_none");
        if (setting == QLatin1String("car"))
            login.replace("vdb_car", "vdb_none");
        https.writeSiteFile("index.php", login);
        if (setting == QLatin1String("otherca"))
            MySettings::instance().setValue(VehicleDatabaseSettings::caFileKey(), mariadb.otherCaFile());
        if (setting == QLatin1String("wronghost")) {
            // Set before the swap: if the swap fails halfway, cleanup() still restores the
            // certificate.
            wrongCertificate = true;
            QVERIFY(mariadb.useCertificate(QStringLiteral("dbwrong")));
        }
        MariaDbRelay relay;
        // The relay stands between the dialog and the server. Python was needed by the https
        // server already, so a failure here is a real one and not a skip.
        const QString failure
            = relay.start(mariadb.port(), strip ? MariaDbRelay::Mode::StripTls : MariaDbRelay::Mode::Pass);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The relay's port is known only after its start, and the dialog must be opened after this
        // line to use it.
        MySettings::instance().setValue(VehicleDatabaseSettings::sqlPortKey(), relay.port());
        MessageCapture boxes;
        std::unique_ptr<CarDB> dialog = openPrepared();
        if (message.isEmpty()) {
            QCOMPARE(dialog->statusText(), QStringLiteral("Ready"));
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.lastText(), message);
        }
        // Refused links count too. With the TLS capability hidden the client still connects once,
        // and has to give up on reading the greeting.
        QCOMPARE(relay.connections(), connections);
        // The login packet carries the user name, so finding it among the client's bytes would
        // prove a login outside TLS.
        QVERIFY(!relay.clientBytes().contains("reader"));
        dialog.reset();
        QTRY_COMPARE(mariadb.sessionsOf("reader"), 0);
    }

    // Walks down the boxes from vehicle type to trim, checking what each choice loads into the
    // next one, then the tables, and at last that going back to a placeholder empties everything
    // below.
    void carCascade()
    {
        std::unique_ptr<CarDB> dialog = openPrepared();
        QCOMPARE(dialog->statusText(), QStringLiteral("Ready"));
        QVERIFY(dialog->vehicleType()->isEnabled());
        QVERIFY(!dialog->make()->isEnabled());
        QVERIFY(carDbChoose(dialog->vehicleType(), "Car"));
        QCOMPARE(carDbTexts(dialog->make()), QStringList({"", "Alpha", "Beta"}));
        QVERIFY(carDbChoose(dialog->make(), "Alpha"));
        // Ordered by name.
        QCOMPARE(carDbTexts(dialog->model()), QStringList({"", "Coupe", "Roadster"}));
        QVERIFY(carDbChoose(dialog->model(), "Roadster"));
        // Generation 101 comes before 100, so the list is not in the order of the ids. A missing
        // end year leaves its place empty: "[2010 - ] II".
        QCOMPARE(carDbTexts(dialog->generation()), QStringList({"-", "[2004 - 2010] I", "[2010 - ] II"}));
        QVERIFY(carDbChoose(dialog->generation(), "[2010 - ] II"));
        // "Estate" belongs to the same model but to generation 101, so it must not show up here.
        QCOMPARE(carDbTexts(dialog->series()), QStringList({"-", "Hatchback"}));
        QVERIFY(carDbChoose(dialog->series(), "Hatchback"));
        // The database text says "hp"; the dialog shows "PS" in every place where it occurs, here
        // twice.
        QCOMPARE(carDbTexts(dialog->trim()), QStringList({"-", "1.6 (110 PS) (150 PS)"}));
        QVERIFY(carDbChoose(dialog->trim(), "1.6 (110 PS) (150 PS)"));

        // The specifications as the database holds them; 14 always in PS.
        QTableWidget* specifications = dialog->specifications();
        // One row for each of the seven values the fixture holds for trim 5000.
        QCOMPARE(specifications->rowCount(), 7);
        // Row 2 is specification 14: in ascending id the rows begin 8, 13, 14, although the
        // fixture inserts 14 first.
        QCOMPARE(specifications->item(2, 0)->text(), QStringLiteral("Power"));
        QCOMPARE(specifications->item(2, 1)->text(), QStringLiteral("150 PS"));
        const QMap<int, QVariant>& parsed = dialog->getParsedValues();
        // Three numberings meet in these tests. The project field has 1 for a car and 3 for a
        // motorcycle, the stored setting has 1 for a car and 3 for a truck, and
        // convertSpecifications() takes 0, 1 and 2 for car, motorcycle and truck.
        QCOMPARE(parsed.value(ProjectField_vehicleType).toInt(), 1);
        QCOMPARE(parsed.value(ProjectField_brand).toString(), QStringLiteral("Alpha"));
        // The series field joins the generation label and the series name.
        QCOMPARE(parsed.value(ProjectField_series).toString(), QStringLiteral("[2010 - ] II Hatchback"));
        // Power is kept in watts: 150 PS x 735.499 = 110324.85.
        QVERIFY(std::abs(parsed.value(ProjectField_stockEnginePower).toDouble() - 110324.85) < 1e-6);
        // No single value gives this: 4 cylinders x 4 valves per cylinder.
        QCOMPARE(parsed.value(ProjectField_valveCount).toInt(), 16);
        // One row per field in ascending id, then "Apply all".
        QTableWidget* fields = dialog->fields();
        QCOMPARE(fields->rowCount(), int(parsed.size()) + 1);
        auto* last = qobject_cast<QPushButton*>(fields->cellWidget(fields->rowCount() - 1, 2));
        QVERIFY(last);
        QCOMPARE(last->text(), QStringLiteral("Apply all"));
        // Marks the button that applies everything; the buttons of single fields carry the field
        // id.
        QCOMPARE(last->property("fieldId").toInt(), -1);
        // Starts below the smallest id, so the first row also has to hold one of 0 or more.
        // Strictly rising ids rule out duplicates as well.
        int previous = -1;
        for (int row = 0; row + 1 < fields->rowCount(); ++row) {
            auto* button = qobject_cast<QPushButton*>(fields->cellWidget(row, 2));
            QCOMPARE(button->text(), QStringLiteral("Apply"));
            QVERIFY(button->property("fieldId").toInt() > previous);
            previous = button->property("fieldId").toInt();
        }

        // Closed boxes ignore the movement keys.
        for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
            // A plain combo box changes its entry on these keys even while closed, which here
            // would load another model and drop the choices below it.
            QTest::keyClick(dialog->model(), key);
            QCOMPARE(dialog->model()->currentText(), QStringLiteral("Roadster"));
        }

        // The placeholder of a level clears and disables every level below.
        dialog->make()->setCurrentIndex(0);
        // The casts give the list one common pointer type.
        for (QComboBox* box : {static_cast<QComboBox*>(dialog->model()), static_cast<QComboBox*>(dialog->generation()),
                               static_cast<QComboBox*>(dialog->series()), static_cast<QComboBox*>(dialog->trim())}) {
            QCOMPARE(box->count(), 0);
            QVERIFY(!box->isEnabled());
        }
        QCOMPARE(dialog->specifications()->rowCount(), 0);
        QCOMPARE(dialog->fields()->rowCount(), 0);
        // The choice is remembered.
        QCOMPARE(MySettings::instance().value("UserSetting/carDB/vehicleType").toInt(), 1);
    }

    // Motorcycles have no generation level: the choice of a model fills the series directly, and
    // the generation box stays empty and disabled.
    void motorcycleSkipsTheGeneration()
    {
        std::unique_ptr<CarDB> dialog = openPrepared();
        QVERIFY(carDbChoose(dialog->vehicleType(), "Motorcycle"));
        QVERIFY(!dialog->generation()->isEnabled());
        QVERIFY(carDbChoose(dialog->make(), "Moto"));
        QVERIFY(carDbChoose(dialog->model(), "Racer"));
        QCOMPARE(dialog->generation()->count(), 0);
        QCOMPARE(carDbTexts(dialog->series()), QStringList({"-", "R"}));
        QVERIFY(carDbChoose(dialog->series(), "R"));
        QVERIFY(carDbChoose(dialog->trim(), "R 600"));
        // Value and unit are both rewritten: "120/11000" with "hp" is shown as "120/11000 PS /
        // RPM".
        QCOMPARE(dialog->specifications()->item(0, 1)->text(), QStringLiteral("120/11000 PS / RPM"));
        const QMap<int, QVariant>& parsed = dialog->getParsedValues();
        QCOMPARE(parsed.value(ProjectField_vehicleType).toInt(), 3);
        // Without a generation the series name stands alone, with no label before it.
        QCOMPARE(parsed.value(ProjectField_series).toString(), QStringLiteral("R"));
        // "6-speed" is one value that sets two fields, the gear count and the gearbox type.
        QCOMPARE(parsed.value(ProjectField_gearCount).toInt(), 6);
        QCOMPARE(parsed.value(ProjectField_gearboxType).toInt(), 5);
    }

    void storedTruckFillsItsMakes()
    {
        // Set before the dialog opens, since the stored type must be applied while it prepares:
        // the makes are there without any choice being made. The next init() removes the setting.
        MySettings::instance().setValue("UserSetting/carDB/vehicleType", 3);
        std::unique_ptr<CarDB> dialog = openPrepared();
        QCOMPARE(dialog->vehicleType()->currentText(), QStringLiteral("Truck"));
        QCOMPARE(carDbTexts(dialog->make()), QStringList({"", "Hauler", "Tow"}));
        QVERIFY(!dialog->generation()->isEnabled());
    }

    void conversions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("specification");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value"); // NaN: not set

        const double unset = std::nan("");
        // Speeds are kept in radians per second. A range gives its middle: (5000 + 6000) / 2 =
        // 5500, and 5500 x 2 pi / 60 = 575.9587.
        QTest::newRow("range") << 0 << 15 << "5000-6000" << int(ProjectField_stockEnginePowerRPM) << 575.9587;
        QTest::newRow("from to") << 0 << 15 << "from 5000 to 6000" << int(ProjectField_stockEnginePowerRPM) << 575.9587;
        QTest::newRow("single speed") << 0 << 15 << "4500" << int(ProjectField_stockEnginePowerRPM) << 471.2389;
        // The whole text has to be a number or a range; a unit after it leaves the field unset
        // rather than being cut off.
        QTest::newRow("speed with unit") << 0 << 15 << "4500 rpm" << int(ProjectField_stockEnginePowerRPM) << unset;
        QTest::newRow("three parts") << 0 << 15 << "1000-2000-3000" << int(ProjectField_stockEnginePowerRPM) << unset;
        // The missing end is left out and not taken as 0: 2500 x 2 pi / 60 = 261.7994, where a
        // middle with 0 would give half of that.
        QTest::newRow("open range") << 0 << 15 << "2500-" << int(ProjectField_stockEnginePowerRPM) << 261.7994;
        QTest::newRow("empty range") << 0 << 15 << "-" << int(ProjectField_stockEnginePowerRPM) << unset;
        QTest::newRow("power") << 0 << 14 << "150" << int(ProjectField_stockEnginePower) << 110324.85;
        QTest::newRow("power not a number") << 0 << 14 << "n/a" << int(ProjectField_stockEnginePower) << unset;
        // Cubic centimetres become cubic metres, and in the next row millimetres become metres.
        QTest::newRow("displacement") << 0 << 13 << "1598" << int(ProjectField_displacement) << 0.001598;
        QTest::newRow("wheelbase") << 0 << 8 << "2600" << int(ProjectField_wheelbase) << 2.6;
        // Trucks have other ids: 428 gives the power here with 380 absent, 400 x 735.499 =
        // 294199.6.
        QTest::newRow("truck power, first given")
            << 2 << 428 << "400" << int(ProjectField_stockEnginePower) << 294199.6;
        QTest::newRow("drive AWD") << 0 << 27 << "All wheel drive (AWD)" << int(ProjectField_driveWheels) << 2.0;
        // The texts are matched with their case, so an unknown spelling sets nothing.
        QTest::newRow("drive lower case")
            << 0 << 27 << "all wheel drive (awd)" << int(ProjectField_driveWheels) << unset;
        QTest::newRow("cylinders V8") << 0 << 20 << "V8" << int(ProjectField_cylinderCount) << unset;
        QTest::newRow("boost other") << 0 << 46 << "Turbine + compressor" << int(ProjectField_engineBoostType) << 3.0;
        QTest::newRow("fuel RON") << 0 << 12 << "AI-95 RON" << int(ProjectField_engineFuelType) << 0.0;
        QTest::newRow("fuel gas") << 0 << 12 << "Gas" << int(ProjectField_engineFuelType) << 5.0;
        QTest::newRow("layout") << 0 << 19 << "Opposed" << int(ProjectField_engineConfiguration) << 1.0;
        QTest::newRow("gearbox automatic") << 0 << 24 << "Automatic" << int(ProjectField_gearboxType) << 0.0;
        QTest::newRow("moto 6-speed gears") << 1 << 998 << "6-speed" << int(ProjectField_gearCount) << 6.0;
        QTest::newRow("moto 6-speed gearbox") << 1 << 998 << "6-speed" << int(ProjectField_gearboxType) << 5.0;
        QTest::newRow("moto CVT") << 1 << 998 << "Automatic CVT" << int(ProjectField_gearboxType) << 2.0;
        QTest::newRow("moto semi-automatic") << 1 << 998 << "Semi-Automatic" << int(ProjectField_gearboxType) << 0.0;
        // The gearbox type is set from this text, but it holds no number of gears.
        QTest::newRow("moto semi-automatic gears")
            << 1 << 998 << "Semi-Automatic" << int(ProjectField_gearCount) << unset;
        // One text with two sizes in millimetres: the first gives the bore, the second the stroke.
        QTest::newRow("moto bore") << 1 << 1029 << "67.0 x 42.5" << int(ProjectField_cylinderBore) << 0.067;
        QTest::newRow("moto stroke") << 1 << 1029 << "67.0 x 42.5" << int(ProjectField_pistonStroke) << 0.0425;
        QTest::newRow("moto compression") << 1 << 1031 << "11.5:1" << int(ProjectField_compressionRatio) << 11.5;
        // A power of 0 counts as not given. The next row shows that the speed is dropped with it,
        // although 9000 alone would be valid.
        QTest::newRow("moto power 0") << 1 << 996 << "0/9000" << int(ProjectField_stockEnginePower) << unset;
        QTest::newRow("moto power 0 speed") << 1 << 996 << "0/9000" << int(ProjectField_stockEnginePowerRPM) << unset;
        QTest::newRow("moto power speed")
            << 1 << 996 << "100/9000" << int(ProjectField_stockEnginePowerRPM) << 942.4778;
    }

    void conversions()
    {
        QFETCH(int, type);
        QFETCH(int, specification);
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(double, value);
        const QMap<int, QVariant> result = CarDB::convertSpecifications(type, {{specification, text}});
        // Not set means absent from the map, not present with 0, so that a real 0 such as a
        // gearbox type stays distinct.
        if (std::isnan(value)) {
            QVERIFY2(!result.contains(field), qPrintable(result.value(field).toString()));
        } else {
            QVERIFY(result.contains(field));
            // The tolerance is 1e-4 of the value above 1, and 1e-4 itself below: about 0.058 for
            // 575.9587, which covers the rounded numbers of the table.
            QVERIFY2(std::abs(result.value(field).toDouble() - value) < 1e-4 * std::max(1.0, std::abs(value)),
                     qPrintable(result.value(field).toString()));
        }
    }

    // The total exists only as a product, so both counts must be numbers. Where the cylinder text
    // is "V8", neither the total nor the cylinder count may be set.
    void valvesNeedBothCounts()
    {
        const QMap<int, QVariant> both = CarDB::convertSpecifications(0, {{20, "4"}, {39, "4"}});
        QCOMPARE(both.value(ProjectField_valveCount).toInt(), 16);
        const QMap<int, QVariant> noCylinders = CarDB::convertSpecifications(0, {{39, "4"}});
        QVERIFY(!noCylinders.contains(ProjectField_valveCount));
        QVERIFY(!noCylinders.contains(ProjectField_cylinderCount));
        const QMap<int, QVariant> v8 = CarDB::convertSpecifications(0, {{20, "V8"}, {39, "4"}});
        QVERIFY(!v8.contains(ProjectField_valveCount));
        QVERIFY(!v8.contains(ProjectField_cylinderCount));
    }

    // Database values whose result does not fit the field are not set.
    void valuesOutOfRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<CarDbValues>("values");
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value"); // NaN: not set

        const double unset = std::nan("");
        // The text is a valid double, but 1e308 x 735.499 is beyond the largest one, about
        // 1.8e308.
        QTest::newRow("1e308 PS") << 0 << CarDbValues{{14, "1e308"}} << int(ProjectField_stockEnginePower) << unset;
        QTest::newRow("truck 1e308 PS") << 2 << CarDbValues{{380, "1e308"}} << int(ProjectField_stockEnginePower)
                                        << unset;
        QTest::newRow("moto 1e308 PS") << 1 << CarDbValues{{996, "1e308/9000"}} << int(ProjectField_stockEnginePower)
                                       << unset;
        // 9000 would fit, but the speed goes with the power it belongs to.
        QTest::newRow("moto 1e308 PS, no speed either")
            << 1 << CarDbValues{{996, "1e308/9000"}} << int(ProjectField_stockEnginePowerRPM) << unset;
        // The middle would fit, but the sum of the two ends, 3.4e308, does not.
        QTest::newRow("range of huge ends")
            << 0 << CarDbValues{{15, "1.7e308-1.7e308"}} << int(ProjectField_stockEnginePowerRPM) << unset;
        QTest::newRow("largest power that fits")
            << 0 << CarDbValues{{14, "1e300"}} << int(ProjectField_stockEnginePower) << 735.499e300;
        // 65536 x 65536 = 4294967296 is above the int limit of 2147483647; cut to 32 bits it would
        // pass as 0.
        QTest::newRow("valves overflow") << 0 << CarDbValues{{20, "65536"}, {39, "65536"}}
                                         << int(ProjectField_valveCount) << unset;
        // Only the product is dropped; the cylinder count fits by itself and stays.
        QTest::newRow("valves overflow keeps the cylinders")
            << 0 << CarDbValues{{20, "65536"}, {39, "65536"}} << int(ProjectField_cylinderCount) << 65536.0;
        // The same product with a minus sign, so the lower limit is checked too. 385 and 413 are
        // the ids trucks use for the two counts.
        QTest::newRow("valves below the int range")
            << 2 << CarDbValues{{385, "-65536"}, {413, "65536"}} << int(ProjectField_valveCount) << unset;
        // The product is exactly the largest int, so the limit itself still has to be accepted.
        QTest::newRow("largest valve count")
            << 0 << CarDbValues{{20, "2147483647"}, {39, "1"}} << int(ProjectField_valveCount) << 2147483647.0;
    }

    void valuesOutOfRange()
    {
        QFETCH(int, type);
        // The alias is needed here: the comma in QMap<int, QString> would split the macro's
        // arguments.
        QFETCH(CarDbValues, values);
        QFETCH(int, field);
        QFETCH(double, value);
        const QMap<int, QVariant> result = CarDB::convertSpecifications(type, values);
        if (std::isnan(value)) {
            QVERIFY2(!result.contains(field), qPrintable(result.value(field).toString()));
        } else {
            QVERIFY(result.contains(field));
            // For doubles QCOMPARE allows a small relative difference, which absorbs the
            // last-digit rounding of the product.
            QCOMPARE(result.value(field).toDouble(), value);
        }
    }

    // Last: the server goes on without TLS. The login must not leave at all.
    void plainLinkIsRefused()
    {
        QString failure = mariadb.restartWithoutTls();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // init() ran before the restart, so its port is out of date. The password is unchanged and
        // the login data stays valid.
        useDefaults();
        MariaDbRelay relay;
        failure = relay.start(mariadb.port(), MariaDbRelay::Mode::Pass);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        MySettings::instance().setValue(VehicleDatabaseSettings::sqlPortKey(), relay.port());
        MessageCapture boxes;
        std::unique_ptr<CarDB> dialog = openPrepared();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("CarDB Can't open connection to car database"));
        QCOMPARE(relay.connections(), 1);
        // The server would now take the reader in plain text, so the client itself must stop
        // before it sends the name.
        QVERIFY(!relay.clientBytes().contains("reader"));
        dialog.reset();
        QTRY_COMPARE(mariadb.sessionsOf("reader"), 0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included after it.
VARNIX_TEST_MAIN(TestCarDB)
#include "tst_cardb.moc"
