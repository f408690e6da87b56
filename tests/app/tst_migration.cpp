/*
 * Runs SettingsMigration against a throwaway home directory and checks what it leaves behind for
 * different stored versions. Each test row starts from cleared settings, stores its own values and
 * files, calls migrate() with an old version string, then compares settings, files, notices,
 * backup count and log lines with the expected data. Those outcomes are collected in shared state:
 * the log handler fills a global list, while the message presenter and the backup callback fill
 * members of the test class. init() must reset all of this before each row, or one row's results
 * would count towards the next.
 */
#include "TestMain.h"
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QtTest>

#include "TestUtil.h"
#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "app/migration/SettingsMigration.h"
#include "lib/Tools.h"

namespace {
// Shared with captureLog(), which is a plain function and so can't reach members of the test
// class.
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Records each message, debug ones included, because tests look for debug output too. Only the
// other types are passed on, which keeps debug text out of the test report while warnings still
// show. previousHandler may be null, for instance while the handler is just being installed.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    logLines << text;
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, text);
}

// Marks a key that must not exist after the migration. steps() checks it with contains(), so it is
// never compared with a stored value.
const QString absent = QStringLiteral("<absent>");
const QString D = QStringLiteral("UserSetting/DynoSetting/");

// A file that can't be opened gives the same empty array as an empty file. Comparing two results
// therefore proves something only when at least one side is known to have content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Aborts the whole run if the file can't be opened, since a test without its fixture would check
// nothing useful. The file is closed when f goes out of scope, so callers can read the content
// back as soon as this returns.
void writeAll(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture");
    f.write(content);
}

// Makes lists of consecutive numbers, so that an inserted column stands out: seq(10, 3) is 10, 11,
// 12. A count of 0 gives an empty list.
QList<int> seq(int from, int count)
{
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list << from + i;
    return list;
}

// Reduces a functions file to one "tag:name" entry per direct child of the root, in document
// order, for example "function:mine". Text that doesn't parse, or has another root element, gives
// the single entry "<invalid>", which can't be mistaken for a file without functions.
QStringList functionNames(const QString& path)
{
    QDomDocument doc;
    if (!doc.setContent(readAll(path)) || doc.documentElement().tagName() != "functions")
        return {"<invalid>"};
    QStringList names;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName() + ":" + e.attribute("name");
    return names;
}
} // namespace

// Each test slot pairs with a _data slot that supplies its rows. The rows run against one settings
// singleton and one temporary home, both set up once, so isolation between rows rests on init().
class TestMigration : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Texts of the Info messages, in the order shown; fullRun() depends on that order.
    QStringList infos;
    // Texts of messages of every kind other than Info.
    QStringList errors;
    // Number of times the migration called its backup callback. No backup is made by the callback
    // itself, it only counts.
    int backups = 0;

    static MySettings& settings() { return MySettings::instance(); }
    QString dataPath(const QString& name) const { return settings().settingsDir.filePath(name); }
    QString templatePath() const { return settings().translationsDir.filePath("varnix_template.ts"); }

    // Stores the version as the one that ran last and runs the migration on the shared settings.
    // An invalid QVariant writes no key at all, which is how a first start looks; an empty string
    // is a different case, with the key present. Other settings must be stored before this call.
    void migrate(const QVariant& version)
    {
        if (version.isValid())
            settings().setValue("appVersion", version);
        SettingsMigration migration(settings());
        migration.backup = [this] { ++backups; };
        migration.run();
    }

private slots:
    // Points the settings at the temporary home before the first init(), because init() deletes
    // functions*.xml from settingsDir. The key prefix has to match the "UserSetting/" keys spelled
    // out in the rows, and the current version must equal the one in the "current" row of
    // versionGate_data().
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(home->isValid());
        MySettings& s = settings();
        QDir(home->path()).mkpath(".varnix/translations");
        s.settingsDir = QDir(home->path() + "/.varnix");
        s.translationsDir = QDir(home->path() + "/.varnix/translations");
        s.keyPrefix = "UserSetting/";
        s.currentVersion = AppVersion("6.47.1");
        // Takes the place of message boxes, so notices are collected instead of shown. The lambda
        // captures this, so cleanupTestCase() has to remove it before the test object goes away.
        setMessagePresenter([this](MessageKind kind, const QString&, const QString& text, QWidget*) {
            (kind == MessageKind::Info ? infos : errors) << text;
        });
        previousHandler = qInstallMessageHandler(captureLog);
    }
    // Undoes the setup in an order that matters: the handler and the presenter go first, as both
    // write into test state, then the settings instance, and last the directory it was pointed at.
    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        setMessagePresenter({});
        MySettings::destroyInstance();
        home.reset();
    }
    // Qt Test calls this before every data row, not just once per test function. The pattern
    // functions*.xml covers both functions.xml and the functions_*_backup.xml files that
    // actuators() counts.
    void init()
    {
        settings().clear();
        // Set by migrations from versions below 2.25.0 and read back in fullRun(), so it must
        // start as false each time.
        settings().restoreComboBoxesByText = false;
        infos.clear();
        errors.clear();
        logLines.clear();
        backups = 0;
        for (const QString& name : settings().settingsDir.entryList({"functions*.xml"}, QDir::Files))
            QFile::remove(dataPath(name));
        QFile::remove(templatePath());
    }

    // Which versions run steps and which get the translation template.
    void versionGate_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("logged");
        QTest::newRow("first start") << QVariant() << 0 << true << "\"0.0.0\"";
        QTest::newRow("empty text") << QVariant("") << 0 << true << "\"0.0.0\"";
        QTest::newRow("major 0") << QVariant("0.9.0") << 0 << true << "\"0.9.0\"";
        QTest::newRow("unparsable") << QVariant("garbage") << 0 << true << "\"garbage\"";
        QTest::newRow("too short") << QVariant("6.40") << 0 << true << "\"6.40\"";
        QTest::newRow("current") << QVariant("6.47.1") << 0 << false << QString();
        QTest::newRow("newer") << QVariant("7.0.0") << 0 << true << "\"7.0.0\"";
        QTest::newRow("at the last threshold") << QVariant("6.44.0") << 0 << true << "\"6.44.0\"";
        QTest::newRow("just below the last threshold") << QVariant("6.43.9") << 1 << true << "\"6.43.9\"";
    }
    void versionGate()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, backups);
        QFETCH(bool, copied);
        QFETCH(QString, logged);
        // An older read-only copy must be replaced.
        writeAll(templatePath(), "old");
        // Without write permission on the old copy, a plain overwrite could fail and leave "old"
        // in place.
        QFile::setPermissions(templatePath(), QFileDevice::ReadOwner);

        migrate(stored);
        // QFETCH declares a local named backups that hides the member, hence the explicit this.
        QCOMPARE(this->backups, backups);
        QVERIFY(infos.isEmpty());
        const QStringList firstRun = logLines.filter("New version of software first run. Previous version:");
        if (copied) {
            QCOMPARE(firstRun.size(), 1);
            QCOMPARE(firstRun[0], "New version of software first run. Previous version: " + logged);
            QCOMPARE(readAll(templatePath()), readAll(SettingsMigration::templateResource));
            // The new copy must not inherit the read-only state: the owner may read and write,
            // group and others may only read, and the owner has no execute bit.
            const QFileDevice::Permissions p = QFileInfo(templatePath()).permissions();
            QVERIFY(p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner));
            QVERIFY(p.testFlag(QFileDevice::ReadGroup) && p.testFlag(QFileDevice::ReadOther));
            QVERIFY(!p.testFlag(QFileDevice::WriteGroup) && !p.testFlag(QFileDevice::WriteOther));
            QVERIFY(!p.testFlag(QFileDevice::ExeOwner));
        } else {
            QVERIFY(firstRun.isEmpty());
            QCOMPARE(readAll(templatePath()), QByteArray("old"));
            // With the current version stored, the migration must stay silent, without even a
            // debug message.
            QVERIFY(logLines.isEmpty());
        }
    }

    // versionGate() compares the copied template with this resource, and readAll() returns an
    // empty array on failure. Parsing the resource here proves that the comparison has real
    // content on both sides.
    void templateResourceIsATranslationFile()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(readAll(SettingsMigration::templateResource)));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("TS"));
    }

    // A file from before every threshold: backups, notices and their order.
    void fullRun_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("dynoType");
        QTest::addColumn<int>("backups");
        QTest::addColumn<QStringList>("notices"); // beginnings of the notices
        const QString combo = "This software version uses new settings format";
        const QString obd = "Hardcoded OBD channels";
        // A roller dyno here means dynoType 1. The inertia notice depends on it: type 0 gets none,
        // though the number of backups stays at 9. With the script quellmax1 the notice says
        // "improved" instead of "corrected", and one more backup is made.
        QTest::newRow("2.10.0, roller dyno")
            << "2.10.0"
            << "" << 1 << 9 << QStringList{combo, "Tire to roller inertia transfer calculation corrected", obd};
        QTest::newRow("2.10.0, quellmax1")
            << "2.10.0"
            << "quellmax1" << 1 << 10
            << QStringList{combo, "Tire to roller inertia transfer calculation improved", obd};
        QTest::newRow("2.10.0, other dyno type") << "2.10.0"
                                                 << "" << 0 << 9 << QStringList{combo, obd};
        QTest::newRow("1.5.0") << "1.5.0"
                               << "" << 0 << 10
                               << QStringList{"This software version uses new absorber control", combo, obd};
        // Starts above the steps that show notices, so the list is empty. The 7 backups are the
        // later steps that actuators() also counts.
        QTest::newRow("5.0.0, quellmax1") << "5.0.0"
                                          << "quellmax1" << 1 << 7 << QStringList{};
    }
    void fullRun()
    {
        QFETCH(QString, version);
        QFETCH(QString, script);
        QFETCH(int, dynoType);
        QFETCH(QStringList, notices);
        if (!script.isEmpty())
            settings().setValue("script", script);
        settings().setValue(D + "dynoType", dynoType);
        settings().setValue(D + "inertia_0", 1.0);
        migrate(version);
        // Here backups is the member, compared with the data column of the same name; unlike in
        // versionGate(), no local hides it.
        QTEST(backups, "backups");
        // Must come before the loop: QCOMPARE leaves the function on a mismatch, so infos[i] can't
        // run past the end.
        QCOMPARE(infos.size(), notices.size());
        for (int i = 0; i < notices.size(); ++i)
            QVERIFY2(infos[i].startsWith(notices[i]), qPrintable(infos[i]));
        // True for the rows starting at 2.10.0 and 1.5.0, false for 5.0.0.
        QCOMPARE(settings().restoreComboBoxesByText, AppVersion(version) < AppVersion("2.25.0"));
        QVERIFY(errors.isEmpty());
    }

    // Single steps: settings before, version, settings expected after ("<absent>": no key).
    void steps_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        const QString vis = "loadedRunListVisibleColumns", print = "loadedRunListPrintColumns";
        // Wraps the list as QList<int> rather than QVariantList, because steps() also compares the
        // stored type.
        auto list = [](const QList<int>& l) { return QVariant::fromValue(l); };

        QTest::newRow("color setup removed")
            << "2.14.0" << QVariantMap{{"AnalyzeColorSetup/row0", "red"}, {"AnalyzeLineStyleSetup/row0", 1}}
            << QVariantMap{{"AnalyzeColorSetup/row0", absent}, {"AnalyzeLineStyleSetup/row0", 1}};
        // From 10 to 17, a 1 goes in at index 5 and then another at index 7 of the already longer
        // list: 10 to 14, 1, 15, 1, 16, 17. The result has 10 entries, too few for the later
        // steps, which need more than 14 and more than 24.
        QTest::newRow("8 columns get two") << "5.13.0" << QVariantMap{{vis, list(seq(10, 8))}}
                                           << QVariantMap{{vis, list({10, 11, 12, 13, 14, 1, 15, 1, 16, 17})}};
        QTest::newRow("7 columns unchanged")
            << "5.13.0" << QVariantMap{{vis, list(seq(10, 7))}} << QVariantMap{{vis, list(seq(10, 7))}};
        QTest::newRow("columns at 5.14.0 unchanged")
            << "5.14.0" << QVariantMap{{vis, list(seq(10, 8))}} << QVariantMap{{vis, list(seq(10, 8))}};
        QTest::newRow("no column list stays absent") << "5.13.0" << QVariantMap{} << QVariantMap{{vis, absent}};
        // The visible and the print list are handled alike: the new 1 lands at index 14, before
        // the last of the 15 entries, so 10 to 24 becomes 10 to 23, 1, 24.
        QTest::newRow("15 columns, both lists")
            << "6.13.0" << QVariantMap{{vis, list(seq(10, 15))}, {print, list(seq(30, 15))}}
            << QVariantMap{{vis, list(seq(10, 14) << 1 << 24)}, {print, list(seq(30, 14) << 1 << 44)}};
        QTest::newRow("14 columns unchanged")
            << "6.13.0" << QVariantMap{{print, list(seq(30, 14))}} << QVariantMap{{print, list(seq(30, 14))}};
        QTest::newRow("25 columns") << "6.43.0" << QVariantMap{{vis, list(seq(10, 25))}, {print, list(seq(0, 24))}}
                                    << QVariantMap{{vis, list(seq(10, 24) << 1 << 34)}, {print, list(seq(0, 24))}};
        // The stored list may come back as a QVariantList. It must still be recognised, and it is
        // written back as QList<int>.
        QTest::newRow("column list from a variant list") << "6.43.0" << QVariantMap{{vis, QVariantList(25, 0)}}
                                                         << QVariantMap{{vis, list(QList<int>(24, 0) << 1 << 0)}};

        const QString obd = "UserSetting/comboBox_settings_obdBaudrate";
        // The setting changes from a position in a combo box to the text of the entry. Positions
        // outside the list, such as 9 or -1, become "38400", while a missing key stays missing.
        QTest::newRow("OBD index 3") << "6.35.0" << QVariantMap{{obd, 3}} << QVariantMap{{obd, "115200"}};
        QTest::newRow("OBD index 0") << "6.35.0" << QVariantMap{{obd, 0}} << QVariantMap{{obd, "19200"}};
        QTest::newRow("OBD index 7") << "6.35.0" << QVariantMap{{obd, 7}} << QVariantMap{{obd, "2000000"}};
        QTest::newRow("OBD index 9") << "6.35.0" << QVariantMap{{obd, 9}} << QVariantMap{{obd, "38400"}};
        QTest::newRow("OBD index -1") << "6.35.0" << QVariantMap{{obd, -1}} << QVariantMap{{obd, "38400"}};
        QTest::newRow("OBD absent") << "6.35.0" << QVariantMap{} << QVariantMap{{obd, absent}};
        QTest::newRow("OBD at 6.36.0") << "6.36.0" << QVariantMap{{obd, 3}} << QVariantMap{{obd, 3}};

        auto lin = [](int i) { return D + QStringLiteral("torquePID_%1_linearization").arg(i); };
        // Values above 3 move up by two, so 4 becomes 6 and 9 becomes 11, while 3 stays. The gap
        // at number 2 must neither be filled nor keep number 3 from being converted.
        QTest::newRow("linearization") << "6.28.0" << QVariantMap{{lin(0), 3}, {lin(1), 4}, {lin(3), 9}}
                                       << QVariantMap{{lin(0), 3}, {lin(1), 6}, {lin(2), absent}, {lin(3), 11}};

        // The old key stays next to the new stepper_0_ key, and sub-keys such as /unit are copied
        // too.
        QTest::newRow("stepper keys copied") << "5.3.0"
                                             << QVariantMap{{D + "stepper_acceleration", 2.5},
                                                            {D + "stepper_acceleration/unit", "m/s²"},
                                                            {D + "stepper_zeroHoming", true}}
                                             << QVariantMap{{D + "stepper_acceleration", 2.5},
                                                            {D + "stepper_0_acceleration", 2.5},
                                                            {D + "stepper_0_acceleration/unit", "m/s²"},
                                                            {D + "stepper_0_zeroHoming", true}};
        QTest::newRow("audio keys copied")
            << "6.8.0" << QVariantMap{{D + "audio_record", true}, {D + "audio_knock_engineNoise", "0 1 "}}
            << QVariantMap{
                   {D + "audio_record", true}, {D + "audio_0_record", true}, {D + "audio_0_knock_engineNoise", "0 1 "}};
        // Unlike the stepper and audio keys, these are moved: the old lsOutput_ keys must be gone.
        // Page protection follows the rename, and a page that wasn't protected, here ACM/pwm_0,
        // gets no key.
        QTest::newRow("outputs renamed") << "6.1.0"
                                         << QVariantMap{{D + "lsOutput_0_mode", 2},
                                                        {D + "lsOutput_3_argument/value", "constant:1"},
                                                        {"ACM/pwmLowSideOutput_1", 1},
                                                        {"ACM/pwmLowSideOutput", 1}}
                                         << QVariantMap{{D + "pwm_0_mode", 2},
                                                        {D + "lsOutput_0_mode", absent},
                                                        {D + "pwm_3_argument/value", "constant:1"},
                                                        {D + "lsOutput_3_argument/value", absent},
                                                        {"ACM/pwm_1", 1},
                                                        {"ACM/pwm", 1},
                                                        {"ACM/pwm_0", absent}};
        QTest::newRow("outputs renamed, nothing protected")
            << "6.1.0" << QVariantMap{{D + "lsOutput_1_stepperMotorId", 1}}
            << QVariantMap{{D + "pwm_1_stepperMotorId", 1}, {"ACM/pwm_1", absent}, {"ACM/pwm", absent}};
        // The loss model is copied to setup 0 and also kept under its old key. The two set point
        // sources become numbers 1 and 2, and protection of the general page extends to the new
        // setups page.
        QTest::newRow("dyno setups") << "6.42.0"
                                     << QVariantMap{{D + "internalLossModel", "0.1 0.2 "},
                                                    {D + "torquePID_2_spSource", 4},
                                                    {D + "torquePID_2_spSourceAlt", 5},
                                                    {"ACM/dynoSettings_general", 1}}
                                     << QVariantMap{{D + "setup_0_internalLossModel", "0.1 0.2 "},
                                                    {D + "internalLossModel", "0.1 0.2 "},
                                                    {D + "torquePID_2_spSource_1", 4},
                                                    {D + "torquePID_2_spSource_2", 5},
                                                    {"ACM/dynoSettings_setups", 1}};
        QTest::newRow("dyno setups, general page not protected")
            << "6.42.0" << QVariantMap{{"ACM/dynoSettings_general", 0}}
            << QVariantMap{{"ACM/dynoSettings_setups", absent}};

        // The factor is applied once: 2.0 becomes 2.096 and the marker key is set. With the marker
        // already present, as in the next row, the value stays 2.0. inertia_1 was never stored and
        // must not be created.
        QTest::newRow("quellmax1 inertia scaled once")
            << "4.0.3" << QVariantMap{{"script", "quellmax1"}, {D + "dynoType", 1}, {D + "inertia_0", 2.0}}
            << QVariantMap{{D + "inertia_0", 2.0 * 1.048},
                           {D + "inertia_1", absent},
                           {"update/quellmaxInertiaCorrectedToV4", true}};
        QTest::newRow("quellmax1 inertia already corrected")
            << "4.0.3"
            << QVariantMap{{"script", "quellmax1"},
                           {D + "dynoType", 1},
                           {D + "inertia_0", 2.0},
                           {"update/quellmaxInertiaCorrectedToV4", true}}
            << QVariantMap{{D + "inertia_0", 2.0}};
        QTest::newRow("inertia of another dyno type")
            << "4.0.3" << QVariantMap{{"script", "quellmax1"}, {D + "dynoType", 0}, {D + "inertia_0", 2.0}}
            << QVariantMap{{D + "inertia_0", 2.0}, {"update/quellmaxInertiaCorrectedToV4", absent}};
        QTest::newRow("inertia at 4.0.4")
            << "4.0.4" << QVariantMap{{"script", "quellmax1"}, {D + "dynoType", 1}, {D + "inertia_0", 2.0}}
            << QVariantMap{{D + "inertia_0", 2.0}};
    }
    // Checks only the keys named in after, so a row can leave out other keys that the later steps
    // create.
    void steps()
    {
        QFETCH(QString, version);
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            settings().setValue(it.key(), it.value());
        migrate(version);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QVariant actual = settings().value(it.key());
            if (it.value() == QVariant(absent)) {
                QVERIFY2(!settings().contains(it.key()), qPrintable(it.key()));
                continue;
            }
            // The type is checked first, so an index still stored as a number can't pass for its
            // text, nor a QVariantList for a QList<int>.
            QVERIFY2(actual.metaType() == it.value().metaType(),
                     qPrintable(it.key() + ": " + actual.metaType().name()));
            // Lists are compared as QList<int>, and doubles with a tolerance, since scaled values
            // such as the inertia come from floating-point arithmetic.
            if (it.value().metaType() == QMetaType::fromType<QList<int>>())
                QCOMPARE(actual.value<QList<int>>(), it.value().value<QList<int>>());
            else if (it.value().metaType() == QMetaType::fromType<double>())
                VARNIX_FUZZY_COMPARE_D(actual.toDouble(), it.value().toDouble(), 1e-12);
            else
                QVERIFY2(actual == it.value(), qPrintable(it.key() + ": " + actual.toString()));
        }
    }

    void insertColumns_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("eight") << seq(0, 8) << true << QList<int>{0, 1, 2, 3, 4, 1, 5, 1, 6, 7};
        QTest::newRow("seven") << seq(0, 7) << false << seq(0, 7);
        QTest::newRow("empty") << QList<int>{} << false << QList<int>{};
    }
    // The function changes the list in place and returns whether it did so. Only lists longer than
    // the given 7 are touched. Each index applies to the list as it stands after the previous
    // insertion: 0 to 7 first becomes 0 to 4, 1, 5, 6, 7, then gets the second 1 before the 6.
    void insertColumns()
    {
        QFETCH(QList<int>, columns);
        QTEST(SettingsMigration::insertColumns(columns, 7, {5, 7}), "changed");
        QTEST(columns, "expected");
    }

    // The one-time actuator setup of the quellmax1 model. userFile null: no file.
    void actuators_data()
    {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QStringList>("functions"); // expected; empty: the file is left as it was
        QTest::addColumn<bool>("error");
        // The model's own functions come first in the merged file, in this order, followed by the
        // user's.
        const QStringList model{"function:parkingBrakeRearLocked", "function:parkingBrakeFrontLocked"};
        QTest::newRow("user functions follow") << QByteArray("<?xml version=\"1.0\"?>\n<functions>\n"
                                                             "  <function name=\"mine\" operator=\"+\"/>\n"
                                                             "  <function name=\"second\"/>\n</functions>\n")
                                               << (QStringList(model) << "function:mine"
                                                                      << "function:second")
                                               << false;
        QTest::newRow("no user file") << QByteArray() << model << false;
        // White space alone counts as no content: no error and no backup. The next row, an empty
        // functions element, does count as content and is backed up.
        QTest::newRow("empty user file") << QByteArray("  \n") << model << false;
        QTest::newRow("empty functions element") << QByteArray("<functions/>") << model << false;
        QTest::newRow("broken user file") << QByteArray("<functions><function name=\"mine\">") << QStringList{} << true;
        QTest::newRow("other root element") << QByteArray("<devices><device/></devices>") << QStringList{} << true;
        QTest::newRow("declares entities") << QByteArray("<!DOCTYPE functions [<!ENTITY a \"aaaaaaaa\">]>\n"
                                                         "<functions><function name=\"&a;&a;&a;\"/></functions>\n")
                                           << QStringList{} << true;
        // Written back in UTF-8 whatever the file declared, so the user's name reads back as it was.
        const QString name = QString::fromUtf8("Pr\u00fcfstand \u00b0C");
        // Adds characters outside Latin scripts and one beyond the 16-bit range, which takes a
        // surrogate pair in UTF-16.
        const QString wideName = name + QString::fromUtf8(" \u8a66\u9a13 \U0001F527");
        // Builds a functions file whose bytes are really in the given encoding. declaredName lets
        // the XML declaration say something else, as in the row that declares plain UTF-16 for
        // little-endian bytes without a mark, where the byte order has to be worked out from the
        // content.
        const auto declared = [](const char* encoding, const QString& functionName, bool mark = false,
                                 const char* declaredName = nullptr) {
            QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            return QByteArray(encoder(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<functions>\n"
                                                     "  <function name=\"%2\"/>\n</functions>\n")
                                          .arg(QLatin1String(declaredName ? declaredName : encoding), functionName)));
        };
        const auto withUser
            = [&model](const QString& functionName) { return QStringList(model) << "function:" + functionName; };
        // The dash and the euro sign exist in windows-1252 but not in ISO-8859-1, so reading the
        // file as the latter would change the name.
        const QString windowsName = name + QString::fromUtf8(" \u2013 \u20ac");
        QTest::newRow("ISO-8859-1") << declared("ISO-8859-1", name) << withUser(name) << false;
        QTest::newRow("windows-1252") << declared("windows-1252", windowsName) << withUser(windowsName) << false;
        QTest::newRow("UTF-16LE, mark") << declared("UTF-16LE", wideName, true) << withUser(wideName) << false;
        QTest::newRow("UTF-16BE, mark") << declared("UTF-16BE", wideName, true) << withUser(wideName) << false;
        QTest::newRow("UTF-16 declared, no mark")
            << declared("UTF-16LE", wideName, false, "UTF-16") << withUser(wideName) << false;
        QTest::newRow("UTF-32LE, mark") << declared("UTF-32LE", wideName, true) << withUser(wideName) << false;
        QTest::newRow("UTF-32BE") << declared("UTF-32BE", wideName) << withUser(wideName) << false;
        // Not valid in their encoding: refused with a box, the file left as it was.
        for (const auto& [row, bytes] : TestUtil::xmlInvalidBytes(QStringLiteral("<functions><function name=\"Pr"),
                                                                  QStringLiteral("fstand\"/></functions>")))
            QTest::newRow(("invalid, " + row).constData()) << bytes << QStringList{} << true;
    }
    void actuators()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(QStringList, functions);
        QFETCH(bool, error);
        const QString path = dataPath("functions.xml");
        // Tests for null, not for empty, so that a row could also supply a file of zero length.
        if (!userFile.isNull())
            writeAll(path, userFile);
        settings().setValue("script", "quellmax1");
        migrate("4.11.0");

        const QString p = "UserSetting/";
        // The settings are checked for every row, including those whose functions file is refused:
        // a bad file must not stop the rest of the setup. The expected types matter too, byte
        // arrays here and floats for the timeouts below.
        QCOMPARE(settings().value(p + "parkingBrake/lockTimeout"), QVariant(QByteArray("5")));
        QCOMPARE(settings().value(p + "parkingBrake/lock1ConfirmationVoltage"), QVariant(QByteArray("2.5")));
        for (const char* key : {"actuatorController1/activationTimeout", "actuatorController2/activationTimeout"})
            QCOMPARE(settings().value(p + key), QVariant(5.0f));
        for (const char* key : {"actuatorController1/deactivationTimeout", "actuatorController2/deactivationTimeout"})
            QCOMPARE(settings().value(p + key), QVariant(3.0f));
        // Set even when the user file was refused. Once it is there, the step is skipped, as
        // actuatorsOnlyOnce() shows.
        QCOMPARE(settings().value("update/quellmaxActuators"), QVariant(true));
        for (const QString& page : SettingsMigration::quellmaxProtectedPages)
            QVERIFY2(accessControlManager.isProtected(page), qPrintable(page));
        QVERIFY(logLines.contains("quellmax1 software 5.x.x configuration updated"));
        QCOMPARE(backups, 8); // 4.12.0 and the seven later steps that back up

        const QStringList backupsOfFunctions = settings().settingsDir.entryList({"functions_*_backup.xml"});
        // An empty expectation stands for a refused file, which must stay byte for byte as it was
        // and without a backup.
        if (functions.isEmpty()) {
            QCOMPARE(readAll(path), userFile);
            QVERIFY(backupsOfFunctions.isEmpty());
        } else {
            QCOMPARE(functionNames(path), functions);
            // Looks at the raw text because functionNames() sees only tags and names. No
            // "[load_cell" text may be left over, and the value 2500 must have been written.
            const QByteArray merged = readAll(path);
            QVERIFY(!merged.contains("[load_cell"));
            QVERIFY(merged.contains("value=\"2500\""));
            // An existing non-empty file is backed up before it is rewritten.
            const bool hadContent = !userFile.trimmed().isEmpty();
            QCOMPARE(backupsOfFunctions.size(), hadContent ? 1 : 0);
            // The backup must hold the user's original bytes in their original encoding, not the
            // rewritten UTF-8 text.
            if (hadContent)
                QCOMPARE(readAll(dataPath(backupsOfFunctions.value(0))), userFile);
        }
        QCOMPARE(errors.size(), error ? 1 : 0);
    }

    // Three separate reasons to skip the setup: the marker is set, the script is another model, or
    // the version has already reached the threshold of 4.12.0.
    void actuatorsOnlyOnce_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("version");
        QTest::newRow("marker set") << "quellmax1" << true << "4.11.0";
        QTest::newRow("other model") << "other" << false << "4.11.0";
        QTest::newRow("at 4.12.0") << "quellmax1" << false << "4.12.0";
    }
    void actuatorsOnlyOnce()
    {
        QFETCH(QString, script);
        QFETCH(bool, marker);
        QFETCH(QString, version);
        settings().setValue("script", script);
        if (marker)
            settings().setValue("update/quellmaxActuators", true);
        migrate(version);
        // One trace of each kind is enough to show that the step didn't run: a setting, the
        // functions file and a protected page.
        QVERIFY(!settings().contains("UserSetting/parkingBrake/lockTimeout"));
        QVERIFY(!QFile::exists(dataPath("functions.xml")));
        QVERIFY(!accessControlManager.isProtected("dynoSettings_roller"));
    }
};

VARNIX_TEST_MAIN(TestMigration)
#include "tst_migration.moc"
