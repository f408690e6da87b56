/*
 * Checks the option texts and controller offsets that the settings registry holds per setting id.
 * Two helpers reach into the registry through DynoSettingsTestAccess, and the test functions
 * compare what they find with tables written out here. The data-driven pairs feed one row at a
 * time into a short checking function. The fixture is the shared state: it is rebuilt around each
 * test function and data row, and the translation test also restarts it by hand, because the lists
 * take their language when the registry is constructed.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "channels/Channels.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <memory>

// Marks every text it is asked for in the registry's context, so a test can tell
// translated texts from untranslated ones.
class MarkingTranslator : public QTranslator
{
public:
    // A null string for a foreign context tells Qt that this translator has no answer, so the
    // lookup goes on to other translators and at last to the source text. In the watched context
    // "falling" becomes "<falling>". Disambiguation and plural number are ignored.
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "DynoSettings") != 0)
            return QString();
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
    // A QTranslator with no loaded file reports itself empty, and installTranslator() then returns
    // false without announcing a language change. The texts here are computed, so the class has to
    // report that it is not empty.
    bool isEmpty() const override { return false; }
};

using IndexTexts = QList<QPair<int, QString>>;

// Tests that change the registry need no cleanup of their own, since the next test function starts
// with a new fixture.
class TestOptionLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

    // Returns the registry's own hash, not a copy, so a test can write into it. The fixture is
    // asked on each call, which matters after restart(): a reference kept from before would belong
    // to the earlier registry. Read with value() or contains(), because operator[] on this
    // non-const hash inserts an empty list for an id that is missing.
    QHash<DynoSettingId, QStringList>& lists() { return DynoSettingsTestAccess::optionLists(fixture->registry()); }
    QHash<DynoSettingId, int>& offsets() { return DynoSettingsTestAccess::controllerOffsets(fixture->registry()); }

    // Takes the controller number as shown to the user, 1 to 4; other numbers index outside the
    // list. The list is static, so the returned reference stays valid after the call.
    static const QString& speedAccOutput(int n)
    {
        static const QStringList texts{
            "speed / acc. controller 1 output / manual torque", "speed / acc. controller 2 output / manual torque",
            "speed / acc. controller 3 output / manual torque", "speed / acc. controller 4 output / manual torque"};
        return texts[n - 1];
    }

private slots:
    // QtTest calls init() and cleanup() around every data row as well, so each row of a table
    // below gets a fresh registry.
    void init() { fixture = std::make_unique<DynoTestFixture>(); }
    void cleanup() { fixture.reset(); }

    void exactlyTheComboBoxIds()
    {
        const QList<DynoSettingId> expected{2,   3,   4,   11,  13,  17,  21,  22,  28,  30,  37,  44,  50,
                                            53,  61,  62,  67,  68,  75,  76,  79,  83,  88,  108, 127, 139,
                                            141, 142, 143, 144, 145, 147, 158, 162, 166, 172, 174};
        // Guards the table above against a slip in editing, so that a wrong table is told apart
        // from a wrong registry.
        QCOMPARE(expected.size(), 37);
        // A QHash returns its keys in no fixed order, so both sides are sorted before they are
        // compared.
        QList<DynoSettingId> actual = lists().keys();
        std::sort(actual.begin(), actual.end());
        QList<DynoSettingId> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(actual, sorted);
    }

    // Each row gives the length, both ends and some chosen positions of a list. The pairs in
    // "middle" are index and text, with index 0 being the first entry. Positions left out are not
    // compared, such as 2 and 3 of id 28.
    void listTexts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<IndexTexts>("middle");

        // The name may come from qPrintable() on a temporary string: that buffer lives until the
        // row() call ends, and newRow() keeps its own copy of the name.
        auto row = [](const char* name, int id, int count, const QString& first, const QString& last,
                      const IndexTexts& middle = {}) { QTest::newRow(name) << id << count << first << last << middle; };
        row("50 dynoType", 50, 3, "engine / PTO", "hub", {{1, "roller"}});
        row("2 triggerEdge", 2, 2, "falling", "rising");
        row("3 mode", 3, 3, "pulse capture 15mHz - 15kHz", "cycle measure", {{1, "pulse count 10kHz - 10MHz"}});
        row("11 cycleLengthRange", 11, 4, "2ms", "128ms", {{1, "8ms"}, {2, "32ms"}});
        row("67 pwm mode", 67, 6, "duty cycle modulation", "stepper CCW",
            {{1, "frequency modulation"}, {2, "stepper dir"}, {3, "stepper pulse"}, {4, "stepper CW"}});
        row("75 stepperMotorId", 75, 2, "stepper motor 1", "stepper motor 2");
        row("4 sensor", 4, 2, "shaft speed sensor", "general purpose sensor");
        row("61 speedSource", 61, 3, "frequency input", "VP engine speed", {{1, "engine speed input"}});
        // With "-" at index 0, the index equals the roller number: 1 placeholder and 4 rollers
        // make 5 entries.
        for (int id : {17, 62})
            row(qPrintable(QString("%1 roller").arg(id)), id, 5, "-", "roller 4", {{1, "roller 1"}, {3, "roller 3"}});
        for (int id : {108, 88, 139})
            row(qPrintable(QString("%1 syncSettingsCh").arg(id)), id, 5, "-", "4", {{1, "1"}, {2, "2"}, {3, "3"}});
        row("28 hpAin mode", 28, 7, "5V range", "K-type thermocouple",
            {{1, "4V range"}, {4, "500mV range"}, {5, "250mV range"}});
        row("44 engineSpeedSource", 44, 5, "calculated", "VP_engineSpeed",
            {{1, "eng. speed in"}, {2, "OBD"}, {3, "CAN channel"}});
        // The boundaries of each block are checked: "-" and "argument" take 0 and 1, six analog
        // inputs 2 to 7, four torque controllers 8 to 11, and four speed / acc. controllers 12 to
        // 15, which makes 16.
        for (int id : {83, 68, 172})
            row(qPrintable(QString("%1 output source").arg(id)), id, 16, "-", speedAccOutput(4),
                {{1, "argument"},
                 {2, "analog in controller 1 output"},
                 {7, "analog in controller 6 output"},
                 {8, "torque controller 1 output"},
                 {11, "torque controller 4 output"},
                 {12, speedAccOutput(1)}});
        for (int id : {76, 79})
            row(qPrintable(QString("%1 switch source").arg(id)), id, 3, "-", "argument", {{1, "PWM module"}});
        // Here speed and acceleration controllers have separate entries and there is no
        // "argument": 1 + 6 + 4 + 4 + 4 = 19, so the acceleration block starts at 15 and ends at
        // 18.
        row("53 pidDetails", 53, 19, "-", "acc. controller 4",
            {{1, "analog in controller 1"},
             {6, "analog in controller 6"},
             {7, "torque controller 1"},
             {10, "torque controller 4"},
             {11, "speed controller 1"},
             {14, "speed controller 4"},
             {15, "acc. controller 1"}});
        row("127 ainPID spSource", 127, 6, "-", "torque controller 4 output",
            {{1, "argument"}, {2, "torque controller 1 output"}});
        // Same layout for five consecutive ids: two fixed entries, then the four controllers at 2
        // to 5.
        for (int id = 141; id <= 145; ++id)
            row(qPrintable(QString("%1 torquePID spSource").arg(id)), id, 6, "-", speedAccOutput(4),
                {{1, "argument"}, {2, speedAccOutput(1)}, {3, speedAccOutput(2)}});
        row("147 spSubtrahend", 147, 6, "-", "load cell 4", {{1, "constant"}, {2, "load cell 1"}});
        row("158 linearization", 158, 9, "-", "x^3 (slower low range, faster high range)",
            {{1, "cbrt(x) (faster low range, slower high range)"},
             {2, "sqrt(x)"},
             {3, "x^(2/3)"},
             {4, "x^(4/5)"},
             {5, "x^(5/4)"},
             {6, "x^(3/2)"},
             {7, "x^2"}});
        row("162 can speed", 162, 4, "1Mbps", "125kbps", {{1, "500kbps"}, {2, "250kbps"}});
        row("21 pgaGain", 21, 8, "1", "128", {{1, "2"}, {2, "4"}, {3, "8"}, {4, "16"}, {5, "32"}, {6, "64"}});
        row("22 direction", 22, 3, "auto", "reverse", {{1, "forward"}});
        row("174 zeroHoming", 174, 3, "manual", "Step back 10 steps when target == 0",
            {{1, "Step back infinitely when target == 0"}});
        row("166 playback", 166, 3, "-", "filtered and amplified", {{1, "direct"}});
        // 24 entries are "-" followed by the 23 vehicle parameters.
        // vehicleParameterListsFollowTheRegistry() compares every position; these rows pin a few
        // names literally, so a change in the parameter order shows up here.
        for (int id : {37, 30, 13})
            row(qPrintable(QString("%1 vehicleParameter").arg(id)), id, 24, "-", "knockRetard",
                {{1, "engineSpeed"}, {5, "BARO"}, {12, "checkEngine"}, {18, "fuelPressDelta"}});
    }

    void listTexts()
    {
        QFETCH(int, id);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(IndexTexts, middle);
        QVERIFY(lists().contains(id));
        const QStringList& list = fixture->registry().getOptionList(id);
        // A failed QCOMPARE leaves the function, so first(), last() and at() run only on a list of
        // the expected length. That length is at least 2 in every row, and the middle indexes lie
        // below it.
        QCOMPARE(list.size(), count);
        QCOMPARE(list.first(), first);
        QCOMPARE(list.last(), last);
        for (const auto& [index, text] : middle)
            QCOMPARE(list.at(index), text);
    }

    // Ids 17 and 62 start with equal texts. Changing an entry and the length of one must leave the
    // other as it was, so neither id may be an alias of the other's list.
    void sharedListsAreSeparateCopies()
    {
        QCOMPARE(lists().value(17), lists().value(62));
        // The write has to go through operator[], which yields the stored list; value() would
        // return a copy and the change would be lost.
        lists()[17][1] = "changed";
        lists()[17].append("extra");
        QCOMPARE(lists().value(62).at(1), QString("roller 1"));
        QCOMPARE(lists().value(62).size(), 5);
    }

    // The lists are built from the channel parameters, so parameter k sits at list index k + 1,
    // behind the "-". For example "BARO", at index 5 in the table above, is parameter 4.
    void vehicleParameterListsFollowTheRegistry()
    {
        const QList<VehicleParameter>& parameters = channels.getVehicleParameters();
        QCOMPARE(parameters.size(), 23);
        for (int id : {13, 30, 37}) {
            const QStringList list = lists().value(id);
            QCOMPARE(list.size(), parameters.size() + 1);
            QCOMPARE(list.first(), QString("-"));
            for (int k = 0; k < parameters.size(); ++k)
                QCOMPARE(list.at(k + 1), parameters.at(k).key);
        }
    }

    void translatedOnlyWhereMarked()
    {
        MarkingTranslator translator;
        // The order matters: the translator must be installed before the restart, which builds the
        // lists, and is removed before the checks. Brackets found afterwards therefore come from
        // texts stored at construction, not from a translation made on reading.
        QCoreApplication::installTranslator(&translator);
        fixture->restart(); // the lists take the language at construction
        QCoreApplication::removeTranslator(&translator);

        // Translated lists: every text but "-" goes through the context "DynoSettings".
        QCOMPARE(lists().value(50).first(), QString("<engine / PTO>"));
        QCOMPARE(lists().value(44).last(), QString("<VP_engineSpeed>"));
        QCOMPARE(lists().value(17).first(), QString("-"));
        QCOMPARE(lists().value(17).at(1), QString("<roller 1>"));
        // Even plain numbers are translated in this list, whereas the numbers of id 21 further
        // down stay as they are.
        QCOMPARE(lists().value(108).at(4), QString("<4>"));
        QCOMPARE(lists().value(166).at(0), QString("-"));
        QCOMPARE(lists().value(174).at(1), QString("<Step back infinitely when target == 0>"));
        QCOMPARE(lists().value(22).at(0), QString("<auto>"));

        // Untranslated lists keep the table's texts.
        for (int id : {75, 158, 162, 21, 13, 30, 37}) {
            // An absent id would yield an empty list and no iteration, so this loop judges texts
            // and not presence; exactlyTheComboBoxIds() covers the ids.
            for (const QString& text : lists().value(id))
                QVERIFY2(!text.startsWith('<'), qPrintable(QString("id %1: %2").arg(id).arg(text)));
        }
        QCOMPARE(lists().value(75).first(), QString("stepper motor 1"));
        QCOMPARE(lists().value(162).first(), QString("1Mbps"));
        QCOMPARE(lists().value(21).last(), QString("128"));

        // A later change of language does not reach lists built earlier.
        QCOMPARE(lists().value(2).first(), QString("<falling>"));
    }

    // Checks rules that hold for the whole table: its size, its range from 4 to 1832, unique
    // offsets, multiples of 4, and no offset in the gap. controllerOffsetEntries() then pins
    // single values.
    void controllerOffsetTable()
    {
        const QHash<DynoSettingId, int>& table = offsets();
        QCOMPARE(table.size(), 110);
        QList<int> values = table.values();
        std::sort(values.begin(), values.end());
        QCOMPARE(values.first(), 4);
        QCOMPARE(values.last(), 1832);
        // Duplicates collapse in the set, so equal sizes mean that no two settings share an
        // offset.
        QCOMPARE(QSet<int>(values.begin(), values.end()).size(), values.size());
        for (int offset : values) {
            QCOMPARE(offset % 4, 0);
            // Of the multiples of 4, this excludes 1824 and 1828. The message names the offset,
            // since the comparison alone would not show which one failed.
            QVERIFY2(offset < 1824 || offset > 1831, qPrintable(QString::number(offset)));
        }
        // The gap before the last entry is the unassigned one.
        QCOMPARE(values.at(values.size() - 2), 1816);
    }

    // The offsets do not follow the ids, so several rows sit where the order turns. Id 60 comes at
    // 384, after 61 at 352 and 62 at 368, and id 103 at 832 comes before 102 at 848. Sorting the
    // table by id and recomputing the offsets would break these rows.
    void controllerOffsetEntries_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("offset");
        QTest::newRow("pidDetails") << 53 << 4;
        QTest::newRow("absorberLock_rampTime") << 55 << 12;
        QTest::newRow("loadCell_roller") << 17 << 16;
        QTest::newRow("freqInput_enabled") << 1 << 96;
        QTest::newRow("freqInput_multiplier") << 9 << 264;
        QTest::newRow("hpAin_mode") << 28 << 288;
        QTest::newRow("hpAin_differential") << 29 << 320;
        QTest::newRow("roller_speedSource") << 61 << 352;
        QTest::newRow("roller_supportRoller") << 62 << 368;
        QTest::newRow("roller_diameter after 61 and 62") << 60 << 384;
        QTest::newRow("accPID_relayAmplitude") << 87 << 640;
        QTest::newRow("accPID fixedNotch1Enable") << 101 << 816;
        QTest::newRow("accPID fixedNotch1Width before Freq") << 103 << 832;
        QTest::newRow("accPID fixedNotch1Freq") << 102 << 848;
        QTest::newRow("accPID fixedNotch2Freq") << 105 << 896;
        QTest::newRow("pid fixedNotch1Width") << 125 << 1152;
        QTest::newRow("pid fixedNotch1Freq") << 124 << 1168;
        QTest::newRow("ainPID_spSource") << 127 << 1208;
        QTest::newRow("ainPID_kDFilter") << 137 << 1424;
        QTest::newRow("disableFBInSpeedAndAcc before zeroOutput") << 157 << 1704;
        QTest::newRow("zeroOutputOn0SP") << 156 << 1720;
        QTest::newRow("can_speed") << 162 << 1760;
        QTest::newRow("stepper_acceleration") << 178 << 1816;
        QTest::newRow("activeSetup") << 49 << 1832;
        // No entry reads 0.
        for (int id : {0, 5, 6, 10, 12, 50, 88, 97, 98, 108, 120, 128, 139, 146, 159, 160, 164, 170, 173})
            QTest::newRow(qPrintable(QString("no entry %1").arg(id))) << id << 0;
    }

    // Offset 0 stands for "no entry" and is not a valid offset, the lowest being 4. The second
    // comparison makes sure that such an id is really absent, and not stored with the value 0.
    void controllerOffsetEntries()
    {
        QFETCH(int, id);
        QFETCH(int, offset);
        QCOMPARE(offsets().value(id, 0), offset);
        QCOMPARE(offsets().contains(id), offset != 0);
    }
};

// The class carries Q_OBJECT and is defined in a source file, so the generated moc code has to be
// included after it.
VARNIX_TEST_MAIN(TestOptionLists)
#include "tst_optionlists.moc"
