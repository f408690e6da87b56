/*
 * Recalculates the writer's roller pull at four analysis rates, under the program's settings
 * registry and under the test schema, and compares road speed, engine speed and wheel power with
 * the values the pull was built from. The registry is installed once for all rows; a row for the
 * test schema creates its own on top for as long as it runs.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/ChannelId.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettings.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/DynoSettingsRunSchema.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// The writer's pull recalculated under the program's own dyno-settings
// registry, as the main window declares it, at the analysis rates users pick.
class TestRecalculationProductSchema : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    // A plain pointer, so cleanupTestCase() has to delete it.
    ACMTabWidget* m_tabs = nullptr;
    int m_counter = 0;

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        m_tabs = new ACMTabWidget;
        auto* registry = new DynoSettings(m_tabs);
        // The registry is filled before install() makes the run schema available to the tests.
        registry->slot_initChannelsAndSettings();
        DynoSettingsRunSchema::install();
    }

    void cleanupTestCase()
    {
        // Cleared before the widgets go, so the global schema is not left in place while they are
        // destroyed. Deleting m_tabs is harmless if setup stopped before creating it.
        AbstractDynoSettingsSchema::setGlobal(nullptr);
        delete m_tabs;
    }

    void rollerPull_data()
    {
        QTest::addColumn<bool>("productSchema");
        QTest::addColumn<int>("rate");
        // Two schemas times four rates make eight rows, named like "program schema, 100 Hz".
        for (bool product : {true, false})
            for (int rate : {100, 200, 500, 1000})
                QTest::addRow("%s schema, %d Hz", product ? "program" : "test", rate) << product << rate;
    }

    // Road speed, wheel power, engine speed and corrected power as written, at
    // the default rate too: the idle roller inputs take no part in the road speed.
    void rollerPull()
    {
        QFETCH(bool, productSchema);
        QFETCH(int, rate);
        // Declared outside the if, so that the test schema lives until the run has been
        // recalculated and checked.
        std::unique_ptr<RecalcTestSchema> testSchema;
        if (!productSchema)
            testSchema = std::make_unique<RecalcTestSchema>();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), rate);
        const QString path = m_dir.filePath(QStringLiteral("pull%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, RecalcRunWriter::rollerPull());
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QCOMPARE(boxes.count(), 0);
        for (double t : {2.0, 10.0, 14.0, 18.0}) {
            // The expected point comes from the pull's definition, not from the run, so errors in
            // decoding or filtering show up here.
            const RecalcRunWriter::PullPoint_t p = RecalcRunWriter::rollerPullAt(t);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerSpeed, t), p.roadSpeed, 2e-3);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoSpeed, t), p.roadSpeed, 2e-3);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, t), p.engineSpeed, 2e-3);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, t), p.wheelPower,
                                   2e-2);
            // The factor is the added share, not the whole multiplier: 0.02 turns 100 into 102.
            // Both sides come from the same run, which allows the tight 1e-12.
            const double c = RecalcRunWriter::rawValueAt(*run, ChannelId::ambientCorrectionFactor, t);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineCorrectedPower, t),
                                   (1.0 + c) * RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, t), 1e-12);
        }
        // Only the filters' edges are unknown.
        VectorChannel* speed = run->getVectorChannel(ChannelId::dynoSpeed, 0);
        QVERIFY(speed);
        qsizetype unknown = 0;
        for (double v : speed->getRawValues())
            unknown += std::isnan(v) ? 1 : 0;
        // The limit grows with the rate and so always means a tenth of a second: fewer than 20
        // unknown samples at 200 Hz, fewer than 100 at 1000 Hz.
        QVERIFY2(unknown < rate / 10, qPrintable(QString::number(unknown)));
    }
};

VARNIX_TEST_MAIN(TestRecalculationProductSchema)
#include "tst_recalc_product.moc"
