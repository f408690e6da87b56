/*
 * Tests analog, high precision and frequency sensor rows, and the XML presets that carry one
 * analog row's settings to another. Each test builds its own DynoTestFixture, declares the input
 * rows it needs, then drives the real widgets and checks the widgets, the RunChannel set-up and
 * the settings file against each other. The channels are global and are initialised once for the
 * whole run, while the rows belong to the fixture's registry. Preset tests either export through a
 * scripted file dialog and read the file back, or feed hand-written XML straight to the import.
 * Rows must be declared before they are looked up, and the dialog answer must be in place before
 * an export starts.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "ReactionsTestUtil.h"
#include "TestUtil.h"

#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/DynoSettings.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/ui/FreqInputIndex.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using namespace ReactionsTestUtil;

namespace {

// The rows of one analog input kind.
struct Rows_t
{
    // Not owned. The accessors look their widget up through it on each call, so no widget pointer
    // is kept here.
    DynoSettings* r;
    bool hp;
    // Zero-based, so row 1 here is the input that the test data calls "analog 2".
    int n;

    // Lets one accessor serve both kinds: the analog id comes first, the high precision id second,
    // and hp picks between them.
    int id(int analog, int highPrecision) const { return hp ? highPrecision : analog; }
    QLineEdit* name() const
    {
        return r->getSetting(id(IdAinName, IdHpAinName), n)->getWidget<QLineEdit>(WidgetLineEdit);
    }
    QComboBox* vehicleParameter() const
    {
        return r->getSetting(id(IdAinVehicleParameter, IdHpAinVehicleParameter), n)
            ->getWidget<QComboBox>(WidgetComboBox);
    }
    QuantityComboBox* quantity() const
    {
        return r->getSetting(id(IdAinUnitType, IdHpAinUnitType), n)
            ->getWidget<QuantityComboBox>(WidgetQuantityComboBox);
    }
    AbstractPointVectorEditor* characteristic() const
    {
        return r->getSetting(id(IdAinCharacteristic, IdHpAinCharacteristic), n)
            ->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor);
    }
    SpinBoxWithUnit* filter() const
    {
        return r->getSetting(id(IdAinFilter, IdHpAinFilter), n)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    }
    SpinBoxWithUnit* calibration() const
    {
        return r->getSetting(id(IdAinCalibration, IdHpAinCalibration), n)
            ->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    }
    // Exists for plain analog rows only. It does not look at hp, so on a high precision Rows_t it
    // would still reach the analog row with the same number.
    QCheckBox* ratiometric() const { return r->getSetting(IdAinRatiometric, n)->getWidget<QCheckBox>(WidgetCheckBox); }
    // The mirror case: mode and differential use high precision ids whatever hp says, so callers
    // have to check hp first, as snapshot() does.
    QComboBox* mode() const { return r->getSetting(IdHpAinMode, n)->getWidget<QComboBox>(WidgetComboBox); }
    QCheckBox* differential() const
    {
        return r->getSetting(IdHpAinDifferential, n)->getWidget<QCheckBox>(WidgetCheckBox);
    }
    // Notes editors are not reached through a setting id but through a group name, and the row
    // number then selects within that group.
    QPlainTextEdit* notes() const
    {
        return r->getNotesEditors(hp ? QStringLiteral("highPrecisionAnalogInput") : QStringLiteral("analogInput"))
            .value(n);
    }
    // Comes from the global channels object rather than from the registry, so a test can compare
    // what a row shows with what its channel holds.
    RunChannel* channel() const { return channels.getChannel(hp ? ChannelId::hpAin : ChannelId::ain, n); }

    // Everything a preset covers, for before/after comparisons.
    QVariantList snapshot() const
    {
        // Reads the widgets only. Channel values such as decimals are not included and need their
        // own checks.
        QVariantList v{name()->text(),
                       vehicleParameter()->currentIndex(),
                       int(quantity()->quantity()),
                       QVariant::fromValue(characteristic()->getVector()),
                       filter()->getValueSI(),
                       calibration()->getValueSI(),
                       notes()->toPlainText()};
        // The kind-specific values go last, which gives 9 entries for a high precision row and 8
        // for an analog one. Snapshots are therefore only comparable between rows of the same
        // kind.
        if (hp)
            v << mode()->currentIndex() << differential()->isChecked();
        else
            v << ratiometric()->isChecked();
        return v;
    }
};

// Both kinds are declared even when a test uses one, so that rows with the same number exist side
// by side and a mix-up between them can show.
void declareBoth(DynoTestFixture& f)
{
    declareAnalogInputs(f);
    declareHpAnalogInputs(f);
}

// Answers the next save dialogs with a file (empty: cancel) and records the proposal.
struct DialogAnswer
{
    QString file;
    QStringList proposed;
    QString caption;
    QStringList filters;
    int calls = 0;
    DialogAnswer()
    {
        // The runner captures this, so the object has to stay at the same address and alive for as
        // long as an export can open a dialog.
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            ++calls;
            // The proposal must be read before selectFile() below, which replaces the selection
            // with the test's own answer.
            proposed = dialog.selectedFiles();
            caption = dialog.windowTitle();
            filters = dialog.nameFilters();
            // A DialogAnswer whose file was never set therefore acts as a user who cancels.
            if (file.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(file);
            return int(QDialog::Accepted);
        });
    }
    // Removes the runner together with the object it points to. Otherwise the next dialog would
    // call into a destroyed DialogAnswer.
    ~DialogAnswer() { PathSaver::setFileDialogRunner({}); }
};

// A file that cannot be opened gives an empty string, so callers check for emptiness before
// parsing. Text mode turns platform line ends into "\n", which the indentation check in the round
// trip depends on.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Both parts are inserted as raw XML, so the caller does any escaping. Passing them in one arg()
// call keeps a "%2" inside the attributes from being replaced as well.
QString preset(const QString& attributes, const QString& children = QString())
{
    return QStringLiteral("<analogInputPreset %1>%2</analogInputPreset>").arg(attributes, children);
}

} // namespace

// Qt Test runs these private slots in the order of declaration, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot it is named after,
// which then runs once per row.
class TestPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void characteristicDefaults_data();
    void characteristicDefaults();
    void storedCharacteristicReplacesDefault();
    void sensorRowsFollowTheChannel_data();
    void sensorRowsFollowTheChannel();

    void exportImportRoundTrip_data();
    void exportImportRoundTrip();
    void exportDefaultNameAndCancel();
    void exportFailureIsShown_data();
    void exportFailureIsShown();
    void vehicleParameterAttribute_data();
    void vehicleParameterAttribute();
    void hpAttributes_data();
    void hpAttributes();
    void missingChildrenLeaveRows();
    void unusableDocumentChangesNothing_data();
    void unusableDocumentChangesNothing();

private:
    // Held by pointer so that its lifetime runs from initTestCase to cleanupTestCase instead of
    // following the test object.
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// The channels set up here are shared by all the tests below, because the fixtures only declare
// rows on top of them.
void TestPresets::initTestCase()
{
    home = std::make_unique<TestUtil::TemporaryHome>();
    Units::init();
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
}

void TestPresets::cleanupTestCase()
{
    home.reset();
}

// ---- characteristic set-up --------------------------------------------------------

void TestPresets::characteristicDefaults_data()
{
    QTest::addColumn<int>("characteristicId");
    QTest::addColumn<int>("instance");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("inputLabel");
    QTest::addColumn<int>("inputQuantity");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // The expected defaults are straight lines with output equal to input. For the analog kinds
    // the line spans the whole input range, while the frequency line ends at 15000 although its
    // axis allows values up to 1e7.
    const QList<QPointF> ain{{0, 0}, {5, 5}};
    const QList<QPointF> hp{{-5, -5}, {5, 5}};
    const QList<QPointF> freq{{0, 0}, {15000, 15000}};
    QTest::newRow("analog 1") << IdAinCharacteristic << 0 << ain << "Input voltage" << int(QuantityVoltage) << 0.0
                              << 5.0;
    QTest::newRow("analog 6") << IdAinCharacteristic << 5 << ain << "Input voltage" << int(QuantityVoltage) << 0.0
                              << 5.0;
    QTest::newRow("high precision 8") << IdHpAinCharacteristic << 7 << hp << "Input voltage" << int(QuantityVoltage)
                                      << -5.0 << 5.0;
    QTest::newRow("frequency 1") << IdFreqInputSensorCharacteristic << 0 << freq << "Input frequency"
                                 << int(QuantityFrequency) << 0.0 << 1e7;
    QTest::newRow("frequency 5") << IdFreqInputSensorCharacteristic << 4 << freq << "Input frequency"
                                 << int(QuantityFrequency) << 0.0 << 1e7;
}

void TestPresets::characteristicDefaults()
{
    QFETCH(int, characteristicId);
    QFETCH(int, instance);
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, inputLabel);
    QFETCH(int, inputQuantity);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    DynoTestFixture f;
    declareBoth(f);
    declareFrequencyInputs(f);
    auto* e = f.registry()
                  .getSetting(characteristicId, instance)
                  ->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor);
    QVERIFY(e);
    VARNIX_FUZZY_COMPARE(e->getVector(), points, 1e-12);
    // The argument axis is the input side of the curve. The value axis, which follows the sensor's
    // name and quantity, is covered by sensorRowsFollowTheChannel.
    AbstractPointVectorEditorAxis* input = e->argumentAxis();
    QVERIFY(input);
    QCOMPARE(input->label(), inputLabel);
    QCOMPARE(int(input->quantity()), inputQuantity);
    QCOMPARE(input->rangeMinSI(), minimum);
    QCOMPARE(input->rangeMaxSI(), maximum);
}

// Sets a curve on row 1 only, restarts the fixture and declares the rows again. Row 0 is the
// control: it must still get the default line, so a stored curve may neither be overwritten by the
// default nor leak to another row.
void TestPresets::storedCharacteristicReplacesDefault()
{
    DynoTestFixture f;
    declareAnalogInputs(f);
    const QList<QPointF> curve{{0.5, -40}, {4.5, 150}};
    Rows_t{&f.registry(), false, 1}.characteristic()->slot_setVector(curve);

    f.restart();
    declareAnalogInputs(f);
    // Built from the registry again after the restart, not carried over from before it.
    const Rows_t stored{&f.registry(), false, 1};
    const Rows_t fresh{&f.registry(), false, 0};
    const QList<QPointF> line{{0, 0}, {5, 5}};
    VARNIX_FUZZY_COMPARE(stored.characteristic()->getVector(), curve, 1e-12);
    VARNIX_FUZZY_COMPARE(fresh.characteristic()->getVector(), line, 1e-12);
}

void TestPresets::sensorRowsFollowTheChannel_data()
{
    QTest::addColumn<int>("nameId");
    QTest::addColumn<int>("quantityId");
    QTest::addColumn<int>("characteristicId");
    QTest::addColumn<int>("instance");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("channelIndex");

    QTest::newRow("analog 2") << IdAinName << IdAinUnitType << IdAinCharacteristic << 1 << int(ChannelId::ain) << 1;
    QTest::newRow("high precision 4") << IdHpAinName << IdHpAinUnitType << IdHpAinCharacteristic << 3
                                      << int(ChannelId::hpAin) << 3;
    // Frequency rows do not use their row number as the channel index directly. It goes through
    // freqInputToIndex(), so row 3 is looked up with the converted value.
    QTest::newRow("frequency 4") << IdFreqInputSensorName << IdFreqInputSensorQuantity
                                 << IdFreqInputSensorCharacteristic << 3 << int(ChannelId::freqInputSensorValue)
                                 << int(freqInputToIndex(3));
}

void TestPresets::sensorRowsFollowTheChannel()
{
    QFETCH(int, nameId);
    QFETCH(int, quantityId);
    QFETCH(int, characteristicId);
    QFETCH(int, instance);
    QFETCH(int, family);
    QFETCH(int, channelIndex);

    DynoTestFixture f;
    declareBoth(f);
    declareFrequencyInputs(f);
    DynoSettings& r = f.registry();
    auto* name = r.getSetting(nameId, instance)->getWidget<QLineEdit>(WidgetLineEdit);
    auto* quantity = r.getSetting(quantityId, instance)->getWidget<QuantityComboBox>(WidgetQuantityComboBox);
    auto* e = r.getSetting(characteristicId, instance)->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor);
    RunChannel* c = channels.getChannel(ChannelId(family), channelIndex);
    // Some other channel of the same family: index 0 is paired with 1, and any other index with 0.
    // It shows whether a rename reaches more than its own channel.
    RunChannel* neighbour = channels.getChannel(ChannelId(family), channelIndex == 0 ? 1 : 0);
    QVERIFY(name && quantity && e && c && neighbour);

    // First direction: typing in the row must update both the channel and the label of the curve's
    // value axis.
    name->setText(QStringLiteral("Boost"));
    QCOMPARE(c->setup->displayName, QStringLiteral("Boost"));
    QCOMPARE(e->valueAxis()->label(), QStringLiteral("Boost"));
    QVERIFY(neighbour->setup->displayName != QStringLiteral("Boost"));

    // Opposite direction: a rename on the channel must come back into the line edit and the axis
    // label.
    c->setup->slot_customDisplayNameChanged(QStringLiteral("Oil"));
    QCOMPARE(name->text(), QStringLiteral("Oil"));
    QCOMPARE(e->valueAxis()->label(), QStringLiteral("Oil"));

    // Changing the quantity must also move the channel's unit to the default of the new quantity,
    // as the previous unit would not fit it.
    quantity->setQuantity(QuantityPressure);
    QCOMPARE(int(c->setup->unitType), int(QuantityPressure));
    QCOMPARE(c->setup->unit, Units::defaultUnit(QuantityPressure));
    QCOMPARE(int(e->valueAxis()->quantity()), int(QuantityPressure));

    // An emptied name has to stay empty on the channel, with neither the old name nor a substitute
    // in its place.
    name->clear();
    QCOMPARE(c->setup->displayName, QString());
}

// ---- preset files -------------------------------------------------------------------

void TestPresets::exportImportRoundTrip_data()
{
    QTest::addColumn<bool>("hp");
    QTest::newRow("analog") << false;
    QTest::newRow("high precision") << true;
}

void TestPresets::exportImportRoundTrip()
{
    QFETCH(bool, hp);

    DynoTestFixture f;
    declareBoth(f);
    DynoSettings& r = f.registry();
    const Rows_t from{&r, hp, 1};
    const Rows_t to{&r, hp, 4};

    from.name()->setText(QStringLiteral("Boost"));
    // indexOf() gives -1 when the option is not found, and index 0 is the "none" entry, so only a
    // result above 0 is a real parameter.
    const int map
        = r.getOptionList(hp ? IdHpAinVehicleParameter : IdAinVehicleParameter).indexOf(QStringLiteral("MAP"));
    QVERIFY(map > 0);
    // The test does not set the quantity itself. The QuantityPressure expected in the file and on
    // the target channel relies on this choice.
    from.vehicleParameter()->setCurrentIndex(map);
    from.characteristic()->slot_setVector({{0.5, 0}, {4.5, 250000}});
    from.filter()->slot_setValueSI(0.25);
    from.calibration()->slot_setValueSI(4.75);
    // Notes travel as an XML attribute, where a raw line break would be read back as a space and
    // bare markup characters would break the document. This text survives only if it is escaped on
    // export.
    from.notes()->setPlainText(QStringLiteral("first line\nsecond <&> \"line\""));
    if (hp) {
        from.mode()->setCurrentIndex(3);
        from.differential()->setChecked(true);
    } else {
        from.ratiometric()->setChecked(true);
    }
    // Has no row in the snapshot, so it is compared on the channel after the import.
    from.channel()->setup->decimals = 3;

    DialogAnswer dialog;
    dialog.file = QFileInfo(f.settingsFilePath()).dir().absoluteFilePath(QStringLiteral("boost.xml"));
    MessageCapture messages;
    if (hp)
        r.exportHpAnalogInputPreset(1);
    else
        r.exportAnalogInputPreset(1);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(dialog.caption, QStringLiteral("Export Sensor Preset"));
    QVERIFY(dialog.filters.join(';').contains(QStringLiteral("*.xml")));

    const QString text = readFile(dialog.file);
    QVERIFY(!text.isEmpty());
    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("analogInputPreset"));
    // The file holds the list index less one, because "none" is entry 0 in the list but -1 in the
    // file. The import has to add the one back.
    QCOMPARE(root.attribute(QStringLiteral("vehicleParameter")), QString::number(map - 1));
    if (hp) {
        QCOMPARE(root.attribute(QStringLiteral("inputMode")), QStringLiteral("3"));
        QCOMPARE(root.attribute(QStringLiteral("differentialMode")), QStringLiteral("1"));
        QVERIFY(!root.hasAttribute(QStringLiteral("ratiometric")));
    } else {
        QCOMPARE(root.attribute(QStringLiteral("ratiometric")), QStringLiteral("1"));
        QVERIFY(!root.hasAttribute(QStringLiteral("inputMode")));
    }
    // Collects the child tags in document order, so the comparison fails on a missing, extra or
    // reordered element.
    QStringList children;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName();
    QCOMPARE(children, (QStringList{"characteristic", "filter", "calibration", "variableSetup"}));
    QCOMPARE(root.firstChildElement(QStringLiteral("variableSetup")).attribute(QStringLiteral("displayName")),
             QStringLiteral("Boost"));
    QCOMPARE(root.firstChildElement(QStringLiteral("variableSetup")).attribute(QStringLiteral("unitType")),
             QString::number(int(QuantityPressure)));
    // A line break followed by one space shows that the file is written indented, one space per
    // level.
    QVERIFY(text.contains(QStringLiteral("\n <characteristic")));

    // Uses the analog import in both runs. It must return without touching anything, before the
    // real import goes to row 4.
    r.importAnalogInputPreset(QString(), 4); // nothing to apply
    if (hp)
        r.importHpAnalogInputPreset(text, 4);
    else
        r.importAnalogInputPreset(text, 4);

    QCOMPARE(to.snapshot(), from.snapshot());
    // The vehicle parameter's reaction ran: the quantity is locked.
    QVERIFY(!to.quantity()->isEnabled());
    QCOMPARE(to.channel()->setup->displayName, QStringLiteral("Boost"));
    QCOMPARE(int(to.channel()->setup->unitType), int(QuantityPressure));
    QCOMPARE(to.channel()->setup->decimals, 3);
    QCOMPARE(to.characteristic()->valueAxis()->label(), QStringLiteral("Boost"));
    // The imported rows reached the settings file.
    const QString nameKey = r.getSetting(hp ? IdHpAinName : IdAinName, 4)->key;
    QCOMPARE(f.storedValue(QStringLiteral("DynoSetting/") + nameKey).toString(), QStringLiteral("Boost"));
}

// The proposed name is "sensor_" plus the row's name, so "Fuel" gives sensor_Fuel.xml. With an
// empty name the underscore goes too, leaving sensor.xml.
void TestPresets::exportDefaultNameAndCancel()
{
    DynoTestFixture f;
    declareBoth(f);
    DynoSettings& r = f.registry();
    Rows_t{&r, false, 2}.name()->setText(QStringLiteral("Fuel"));
    Rows_t{&r, true, 2}.name()->clear();

    DialogAnswer dialog; // cancels
    MessageCapture messages;
    r.exportAnalogInputPreset(2);
    QCOMPARE(dialog.calls, 1);
    QCOMPARE(dialog.proposed.size(), 1);
    QCOMPARE(QFileInfo(dialog.proposed.first()).fileName(), QStringLiteral("sensor_Fuel.xml"));
    r.exportHpAnalogInputPreset(2);
    QCOMPARE(QFileInfo(dialog.proposed.first()).fileName(), QStringLiteral("sensor.xml"));
    // Cancelling is a normal outcome, so neither export may raise a message.
    QCOMPARE(messages.count(), 0);
    // The folder may be absent or present but empty. Only a file in it would mean that a cancelled
    // export wrote something.
    QDir saved(QFileInfo(f.settingsFilePath()).dir().absoluteFilePath(QStringLiteral("saved")));
    QVERIFY(!saved.exists() || saved.entryList(QDir::Files).isEmpty());
}

void TestPresets::exportFailureIsShown_data()
{
    QTest::addColumn<QString>("target"); // relative to the settings folder
    QTest::addColumn<QString>("message");

    QTest::newRow("folder missing") << "no/such/folder/p.xml"
                                    << "Error opening output file";
    // The temporary file opens beside the cleaned path; only the final rename
    // through a plain file fails.
    QTest::newRow("final rename fails") << "settings.ini/../p.xml"
                                        << "Error writing output file";
}

void TestPresets::exportFailureIsShown()
{
    QFETCH(QString, target);
    QFETCH(QString, message);

    DynoTestFixture f;
    declareBoth(f);
    const QDir folder = QFileInfo(f.settingsFilePath()).dir();
    DialogAnswer dialog;
    dialog.file = folder.absolutePath() + QStringLiteral("/") + target;
    MessageCapture messages;
    f.registry().exportAnalogInputPreset(0);
    QCOMPARE(messages.errorCount(), 1);
    // Only the start is compared, which leaves room for details after the fixed text.
    QVERIFY2(messages.lastText().startsWith(message), qPrintable(messages.lastText()));
    // Looks at the cleaned location, where "settings.ini/../p.xml" would end up if the file had
    // been written after all.
    QVERIFY(!QFile::exists(folder.absoluteFilePath(QStringLiteral("p.xml"))));
    // Nothing half-written is left behind.
    for (const QString& name : folder.entryList(QDir::Files))
        QVERIFY2(name == QStringLiteral("settings.ini"), qPrintable(name));
}

// Valid numbers run from 0 to 22 and land on list entries 1 to 23. The number 23 would need entry
// 24, one past the end, so it falls back to none just like text or a negative number. Only a
// missing attribute leaves the row as it was.
void TestPresets::vehicleParameterAttribute_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("index");

    QTest::newRow("none") << "vehicleParameter=\"-1\"" << 0;
    QTest::newRow("first") << "vehicleParameter=\"0\"" << 1;
    QTest::newRow("oil temperature") << "vehicleParameter=\"21\"" << 22;
    QTest::newRow("last") << "vehicleParameter=\"22\"" << 23;
    QTest::newRow("not a number means none") << "vehicleParameter=\"abc\"" << 0;
    QTest::newRow("empty means none") << "vehicleParameter=\"\"" << 0;
    QTest::newRow("beyond the list means none") << "vehicleParameter=\"23\"" << 0;
    QTest::newRow("below the list means none") << "vehicleParameter=\"-7\"" << 0;
    QTest::newRow("absent keeps the choice") << QString() << 5;
}

void TestPresets::vehicleParameterAttribute()
{
    QFETCH(QString, attributes);
    QFETCH(int, index);

    DynoTestFixture f;
    declareBoth(f);
    const Rows_t rows{&f.registry(), false, 3};
    // No row with an attribute expects 5, so those pass only if the import really changed the
    // choice, and the "absent" row only if it did not.
    rows.vehicleParameter()->setCurrentIndex(5);
    f.registry().importAnalogInputPreset(preset(attributes), 3);
    QCOMPARE(rows.vehicleParameter()->currentIndex(), index);
    // A chosen vehicle parameter locks the quantity, and "none" must leave it free to edit.
    QCOMPARE(rows.quantity()->isEnabled(), index == 0);
}

void TestPresets::hpAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("differential");

    QTest::newRow("thermocouple") << "inputMode=\"6\" differentialMode=\"1\"" << 6 << true;
    // Unlike vehicleParameter, a missing inputMode or differentialMode resets the row to 0 and off
    // instead of keeping its state.
    QTest::newRow("absent") << QString() << 0 << false;
    QTest::newRow("not numbers") << "inputMode=\"x\" differentialMode=\"yes\"" << 0 << false;
    // A mode outside the list becomes 0 rather than the nearest entry, while a differentialMode of
    // 2 still counts as on because it is a number other than 0.
    QTest::newRow("mode beyond the list") << "inputMode=\"9\" differentialMode=\"2\"" << 0 << true;
    QTest::newRow("ratiometric is ignored") << "inputMode=\"2\" ratiometric=\"1\"" << 2 << false;
}

void TestPresets::hpAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(int, mode);
    QFETCH(bool, differential);

    DynoTestFixture f;
    declareBoth(f);
    DynoSettings& r = f.registry();
    const Rows_t rows{&r, true, 0};
    const Rows_t analog{&r, false, 0};
    // Mode 4 is not expected by any data row and the check box starts as the opposite of the
    // expected state, so both checks depend on the import writing the values.
    rows.mode()->setCurrentIndex(4);
    rows.differential()->setChecked(!differential);
    // The analog row with the same number must stay off even when a high precision preset carries
    // a ratiometric attribute.
    analog.ratiometric()->setChecked(false);

    r.importHpAnalogInputPreset(preset(attributes), 0);
    QCOMPARE(rows.mode()->currentIndex(), mode);
    QCOMPARE(rows.differential()->isChecked(), differential);
    QVERIFY(!analog.ratiometric()->isChecked());
}

// The preset has one attribute and no child elements. Name, characteristic, filter and calibration
// come from children and must keep their values, while ratiometric is an attribute and must be
// applied.
void TestPresets::missingChildrenLeaveRows()
{
    DynoTestFixture f;
    declareBoth(f);
    const Rows_t rows{&f.registry(), false, 2};
    rows.name()->setText(QStringLiteral("Keep"));
    rows.characteristic()->slot_setVector({{1, 1}, {2, 4}});
    rows.filter()->slot_setValueSI(0.5);
    rows.calibration()->slot_setValueSI(4.0);
    rows.notes()->setPlainText(QStringLiteral("old notes"));
    rows.ratiometric()->setChecked(false);

    f.registry().importAnalogInputPreset(preset(QStringLiteral("ratiometric=\"1\"")), 2);
    QCOMPARE(rows.name()->text(), QStringLiteral("Keep"));
    VARNIX_FUZZY_COMPARE(rows.characteristic()->getVector(), (QList<QPointF>{{1, 1}, {2, 4}}), 1e-12);
    QCOMPARE(rows.filter()->getValueSI(), 0.5);
    QCOMPARE(rows.calibration()->getValueSI(), 4.0);
    QVERIFY(rows.ratiometric()->isChecked());
    // The notes attribute is always applied, empty when absent.
    QCOMPARE(rows.notes()->toPlainText(), QString());
}

void TestPresets::unusableDocumentChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("errors");
    // Its attributes and child resemble those of a preset, so the root tag alone has to stop the
    // import.
    QTest::newRow("wrong root") << "<variables notes=\"x\" vehicleParameter=\"3\" ratiometric=\"1\">"
                                   "<variableSetup displayName=\"Other\" unitType=\"9\"/></variables>"
                                << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("not xml") << "vehicleParameter=3" << 0;
    // The attributes come before the break, so this fails if anything is applied before the whole
    // document has parsed.
    QTest::newRow("truncated") << "<analogInputPreset notes=\"x\" vehicleParameter=\"3\"><variableSetup" << 0;
    // Refused, and said so: an entity can blow a small file up to gigabytes.
    QTest::newRow("declares entities")
        << "<!DOCTYPE analogInputPreset [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
           "<analogInputPreset notes=\"&b;\" vehicleParameter=\"3\"><variableSetup displayName=\"&b;\"/>"
           "</analogInputPreset>"
        << 1;
}

void TestPresets::unusableDocumentChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(int, errors);

    DynoTestFixture f;
    declareBoth(f);
    const Rows_t rows{&f.registry(), false, 1};
    rows.name()->setText(QStringLiteral("Keep"));
    rows.vehicleParameter()->setCurrentIndex(2);
    rows.characteristic()->slot_setVector({{1, 1}, {2, 4}});
    rows.filter()->slot_setValueSI(0.5);
    rows.notes()->setPlainText(QStringLiteral("old notes"));
    const QVariantList before = rows.snapshot();
    // Kept apart from the snapshot, which reads the name box and would miss a change made to the
    // channel alone.
    const QString channelName = rows.channel()->setup->displayName;

    MessageCapture messages;
    f.registry().importAnalogInputPreset(text, 1);
    QCOMPARE(rows.snapshot(), before);
    QCOMPARE(rows.channel()->setup->displayName, channelName);
    // Unusable text is ignored silently, with 0 messages expected. Only the document that declares
    // entities must produce one, and it has to name the reason.
    QCOMPARE(messages.count(), errors);
    if (errors)
        QVERIFY2(messages.lastText().contains("entities"), qPrintable(messages.lastText()));
}

// The class with Q_OBJECT is defined in a source file rather than a header, so its generated moc
// code is included below, after the full class definition.
VARNIX_TEST_MAIN(TestPresets)
#include "tst_presets.moc"
