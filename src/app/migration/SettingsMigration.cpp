/*
 * Upgrades stored settings in place when they come from an older program version. run() compares
 * the stored appVersion with the threshold of each step in a fixed list and carries out those it
 * has not reached yet, many of them after a backup. The helpers copy, rename or convert keys
 * through the shared MySettings reference; some also touch page protection or the user's
 * functions.xml. Later steps see the results of earlier ones and several would spoil values if
 * repeated, so order and thresholds matter. A helper that fails logs or shows the problem and
 * returns, and run() goes on.
 */
#include "app/migration/SettingsMigration.h"
#include "lib/XmlInput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QMainWindow>
#include <QSaveFile>

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "lib/AppVersion.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ValueLists.h"

namespace {
const QString dyno = QStringLiteral("UserSetting/DynoSetting/");
const QString visibleColumnsKey = QStringLiteral("loadedRunListVisibleColumns");
const QString printColumnsKey = QStringLiteral("loadedRunListPrintColumns");
const QString quellmax = QStringLiteral("quellmax1");
// The two markers back up the version check: once set, the inertia factor and the actuator
// installation are not applied again, even if the stored appVersion is below their threshold once
// more.
const QString inertiaMarker = QStringLiteral("update/quellmaxInertiaCorrectedToV4");
const QString actuatorMarker = QStringLiteral("update/quellmaxActuators");

// Replaces the file as a whole or not at all: QSaveFile collects the content in a temporary file
// and puts it in place only in commit(). After a failed open or a short write, commit() is not
// reached and an existing file keeps its old content. The user sees the reason; callers only get
// false.
bool writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    showError(QCoreApplication::translate("MySettings", "Cannot write %1: %2").arg(path, file.errorString()),
              mainWindow);
    return false;
}
} // namespace

// The position is the meaning: convertObdBaudrate() uses the stored number as an index, so 2
// becomes "57600". Reordering or inserting entries would change what old settings files are
// converted to.
const QStringList SettingsMigration::obdBaudrates
    = {"19200", "38400", "57600", "115200", "256000", "500000", "1000000", "2000000"};

const QStringList SettingsMigration::quellmaxProtectedPages
    = {"dynoSettings_accelerationControl",   "dynoSettings_canInterface_0",
       "dynoSettings_frequencyInput",        "dynoSettings_general",
       "dynoSettings_loadCellSetup",         "dynoSettings_loadCellCalibration_2",
       "dynoSettings_loadCellCalibration_3", "dynoSettings_pwmLowSideOutput_2",
       "dynoSettings_pwmLowSideOutput_3",    "dynoSettings_roller",
       "dynoSettings_speedControl",          "dynoSettings_torqueControl"};

const QString SettingsMigration::settingsResource
    = QStringLiteral(":/resources/settings/quellmax_actuator_settings.ini");
const QString SettingsMigration::functionsResource
    = QStringLiteral(":/resources/settings/quellmax_actuator_functions.xml");
const QString SettingsMigration::templateResource = QStringLiteral(":/translations/varnix_template.ts");

// The lambda captures the constructor's parameter, not the member, which is declared after backup
// and not yet bound at this point. The MySettings object must outlive this one. As backup is a
// plain std::function, it can be replaced before run() is called.
SettingsMigration::SettingsMigration(MySettings& settings)
    : backup([&settings] { settings.backupSettingsFile(); })
    , settings(settings)
{ }

void SettingsMigration::notice(const QString& text)
{
    showInfo(text, mainWindow);
}

// Overwrites any value already at the target and leaves the source key in place.
void SettingsMigration::copyKey(const QString& from, const QString& to)
{
    settings.setValue(to, settings.value(from));
}

// The copy has to come first, as the value is gone once the old key is removed.
void SettingsMigration::renameKey(const QString& from, const QString& to)
{
    copyKey(from, to);
    settings.remove(from);
}

// Each index counts in the list as already grown by the inserts before it. With {5, 7}, the old
// column 5 moves to 6, the second new column lands at 7 and the old column 6 ends at 8. Callers
// must choose minSize so that the indexes lie within the list.
bool SettingsMigration::insertColumns(QList<int>& columns, qsizetype minSize, const QList<int>& indexes)
{
    if (columns.size() <= minSize)
        return false;
    for (int index : indexes)
        columns.insert(index, 1);
    return true;
}

// A list that was never stored is not created, and one that is too short is not written back.
void SettingsMigration::insertColumnsOf(const QString& key, qsizetype minSize, const QList<int>& indexes)
{
    if (!settings.contains(key))
        return;
    QList<int> columns = toIntList(settings.value(key));
    if (insertColumns(columns, minSize, indexes))
        settings.setValue(key, QVariant::fromValue(columns));
}

// Decides from the stored version which steps apply and runs them from oldest to newest. It does
// not write appVersion itself.
void SettingsMigration::run()
{
    const QString storedText = settings.value(QStringLiteral("appVersion")).toString();
    // The substitute 0.0.0 lets the comparison at the end treat a missing version as a change,
    // while the check on storedText still keeps the steps from running.
    const AppVersion stored(storedText.isEmpty() ? QStringLiteral("0.0.0") : storedText);
    // Read once, before any step runs; the 4.12.0 step below decides by this value.
    const QString script = settings.value(QStringLiteral("script")).toString();
    const AppVersion& current = settings.currentVersion;

    // One upgrade: the action runs when the stored version is lower than the threshold. The
    // actions capture locals of run() by reference, so they must not be kept beyond this call.
    struct Step
    {
        const char* threshold;
        std::function<void()> action;
    };
    const QList<Step> steps = {
        {"2.0.0",
         [&] {
             // In each step the backup comes before the first change, so the copy still holds the
             // values the step is about to alter. When several steps apply, each makes its own
             // backup.
             backup();
             notice(QCoreApplication::translate("MySettings",
                                                "This software version uses new absorber control architecture.\n"
                                                "If you are using absorption dyno, please revise your settings\n"));
         }},
        {"2.15.0", [&] { settings.remove(QStringLiteral("AnalyzeColorSetup")); }},
        {"2.25.0",
         [&] {
             backup();
             notice(QCoreApplication::translate("MySettings",
                                                "This software version uses new settings format for combo boxes.\n"
                                                "Check your dyno settings and restart software.\n"
                                                "Don't run older software again with your current settings.ini file.\n"
                                                "Your old settings file has been backed up.\n"));
             // Sets a member of the settings object, not a key: this step rewrites no stored combo
             // box value.
             settings.restoreComboBoxesByText = true;
         }},
        {"4.0.4",
         [&] {
             backup();
             correctInertia();
             notice(QCoreApplication::translate(
                 "MySettings",
                 "Hardcoded OBD channels were replaced with more generalized Vehicle Parameter channels.\n"
                 "Vehicle Parameter channels can be overridden from sources like CAN bus, Serial input or "
                 "OBD channel.\n"
                 "If you had functions using the OBD channels, these should now use a Vehicle Parameter "
                 "or OBD channel directly."));
         }},
        {"4.12.0",
         [&] {
             // Both conditions are needed: the actuator setup belongs to one script, and the
             // marker shows that it was already installed.
             if (script == quellmax && !settings.contains(actuatorMarker))
                 installActuators();
         }},
        {"5.4.0",
         [&] {
             backup();
             copyStepperKeys();
             qDebug() << "stepper motor setup updated";
         }},
        {"5.14.0",
         [&] {
             // Only lists of at least 8 columns are changed; they gain shown columns at 5 and 7.
             // Nothing but the version check prevents a second insertion.
             insertColumnsOf(visibleColumnsKey, 7, {5, 7});
         }},
        {"6.2.0",
         [&] {
             backup();
             renameOutputs();
         }},
        {"6.9.0",
         [&] {
             backup();
             copyAudioKeys();
         }},
        {"6.14.0",
         [&] {
             // The visible and the printed columns are separate lists, and each is tested against
             // the minimum size on its own.
             insertColumnsOf(visibleColumnsKey, 14, {14});
             insertColumnsOf(printColumnsKey, 14, {14});
         }},
        {"6.29.0",
         [&] {
             backup();
             updateLinearization();
             qDebug() << "PID linearization options updated";
         }},
        {"6.36.0",
         [&] {
             backup();
             convertObdBaudrate();
             qDebug() << "OBD Baudrate updated";
         }},
        {"6.43.0",
         [&] {
             backup();
             initDynoSetups();
             qDebug() << "Dyno setups initialized";
         }},
        {"6.44.0",
         [&] {
             backup();
             // Relies on the 6.14.0 step having run first for older files: a list of 24 columns
             // grows to 25 there and only then passes the "more than 24" test here.
             insertColumnsOf(visibleColumnsKey, 24, {24});
             insertColumnsOf(printColumnsKey, 24, {24});
         }},
    };

    // A missing or unparsable version (major -1 or 0) runs no step.
    if (!storedText.isEmpty() && stored.majorVersion() >= 1) {
        // The list must stay in ascending order of version. A file from 6.14.0 runs the steps from
        // 6.29.0 on; its own threshold is skipped because the comparison is strict.
        for (const Step& step : steps) {
            if (stored < AppVersion(step.threshold))
                step.action();
        }
    }

    // Inequality is written with the less-than operator in both directions, so going back to an
    // older program version also refreshes the translation template.
    if (stored < current || current < stored) {
        qDebug() << "New version of software first run. Previous version:" << stored.text();
        copyTranslationTemplate();
    }
}

// Scales the stored roller inertias for one script and only informs the user for the others. A
// dynoType other than 1 ends it at once, and so does a missing one, which reads as 0.
void SettingsMigration::correctInertia()
{
    if (settings.value(dyno + "dynoType").toInt() != 1)
        return;
    if (settings.value(QStringLiteral("script")).toString() != quellmax) {
        notice(QCoreApplication::translate(
            "MySettings",
            "Tire to roller inertia transfer calculation corrected in Drivetrain Inertia Calculator.\n"
            "You may need to recalibrate your rollers inertia in 'SETTINGS / Frequency Input / "
            "Connected inertia'.\n"));
        return;
    }
    // Without this check a second pass would multiply again: 10 becomes 10.48 the first time and
    // would become about 10.98 the second.
    if (settings.contains(inertiaMarker))
        return;
    for (const QString& key : {dyno + "inertia_0", dyno + "inertia_1"}) {
        // An unset inertia keeps its default instead of becoming 0.
        if (settings.contains(key))
            settings.setValue(key, settings.value(key).toDouble() * 1.048);
    }
    settings.setValue(inertiaMarker, true);
    qDebug() << "quellmax1 inertia updated";
    notice(
        QCoreApplication::translate("MySettings",
                                    "Tire to roller inertia transfer calculation improved\n"
                                    "in Drivetrain Inertia Calculator.\n"
                                    "Your settings were automatically adjusted.\n"
                                    "Don't make measurements with older software version and your adjusted settings."));
}

// Called from run() only when the script matches and the marker is absent. The sequence is backup,
// imported defaults, values taken over from the parking brake keys, functions, marker and page
// protection.
void SettingsMigration::installActuators()
{
    backup();
    importActuatorSettings();

    // Read after the import, so any parkingBrake value the import has set is the one used. The
    // timeouts written below likewise replace whatever the import stored under the same
    // actuatorController keys. An absent value reads as 0.
    const QString& prefix = settings.keyPrefix;
    const float lockTimeout = settings.value(prefix + "parkingBrake/lockTimeout").toFloat();
    const float unlockTime = settings.value(prefix + "parkingBrake/unlockTime").toFloat();
    const float lock1Volts = settings.value(prefix + "parkingBrake/lock1ConfirmationVoltage").toFloat();
    const float lock2Volts = settings.value(prefix + "parkingBrake/lock2ConfirmationVoltage").toFloat();
    settings.setValue(prefix + "actuatorController1/activationTimeout", lockTimeout);
    settings.setValue(prefix + "actuatorController2/activationTimeout", lockTimeout);
    settings.setValue(prefix + "actuatorController1/deactivationTimeout", unlockTime);
    settings.setValue(prefix + "actuatorController2/deactivationTimeout", unlockTime);

    // The arguments go by position: the lock 1 voltage fills the rear load cell placeholder and
    // the lock 2 voltage the front one.
    mergeActuatorFunctions(lock1Volts, lock2Volts);

    // The helpers above return nothing, so the marker is set even if one of them gave up early,
    // and the installation is not tried again.
    settings.setValue(actuatorMarker, true);
    for (const QString& page : quellmaxProtectedPages)
        accessControlManager.protect(page);
    qDebug() << "quellmax1 software 5.x.x configuration updated";
}

// Reads key=value lines and stores them below the settings prefix. A line such as a\b=1 is stored
// as prefix + "a/b" with the value "1". Existing values under the same keys are overwritten.
void SettingsMigration::importActuatorSettings()
{
    QFile file(settingsResource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << Q_FUNC_INFO << "cannot open" << settingsResource;
        return;
    }
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // The replacement covers the whole line, so a backslash in a value turns into a slash as
        // well.
        line.replace(QLatin1Char('\\'), QLatin1Char('/'));
        line.remove(QLatin1Char('\n'));
        line.remove(QLatin1Char('\r'));
        // The first empty line ends the import, not just the end of the file. The line ends are
        // stripped beforehand, otherwise a blank line would not count as empty.
        if (line.isEmpty())
            break;
        const QStringList parts = line.split(QLatin1Char('='));
        // Lines without "=", such as section headers, and lines with more than one are skipped
        // silently.
        if (parts.size() == 2)
            settings.setValue(settings.keyPrefix + parts[0], parts[1].toUtf8());
    }
}

// Puts the model's functions in front of those in the user's functions.xml. The template is
// checked before the user's file is looked at, and the user's file is written only as the last
// action, so each early return leaves it unchanged.
void SettingsMigration::mergeActuatorFunctions(float rearVolts, float frontVolts)
{
    QFile resource(functionsResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning() << Q_FUNC_INFO << "cannot open" << functionsResource;
        return;
    }
    QString templateText = QString::fromUtf8(resource.readAll());
    // Volts become millivolts with six significant digits: 1.25 gives "1250". The digit limit also
    // hides float rounding noise. The text must be filled before parsing, since it is also written
    // out directly when the user has no functions.
    templateText.replace(QStringLiteral("[load_cell_rear_mv]"), QString::number(rearVolts * 1000, 'g', 6));
    templateText.replace(QStringLiteral("[load_cell_front_mv]"), QString::number(frontVolts * 1000, 'g', 6));
    QDomDocument model;
    if (!model.setContent(templateText) || model.documentElement().tagName() != QLatin1String("functions")) {
        qWarning() << Q_FUNC_INFO << "invalid function template" << functionsResource;
        return;
    }

    const QString path = settings.settingsDir.filePath(QStringLiteral("functions.xml"));
    QFile userFile(path);
    QString userText;
    if (userFile.exists()) {
        QString refusal;
        if (!XmlInput::readText(&userFile, path, &userText, &refusal) || XmlInput::isRefused(userText)) {
            // Left as it is: the functions of the dyno model are not added to it.
            if (refusal.isEmpty())
                refusal = XmlInput::refusal(userText, path);
            qWarning().noquote() << Q_FUNC_INFO << refusal;
            showError(refusal, mainWindow);
            return;
        }
    }
    // Reached with empty text when the file does not exist or holds only white space. There is
    // nothing to merge or back up, so the filled template becomes the file.
    if (userText.trimmed().isEmpty()) {
        writeFile(path, XmlInput::writtenBytes(templateText));
        return;
    }

    QDomDocument user;
    QString parseError;
    int line = 0;
    // When the text parses but has another root element, parseError stays empty and line stays 0;
    // the message then names the missing element instead.
    if (!user.setContent(userText, &parseError, &line)
        || user.documentElement().tagName() != QLatin1String("functions")) {
        // Never overwrite what cannot be read; the user can merge by hand.
        showError(QCoreApplication::translate("MySettings",
                                              "The function file %1 could not be read (%2, line %3).\n"
                                              "The functions of the dyno model were not added to it.")
                      .arg(path,
                           parseError.isEmpty() ? QCoreApplication::translate("MySettings", "no \"functions\" element")
                                                : parseError)
                      .arg(line),
                  mainWindow);
        return;
    }

    // The model's functions come first, the user's follow in one "functions" element.
    QDomElement root = user.documentElement();
    // Taken once, before anything is inserted, so it stays the first of the user's nodes. Model
    // nodes A and B in front of user node X give A X, then A B X.
    const QDomNode firstUserNode = root.firstChild();
    // importNode() makes a deep copy owned by the user's document. The original stays in the
    // model, which keeps nextSibling() valid for the loop.
    for (QDomNode node = model.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() && !node.isComment())
            continue;
        // A null reference node would prepend, reversing the model's order.
        if (firstUserNode.isNull())
            root.appendChild(user.importNode(node, true));
        else
            root.insertBefore(user.importNode(node, true), firstUserNode);
    }

    const QString backupPath = settings.settingsDir.filePath(
        QStringLiteral("functions_%1_backup.xml")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))));
    // The merged text is still only in memory here, so the copy has the user's original content.
    // The name is exact to the second; a backup already bearing it is kept and accepted.
    if (!QFile::exists(backupPath) && !QFile::copy(path, backupPath)) {
        showError(
            QCoreApplication::translate("MySettings", "Cannot back up %1 to %2; the function file was not changed.")
                .arg(path, backupPath),
            mainWindow);
        return;
    }
    // In UTF-8, whatever the user's file declared: its declaration is kept with the encoding rewritten.
    writeFile(path, XmlInput::writtenBytes(user.toString(4)));
}

// Moves the single stepper setup to index 0 by copying: "stepper_source" is also stored as
// "stepper_0_source". The old keys stay.
void SettingsMigration::copyStepperKeys()
{
    static const char* const keys[] = {"stepper_acceleration",
                                       "stepper_acceleration/unit",
                                       "stepper_argument/quantity",
                                       "stepper_argument/type",
                                       "stepper_argument/unit",
                                       "stepper_argument/value",
                                       "stepper_maxFrequency",
                                       "stepper_maxFrequency/unit",
                                       "stepper_minFrequency",
                                       "stepper_minFrequency/unit",
                                       "stepper_source",
                                       "stepper_stepCount",
                                       "stepper_zeroHoming"};
    for (const char* key : keys) {
        const QString from = dyno + QLatin1String(key);
        // replace() works in place, so it is applied to a temporary copy, keeping the source name
        // intact for the first argument.
        copyKey(from, QString(from).replace(QStringLiteral("stepper_"), QStringLiteral("stepper_0_")));
    }
}

// Renames the settings of the four outputs, for example "lsOutput_2_mode" to "pwm_2_mode". Unlike
// the stepper and audio steps, the old keys are removed. A page protected under its old name gets
// its new name protected too.
void SettingsMigration::renameOutputs()
{
    static const char* const subKeys[]
        = {"mode",      "source",   "argument/quantity", "argument/type", "argument/unit", "argument/value",
           "frequency", "rangeMin", "rangeMax",          "freqMin",       "freqMax",       "stepperMotorId"};
    for (int i = 0; i < 4; ++i) {
        for (const char* sub : subKeys) {
            renameKey(dyno + QStringLiteral("lsOutput_%1_%2").arg(i).arg(QLatin1String(sub)),
                      dyno + QStringLiteral("pwm_%1_%2").arg(i).arg(QLatin1String(sub)));
        }
        if (accessControlManager.isProtected(QStringLiteral("pwmLowSideOutput_%1").arg(i)))
            accessControlManager.protect(QStringLiteral("pwm_%1").arg(i));
    }
    if (accessControlManager.isProtected(QStringLiteral("pwmLowSideOutput")))
        accessControlManager.protect(QStringLiteral("pwm"));
}

// Same scheme as for the stepper keys: "audio_knock_gain" is copied to "audio_0_knock_gain" and
// the old key stays.
void SettingsMigration::copyAudioKeys()
{
    static const char* const keys[] = {"audio_record",
                                       "audio_processLive",
                                       "audio_playback",
                                       "audio_knock_frequency",
                                       "audio_knock_filterShape",
                                       "audio_knock_gain",
                                       "audio_knock_levelFilter",
                                       "audio_knock_engineNoise"};
    for (const char* key : keys) {
        const QString from = dyno + QLatin1String(key);
        copyKey(from, QString(from).replace(QStringLiteral("audio_"), QStringLiteral("audio_0_")));
    }
}

// Makes room for two new options after number 3: a stored 3 stays 3, a stored 4 becomes 6. A
// second pass would shift again, 6 to 8, so only the version check keeps the result right.
void SettingsMigration::updateLinearization()
{
    for (int i = 0; i < 4; ++i) {
        const QString key = dyno + QStringLiteral("torquePID_%1_linearization").arg(i);
        if (!settings.contains(key))
            continue;
        const int option = settings.value(key).toInt();
        if (option > 3)
            settings.setValue(key, option + 2);
    }
}

// Replaces the stored index with the rate as text, 3 giving "115200". An index outside the list
// becomes "38400". The conversion must run only once: a text like "57600" read as an index is out
// of range and would end as "38400".
void SettingsMigration::convertObdBaudrate()
{
    const QString key = QStringLiteral("UserSetting/comboBox_settings_obdBaudrate");
    if (!settings.contains(key))
        return;
    const int index = settings.value(key).toInt();
    settings.setValue(key, index >= 0 && index < obdBaudrates.size() ? obdBaudrates[index] : QStringLiteral("38400"));
}

// Copies the single loss model into setup 0 and the two set point sources of each torque PID to
// the numbered names _1 and _2. The original keys remain.
void SettingsMigration::initDynoSetups()
{
    copyKey(dyno + "internalLossModel", dyno + "setup_0_internalLossModel");
    for (int i = 0; i < 4; ++i) {
        const QString base = dyno + QStringLiteral("torquePID_%1_").arg(i);
        copyKey(base + "spSource", base + "spSource_1");
        copyKey(base + "spSourceAlt", base + "spSource_2");
    }
    // The new setups page takes over the protection of the general page. A missing entry reads as
    // 0 and leaves the new page's entry untouched.
    if (settings.value(AccessControlManager::settingsKey(QStringLiteral("dynoSettings_general"))).toInt() != 0)
        settings.setValue(AccessControlManager::settingsKey(QStringLiteral("dynoSettings_setups")), 1);
}

// The resource is opened before the old copy is deleted, so if it cannot be opened the earlier
// template remains.
void SettingsMigration::copyTranslationTemplate()
{
    QFile resource(templateResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning() << Q_FUNC_INFO << "cannot open" << templateResource;
        return;
    }
    const QString path = settings.translationsDir.filePath(QStringLiteral("varnix_template.ts"));
    // An older copy may be read-only, which the atomic writer refuses to replace.
    QFile::remove(path);
    if (!writeFile(path, resource.readAll()))
        return;
    // The hexadecimal digits are Qt permission flags: owner may read and write, while user, group
    // and others may only read.
    QFile::setPermissions(path, QFileDevice::Permissions(0x6444));
}
