/*
 * Checks the trouble-code descriptions of ObdTroubleCodeTable, kept in one map per category
 * letter, and the names of categories and subsystems. One test walks through all four maps and
 * applies rules to every row; the others look up chosen codes, at the edges of number ranges or
 * with exact wording. An unknown code is recognised by its empty description, which works because
 * the walk also demands that every stored text has some length.
 */
#include "TestMain.h"

#include "can/ObdTroubleCodeTable.h"

#include <QtTest>

class TestObdTroubleCodeTable : public QObject
{
    Q_OBJECT

private slots:
    void sizes()
    {
        // The four sizes add up to the 2960 rows counted in the next test, so a new code changes a
        // number in both places.
        QCOMPARE(ObdTroubleCodeTable::codes('P').size(), 1028);
        QCOMPARE(ObdTroubleCodeTable::codes('C').size(), 129);
        QCOMPARE(ObdTroubleCodeTable::codes('B').size(), 1504);
        QCOMPARE(ObdTroubleCodeTable::codes('U').size(), 299);
        // A letter without a table gives an empty map, and letters are case-sensitive, so a
        // lower-case p counts as unknown.
        QVERIFY(ObdTroubleCodeTable::codes('X').isEmpty());
        QVERIFY(ObdTroubleCodeTable::codes('p').isEmpty());
    }

    void everyCodeHasOneLineDescription()
    {
        int total = 0;
        for (const QChar letter : {QChar('P'), QChar('C'), QChar('B'), QChar('U')}) {
            const QMap<QString, QString>& codes = ObdTroubleCodeTable::codes(letter);
            for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
                const QString& key = it.key();
                // The first failing row ends the test, so the message carries the key to show
                // which one it was. A key must also sit in the map of its own letter.
                QVERIFY2(key.size() == 5 && key.at(0) == letter, qPrintable(key));
                const QString digits = key.mid(1);
                const bool form
                    = (digits.at(1) == QLatin1Char('A') && key.startsWith(QLatin1String("P2A"))) || digits.toInt() >= 0;
                QVERIFY2(form, qPrintable(key));
                const QString& text = it.value();
                // A description outside 8 to 108 characters fails, and the message shows the text
                // along with its key.
                QVERIFY2(text.size() >= 8 && text.size() <= 108, qPrintable(key + ": " + text));
                // DTCDialog puts the description on one line and separates blocks with line
                // breaks, so a break inside a text would garble its output.
                QVERIFY2(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
                             && !text.contains(QLatin1Char('\t')),
                         qPrintable(key));
                // The lookup by full code must find the same row as the map chosen by letter.
                QCOMPARE(ObdTroubleCodeTable::description(key), text);
                ++total;
            }
        }
        // 1028 + 129 + 1504 + 299 rows, which also proves that the loop did not pass over an empty
        // map.
        QCOMPARE(total, 2960);
    }

    void rangeEdges_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("known");
        // Known codes stand next to unknown neighbours to fix where the ranges end: P0016 exists
        // and P0017 does not. P2A00 and P2A01 have a letter among the digits. The last three show
        // that lookup neither changes case nor trims spaces, and that an empty code is simply
        // unknown.
        const QList<QPair<const char*, bool>> cases{
            {"P0010", true},  {"P0009", false},  {"P0016", true},  {"P0017", false}, {"P0128", true},  {"P0127", false},
            {"P2A00", true},  {"P2A01", true},   {"P2A02", false}, {"P3000", true},  {"P2999", false}, {"P1000", false},
            {"P0900", false}, {"C0000", true},   {"C0896", true},  {"C9999", false}, {"B0001", true},  {"B0002", false},
            {"B1939", true},  {"B1940", false},  {"B1941", true},  {"B3935", true},  {"U0000", false}, {"U0001", true},
            {"U0235", true},  {"U0236", false},  {"U0300", true},  {"U0331", true},  {"U0332", false}, {"U0431", true},
            {"p0301", false}, {"P0301 ", false}, {"", false},
        };
        for (const auto& [code, known] : cases)
            QTest::newRow(code[0] ? code : "empty") << QString::fromLatin1(code) << known;
    }

    void rangeEdges()
    {
        QFETCH(QString, code);
        QFETCH(bool, known);
        // Only whether there is a description matters here; the wording is left to tellingRows.
        QCOMPARE(!ObdTroubleCodeTable::description(code).isEmpty(), known);
    }

    void tellingRows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("P0010") << "P0010"
                               << "A camshaft position actuator circuit (bank 1)";
        QTest::newRow("P0031") << "P0031"
                               << "Heated Oxygen Sensor (HO2S) Heater Circuit Low Voltage Bank 1 Sensor 1";
        QTest::newRow("P0300") << "P0300"
                               << "Engine Misfire Detected";
        QTest::newRow("P0301") << "P0301"
                               << "Cylinder 1 Misfire Detected";
        QTest::newRow("P0420") << "P0420"
                               << "Catalyst System Low Efficiency";
        QTest::newRow("P1501") << "P1501"
                               << "Vehicle Speed Sensor Circuit Intermittent";
        QTest::newRow("P2A00") << "P2A00"
                               << "HO2S Circuit Closed Loop (CL) Performance Bank 1 Sensor 1 (PCM)";
        QTest::newRow("C0035") << "C0035"
                               << "Left Front Wheel Speed Circuit Malfunction";
        // Adjacent literals are joined by the language, so the space after "to" has to stay inside
        // the first one.
        QTest::newRow("C0896") << "C0896"
                               << "Electronic Suspension Control (ESC) voltage is outside the normal range of 9 to "
                                  "15.5 volts";
        QTest::newRow("B0016") << "B0016"
                               << "Right Front/Passenger Frontal Deployment Loop (Single Stage or Stage 1) "
                                  "Resistance Low";
        QTest::newRow("B2203") << "B2203"
                               << "CD-ROM Error";
        QTest::newRow("U0001") << "U0001"
                               << "High Speed CAN Communication Bus";
        // Reserved codes are stored rows with a text of their own, so they count as known; U0074
        // and U0075 share the same wording.
        QTest::newRow("U0074") << "U0074"
                               << "Reserved by Document";
        QTest::newRow("U0075") << "U0075"
                               << "Reserved by Document";
        QTest::newRow("U0100") << "U0100"
                               << "Lost Communication With ECM/PCM A";
        QTest::newRow("U0400") << "U0400"
                               << "Invalid Data Received";
        QTest::newRow("U0401") << "U0401"
                               << "Invalid Data Received From ECM/PCM";
    }

    void tellingRows()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(ObdTroubleCodeTable::description(code), text);
    }

    void categoriesAndSubsystems()
    {
        const QMap<QChar, QString> categories{{'P', "Powertrain"}, {'C', "Chassis"}, {'B', "Body"}, {'U', "Network"}};
        // Compares the whole map, so an extra category fails as well as a missing one.
        QCOMPARE(ObdTroubleCodeTable::categories(), categories);
        QCOMPARE(ObdTroubleCodeTable::categoryName('P', "none"), QStringLiteral("Powertrain"));
        // The second argument is returned when the letter is unknown, and p is not P.
        QCOMPARE(ObdTroubleCodeTable::categoryName('p', "none"), QStringLiteral("none"));
        QCOMPARE(ObdTroubleCodeTable::categoryName('X', QString()), QString());

        // Keys are the third character of a code, as in P0301, where 3 stands for ignition.
        QCOMPARE(ObdTroubleCodeTable::subsystems().size(), 9);
        QCOMPARE(ObdTroubleCodeTable::subsystemName('0'),
                 QStringLiteral("Fuel and air metering and auxiliary emission controls"));
        QCOMPARE(ObdTroubleCodeTable::subsystemName('2'), QStringLiteral("Fuel and air metering (injector circuit)"));
        QCOMPARE(ObdTroubleCodeTable::subsystemName('3'), QStringLiteral("Ignition systems or misfires"));
        QCOMPARE(ObdTroubleCodeTable::subsystemName('5'),
                 QStringLiteral("Vehicle speed control and idle control systems"));
        // Two keys share one name, so a name does not lead back to a single digit.
        QCOMPARE(ObdTroubleCodeTable::subsystemName('7'), QStringLiteral("Transmission"));
        QCOMPARE(ObdTroubleCodeTable::subsystemName('8'), QStringLiteral("Transmission"));
        // Digits without a subsystem give an empty string, which matches the bare dash DTCDialog
        // shows for P0900 and P0A00.
        QCOMPARE(ObdTroubleCodeTable::subsystemName('9'), QString());
        QCOMPARE(ObdTroubleCodeTable::subsystemName('A'), QString());
    }
};

VARNIX_TEST_MAIN(TestObdTroubleCodeTable)
#include "tst_obdtroublecodetable.moc"
