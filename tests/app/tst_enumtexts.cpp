/*
 * Checks the text lists that the settings store builds in initEnumTexts and hands out by list and
 * index through enumText, and the text it stores for a device code. Every test works on the
 * MySettings singleton, so init and cleanup wrap each test function and each data row in a new
 * temporary home and a new store. A test has to call initEnumTexts itself before it reads any
 * list. The fake catalogue shows which entries pass through translation and at what moment.
 */
#include "TestMain.h"
#include "app/MySettings.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

// Translates a few texts in the context of the settings store.
class FakeCatalogue : public QTranslator
{
public:
    // QTranslator counts as empty while no translation data is loaded, which is the case here, so
    // the override tells Qt that there is something to look up.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null string means "no translation here", so Qt falls back to the source text.
        if (qstrcmp(context, "MySettings") != 0)
            return QString();
        const QByteArray text(sourceText);
        // The brackets make a translated entry visible: "inertia" turns into "<inertia>". The dash
        // and "DIN 70020" are offered as well, so a list that should stay untranslated would give
        // itself away.
        if (text == "inertia" || text == "-" || text == "DIN 70020" || text == "Whole run")
            return QStringLiteral("<") + QString::fromUtf8(text) + QStringLiteral(">");
        return QString();
    }
};

class TstEnumTexts : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_home = std::make_unique<TestUtil::TemporaryHome>(); }
    void cleanup()
    {
        // The store goes first, while the home it was working in still exists.
        MySettings::destroyInstance();
        m_home.reset();
    }

    void lists_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 correction standards")
            << 0 << QStringList{"-",         "DIN 70020",   "EC 95-1",  "ISO 1585", "JIS D1001",
                                "SAE J1349", "EEC 80/1269", "SAE J607", "FOS",      "ECE R85"};
        QTest::newRow("1 connection kinds") << 1 << QStringList{"-", "USB / Serial", "Bluetooth", "USB / FT2xx"};
        // The position in the list is the run mode's number. "ramp" stands at 4 and at 8, so the
        // text alone does not identify a mode.
        QTest::newRow("2 run modes") << 2
                                     << QStringList{"-",          "inertia",     "manual",        "steady", "ramp",
                                                    "acc.",       "road",        "advanced",      "ramp",   "sequence",
                                                    "MOI calib.", "custom acc.", "custom torque", "sim",    "log"};
        QTest::newRow("3 device codes") << 3 << QStringList{"Vexo1", "Vexo1E4", "Vexo1L", "Vexo2", "Vexo2L"};
        QTest::newRow("4 speed modes") << 4 << QStringList{"Road speed mode", "Engine speed mode"};
        QTest::newRow("5 display range modes")
            << 5
            << QStringList{"Top speed to local minimum backward", "Top speed to local minimum forward", "Whole run"};
        QTest::newRow("6 fraction or torque") << 6 << QStringList{"Fraction", "Torque"};
    }
    void lists()
    {
        QFETCH(int, list);
        QFETCH(QStringList, expected);
        MySettings& store = MySettings::instance();
        store.initEnumTexts();
        // Ties the number of lists to the enum, so one cannot grow without the other.
        QCOMPARE(store.enumerationTexts.size(), int(MySettings::EnumListCount));
        QCOMPARE(store.enumerationTexts.at(list), expected);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(store.enumText(MySettings::EnumList(list), i), expected.at(i));
    }

    void outOfRangeIsEmpty()
    {
        MySettings& store = MySettings::instance();
        store.initEnumTexts();
        // The run modes have 15 entries, 0 to 14, so 15 is the first index past the end.
        QCOMPARE(store.enumText(MySettings::EnumRunModes, 15), QString());
        QCOMPARE(store.enumText(MySettings::EnumRunModes, -1), QString());
        QCOMPARE(store.enumText(MySettings::EnumListCount, 0), QString());
        QCOMPARE(store.enumText(MySettings::EnumList(-1), 0), QString());
    }

    void translatedListsOnly()
    {
        FakeCatalogue catalogue;
        QCoreApplication::installTranslator(&catalogue);
        MySettings& store = MySettings::instance();
        store.initEnumTexts();
        // The catalogue is gone before the comparisons, so the bracketed texts below prove that
        // initEnumTexts looks the translations up once and keeps the results.
        QCoreApplication::removeTranslator(&catalogue);

        QCOMPARE(store.enumText(MySettings::EnumRunModes, 1), QStringLiteral("<inertia>"));
        QCOMPARE(store.enumText(MySettings::EnumRunModes, 0), QStringLiteral("-")); // entry 0 of the run modes stays
        QCOMPARE(store.enumText(MySettings::EnumCorrectionStandards, 0), QStringLiteral("-"));
        // The catalogue does offer a text for this entry; the plain result shows that the
        // correction standards are not translated.
        QCOMPARE(store.enumText(MySettings::EnumCorrectionStandards, 1), QStringLiteral("DIN 70020"));
        QCOMPARE(store.enumText(MySettings::EnumConnectionKinds, 0), QStringLiteral("-"));
        QCOMPARE(store.enumText(MySettings::EnumDisplayRangeModes, 2), QStringLiteral("<Whole run>"));
    }

    void deviceCodeStoresText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("Vexo2") << 3 << QVariant(QStringLiteral("Vexo2"));
        QTest::newRow("first") << 0 << QVariant(QStringLiteral("Vexo1"));
        // The device codes run from 0 to 4, so 9 has no text. The invalid QVariant stands for a
        // key without a value, which can be told apart only because each row starts with a new
        // home.
        QTest::newRow("unknown code writes nothing") << 9 << QVariant();
    }
    void deviceCodeStoresText()
    {
        QFETCH(int, code);
        QFETCH(QVariant, stored);
        MySettings& store = MySettings::instance();
        store.setDeviceCode(quint8(code));
        QCOMPARE(store.value("deviceCode"), stored);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
};

VARNIX_TEST_MAIN(TstEnumTexts)
#include "tst_enumtexts.moc"
