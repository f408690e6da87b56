/*
 * Checks how recorded analog samples become voltage, sensor and vehicle parameter channels. Each
 * test declares the schema, fills a run specification with constant records and settings, and
 * hands it to recalculated(), which writes a numbered file, loads it and runs one pass. Because
 * the records are constant, a single sample from the middle of a channel stands for the whole
 * series. The user settings, device profile and channel tables are global and are prepared once in
 * initTestCase().
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingWidgetType.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/AnalogSensors.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The recalculation settings plus those of the analog inputs.
class AnalogTestSchema : public RecalcTestSchema
{
public:
    // Each call gives a setting number, a key pattern, the number of instances and the widget
    // type. The counts, 8 for hpAin and 12 for ain, must agree with those analogSettings() expands
    // to, or schema and stored values would cover different instances.
    AnalogTestSchema()
    {
        add(26, QStringLiteral("hpAin_%1_name"), 8, WidgetLineEdit);
        add(27, QStringLiteral("hpAin_%1_enabled"), 8, WidgetCheckBox);
        add(28, QStringLiteral("hpAin_%1_mode"), 8, WidgetComboBox);
        add(30, QStringLiteral("hpAin_%1_vehicleParameter"), 8, WidgetComboBox);
        add(31, QStringLiteral("hpAin_%1_unitType"), 8, WidgetQuantityComboBox);
        add(32, QStringLiteral("hpAin_%1_characteristic"), 8, WidgetPointVectorEditor);
        add(33, QStringLiteral("hpAin_%1_filter"), 8, WidgetSpinBoxWithUnit);
        add(34, QStringLiteral("hpAin_%1_calibration"), 8, WidgetDoubleSpinBox);
        add(35, QStringLiteral("ain_%1_enabled"), 12, WidgetCheckBox);
        add(36, QStringLiteral("ain_%1_name"), 12, WidgetLineEdit);
        add(37, QStringLiteral("ain_%1_vehicleParameter"), 12, WidgetComboBox);
        add(38, QStringLiteral("ain_%1_unitType"), 12, WidgetQuantityComboBox);
        add(39, QStringLiteral("ain_%1_characteristic"), 12, WidgetPointVectorEditor);
        add(40, QStringLiteral("ain_%1_filter"), 12, WidgetSpinBoxWithUnit);
        add(41, QStringLiteral("ain_%1_calibration"), 12, WidgetDoubleSpinBox);
        add(42, QStringLiteral("ain_%1_ratiometric"), 12, WidgetCheckBox);
    }
};

// Value k is base + 100 k, so the six inputs differ and a mix-up of their order shows. With base
// 2500 they run from 2500 to 3000.
ainFrame_t analogRecord(quint16 base)
{
    ainFrame_t r;
    for (int k = 0; k < 6; ++k)
        r.data[k] = quint16(base + 100 * k);
    return r;
}

// The middle sample, clear of the filters' edges.
double analogMiddle(const VectorChannel* channel)
{
    // NaN makes a check of the form abs(x - y) < eps false, so an absent or empty channel fails
    // its test without a null access.
    if (!channel || channel->getRawValues().isEmpty())
        return std::nan("");
    const QList<double>& v = channel->getRawValues();
    return v.at(v.size() / 2);
}

// 20 units per volt between 0 V and 5 V: 2.7 V reads as 54.
const QList<QPointF> analogLinearCharacteristic = {{0.0, 0.0}, {5.0, 100.0}};

// Every instance of the analog settings, as the controller stores them, with
// the given values in place of the defaults.
QList<QPair<QByteArray, QVariant>> analogSettings(const QMap<QByteArray, QVariant>& values)
{
    // The characteristics are not in these two lists; their default is a list of points, and they
    // are expanded on their own further down.
    const QList<QPair<QByteArray, QVariant>> general = {
        {"ain_%1_enabled", 1},    {"ain_%1_name", QString()},  {"ain_%1_vehicleParameter", 0}, {"ain_%1_unitType", 0},
        {"ain_%1_filter", 100.0}, {"ain_%1_calibration", 0.0}, {"ain_%1_ratiometric", 0}};
    const QList<QPair<QByteArray, QVariant>> precise
        = {{"hpAin_%1_enabled", 1},          {"hpAin_%1_name", QString()}, {"hpAin_%1_mode", 0},
           {"hpAin_%1_vehicleParameter", 0}, {"hpAin_%1_unitType", 0},     {"hpAin_%1_filter", 100.0},
           {"hpAin_%1_calibration", 0.0}};
    QList<QPair<QByteArray, QVariant>> out;
    const auto expand = [&](const QList<QPair<QByteArray, QVariant>>& patterns, int count) {
        for (const auto& p : patterns) {
            for (int i = 0; i < count; ++i) {
                // The lookup uses the expanded key, for example ain_7_name for i = 7. An entry in
                // values that matches no expanded key is dropped without notice, so a misspelt
                // override leaves the default in place.
                const QByteArray key = QByteArray(p.first).replace("%1", QByteArray::number(i));
                out.append({key, values.value(key, p.second)});
            }
        }
    };
    // Unset characteristics map the voltage onto itself.
    const QVariant identity = QVariant::fromValue(QList<QPointF>{{-10.0, -10.0}, {10.0, 10.0}});
    // The identity curve reaches down to -10 V, so the negative reading in highPrecisionInputs()
    // lies within it.
    expand({{"ain_%1_characteristic", identity}}, 12);
    expand({{"hpAin_%1_characteristic", identity}}, 8);
    expand(general, 12);
    expand(precise, 8);
    return out;
}

} // namespace

class TestRecalculationAnalog : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object, so the temporary home lasts through all the tests.
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Gives null when the file cannot be written or loaded, or when the pass returns anything but
    // 0, so callers verify the pointer before using it. The counter is raised first, which names
    // the files analog1.h5, analog2.h5 and so on; data rows do not share a file.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("analog%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run || run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        // At 100 Hz a sample index is a time in hundredths of a second, which generalInputs()
        // relies on when it reads index 190.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // Twelve inputs (device code 3): "ain" holds inputs 0..5 and "ain_2" 6..11,
    // the shorter kind sets the length, a disabled input has no instance and
    // writes no vehicle parameter, calibration adds volts before the characteristic.
    void generalInputs()
    {
        AnalogTestSchema schema;
        RecalcRunSpec_t spec;
        spec.deviceCode = 3;
        spec.ain = QList<ainFrame_t>(1000, analogRecord(2500));
        spec.ain2 = QList<ainFrame_t>(998, analogRecord(1000));
        spec.settings += analogSettings({{"ain_0_calibration", 0.1},
                                         {"ain_2_characteristic", QVariant::fromValue(analogLinearCharacteristic)},
                                         {"ain_2_vehicleParameter", 2},
                                         {"ain_3_enabled", 0},
                                         {"ain_3_vehicleParameter", 3},
                                         {"ain_7_name", QStringLiteral("oil pressure")}});
        auto run = recalculated(spec);
        QVERIFY(run);

        QCOMPARE(run->getDeviceProfile().analogInputs, 12);
        struct Expected_t
        {
            int input;
            double voltage;
        };
        // ain value k is base + 100 k mV.
        for (const Expected_t& e : {Expected_t{0, 2.6}, Expected_t{1, 2.6}, Expected_t{5, 3.0}, Expected_t{6, 1.0},
                                    Expected_t{7, 1.1}, Expected_t{11, 1.5}}) {
            // Input 0 records 2500 mV and gains 0.1 V, which makes 2.6 V, the same as the 2600 mV
            // of input 1. Input 7 is value 1 of the second list: 1000 + 100 mV = 1.1 V.
            VectorChannel* voltage = run->getVectorChannel(ChannelId::ainVoltage, e.input);
            QVERIFY2(voltage, qPrintable(QString::number(e.input)));
            QVERIFY2(std::abs(analogMiddle(voltage) - e.voltage) < 1e-6, qPrintable(QString::number(e.input)));
            // Without a characteristic the sensor reads the voltage.
            QVERIFY(std::abs(analogMiddle(run->getVectorChannel(ChannelId::ain, e.input)) - e.voltage) < 1e-6);
        }
        QVERIFY(std::abs(analogMiddle(run->getVectorChannel(ChannelId::ain, 2)) - 2.7 * 20.0) < 1e-6);
        // The setting counts from 1 and the channel index from 0: ain_2_vehicleParameter = 2 fills
        // channel 1.
        QVERIFY(std::abs(analogMiddle(run->getVehicleParameterChannel(1)) - 54.0) < 1e-6);

        QVERIFY(!run->getVectorChannel(ChannelId::ainVoltage, 3));
        QVERIFY(!run->getVectorChannel(ChannelId::ain, 3));
        // Input 3 asks for parameter 3, which would be channel 2. Being disabled, it must leave
        // that channel absent.
        QVERIFY(!run->getVehicleParameterChannel(2));

        VectorChannel* named = run->getVectorChannel(ChannelId::ain, 7);
        QVERIFY(named && named->setup);
        QCOMPARE(named->setup->displayName, QStringLiteral("oil pressure"));
        // 998 records at 500 Hz last 1.996 s; the resampled series ends there.
        const QList<double>& v = named->getRawValues();
        // Index 190 is 1.9 s, shortly before the shorter kind of record ends, so a finite value
        // here shows that the series is filled nearly to its end.
        QVERIFY(!v.isEmpty() && std::isfinite(v.at(190)));
    }

    // Ratiometric: 2.5 V on a 4.9 V supply is looked up at 2.5510 V.
    void ratiometricInput()
    {
        AnalogTestSchema schema;
        RecalcRunSpec_t spec;
        spec.ain = QList<ainFrame_t>(1000, analogRecord(2500));
        spec.settings += analogSettings({{"ain_0_characteristic", QVariant::fromValue(analogLinearCharacteristic)},
                                         {"ain_0_ratiometric", 1},
                                         {"ain_1_characteristic", QVariant::fromValue(analogLinearCharacteristic)}});
        auto run = recalculated(spec);
        QVERIFY(run);
        // The supply channel is added after the first pass, and then only the analog decoding runs
        // again, this time with 4.9 V to refer to.
        QList<VectorChannel*> supply
            = run->createVectorChannels(int(ChannelId::voltage5), 1, run->getSampleCount(), run->getTimeChannel());
        QVERIFY(supply.value(0));
        supply.at(0)->getRawValuesForWrite().fill(4.9);
        QCOMPARE(Recalculation::decodeAnalogInputs(*run), 0);
        // 2.5 * 5.0 / 4.9 = 2.5510 V, and 20 units per volt make about 51.02. Input 1 has the same
        // curve without the ratiometric flag, so its 2.6 V must give 52 despite the 4.9 V supply.
        QVERIFY(std::abs(analogMiddle(run->getVectorChannel(ChannelId::ain, 0)) - 2.5 * 5.0 / 4.9 * 20.0) < 1e-6);
        QVERIFY(std::abs(analogMiddle(run->getVectorChannel(ChannelId::ain, 1)) - 2.6 * 20.0) < 1e-6);
    }

    // In each row raw is the signed count recorded for input 4 and calibration an offset in volts.
    // The characteristic flag chooses between the linear curve and the identity.
    void highPrecisionInputs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint16>("raw");
        QTest::addColumn<double>("calibration");
        QTest::addColumn<bool>("characteristic");
        QTest::addColumn<double>("expected");
        // 16000 counts come out as 0.5 V, so 32000 counts correspond to the full 1 V.
        QTest::newRow("1V range") << 3 << qint16(16000) << 0.0 << false << 0.5;
        // The 10000 counts have to give 1.875 V: the offset of 0.125 V makes 2.0 V, and 20 units
        // per volt make 40.
        QTest::newRow("5V range with characteristic") << 0 << qint16(10000) << 0.125 << true << 40.0;
        QTest::newRow("negative reading") << 5 << qint16(-12800) << 0.0 << false << -0.1;
        // The characteristic does not apply to the thermocouple.
        QTest::newRow("thermocouple") << 6 << qint16(400) << 0.0 << true << 298.15;
        // The offset is still in volts here, not in degrees: about 0.000405 V moves the result
        // from 298.15 to 308.15.
        QTest::newRow("thermocouple offset") << 6 << qint16(400) << 4.05152e-4 << false << 308.15;
        QTest::newRow("unknown range") << 9 << qint16(400) << 0.0 << false << std::nan("");
    }

    void highPrecisionInputs()
    {
        QFETCH(int, mode);
        QFETCH(qint16, raw);
        QFETCH(double, calibration);
        QFETCH(bool, characteristic);
        QFETCH(double, expected);
        AnalogTestSchema schema;
        RecalcRunSpec_t spec;
        // The braces zero the record, so only value 4 carries a reading.
        hpAinFrame_t record{};
        record.data[4] = raw;
        spec.hpAin = QList<hpAinFrame_t>(20, record);
        QMap<QByteArray, QVariant> values = {{"hpAin_4_mode", mode},
                                             {"hpAin_4_calibration", calibration},
                                             {"hpAin_4_vehicleParameter", 1},
                                             {"hpAin_6_enabled", 0}};
        // Without this entry analogSettings() supplies the identity curve.
        if (characteristic)
            values.insert("hpAin_4_characteristic", QVariant::fromValue(analogLinearCharacteristic));
        spec.settings += analogSettings(values);
        auto run = recalculated(spec);
        QVERIFY(run);
        const double value = analogMiddle(run->getVectorChannel(ChannelId::hpAin, 4));
        // NaN is never within a tolerance of anything, so the unknown range needs a branch of its
        // own.
        if (std::isnan(expected)) {
            QVERIFY(std::isnan(value));
        } else {
            QVERIFY2(std::abs(value - expected) < 1e-9, qPrintable(QString::number(value, 'g', 12)));
            QVERIFY(std::abs(analogMiddle(run->getVehicleParameterChannel(0)) - expected) < 1e-9);
        }
        // Input 0 is enabled and gets a channel although its recorded counts are zero; the
        // disabled input 6 gets none.
        QVERIFY(run->getVectorChannel(ChannelId::hpAin, 0));
        QVERIFY(!run->getVectorChannel(ChannelId::hpAin, 6));
    }

    // Runs without analog records get no analog channels.
    void noRecords()
    {
        AnalogTestSchema schema;
        auto run = recalculated(RecalcRunSpec_t{});
        QVERIFY(run);
        // Both decoders report missing records with -1, yet the pass itself returned 0, or
        // recalculated() would have given null. A run without analog data is therefore not an
        // error for the pass.
        QCOMPARE(Recalculation::decodeAnalogInputs(*run), -1);
        QCOMPARE(Recalculation::decodeHighPrecisionAnalogInputs(*run), -1);
        QVERIFY(!run->getVectorChannel(ChannelId::ain, 0));
        QVERIFY(!run->getVectorChannel(ChannelId::hpAin, 0));
    }
};

// The .moc include after this line is needed because a class with Q_OBJECT is declared in a source
// file.
VARNIX_TEST_MAIN(TestRecalculationAnalog)
#include "tst_recalc_analog.moc"
