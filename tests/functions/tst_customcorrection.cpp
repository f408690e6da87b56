/*
 * Checks that a CustomCorrectionWidget starts from its preset points, follows the channel on its x
 * axis and restores edits stored under its object name. Each test builds its channel before the
 * widget that holds its raw pointer, so the widget is destroyed first. Every test runs with its
 * own temporary home and settings instance.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "functions/CustomCorrectionWidget.h"
#include "functions/PointVectorEditorAxis.h"
#include "functions/PointVectorModel.h"
#include "lib/Units.h"

#include <QDateTime>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

using Points = QList<QPointF>;

std::unique_ptr<RunChannel> correctionChannel()
{
    auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityRotationalSpeed);
    channel->setup->key = "I_roller";
    channel->setup->displayName = "Roller speed";
    channel->setup->unitType = QuantityRotationalSpeed;
    emit channel->setup->signal_setupChanged();
    return channel;
}

} // namespace

class TestCustomCorrection : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Units::init();
    }
    void init()
    {
        // The home has to be in place before the settings instance is created; cleanup() undoes
        // the two in reverse order.
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }
    void cleanup()
    {
        MySettings::destroyInstance();
        home.reset();
    }

    void presetForALiveChannel()
    {
        auto channel = correctionChannel();
        CustomCorrectionWidget widget(nullptr, "correction_load", channel.get(), {{0, 1}, {100, 2}});
        QCOMPARE(widget.objectName(), QString("correction_load"));
        QCOMPARE(widget.getVector(), Points({{0, 1}, {100, 2}}));
        QCOMPARE(widget.xAxis->boundChannel(), channel.get());
        // Only x gets the channel. The y axis stays unbound, so its label falls back to a plain
        // "y".
        QCOMPARE(widget.yAxis->boundChannel(), nullptr);
        QCOMPARE(widget.xAxis->label(), QString("Roller speed"));
        QCOMPARE(widget.pointModel()->headerData(0, Qt::Vertical).toString(), QString("y"));
        QVERIFY(widget.hasTracker());
        QVERIFY(widget.xChannelSelectable);
    }

    void currentValueFollowsTheChannel()
    {
        auto channel = correctionChannel();
        CustomCorrectionWidget unbound(nullptr, "correction_none", nullptr, {{0, 1}, {100, 2}});
        QVERIFY(std::isnan(unbound.currentValue()));

        CustomCorrectionWidget widget(nullptr, "correction_speed", channel.get(), {{0, 1}, {100, 2}});
        channel->setValue(50, QDateTime::currentMSecsSinceEpoch());
        // 50 lies halfway between the points (0, 1) and (100, 2), so interpolation gives 1 + 0.5 *
        // (2 - 1) = 1.5.
        QCOMPARE(widget.currentValue(), 1.5);

        // A filtered channel has no valid value until its filter has settled.
        channel->setup->filter = 1.0;
        emit channel->setup->signal_setupChanged();
        qint64 t = QDateTime::currentMSecsSinceEpoch();
        channel->slot_setData(50, t);
        channel->slot_setData(50, t + 10);
        QVERIFY(std::isnan(widget.currentValue()));
        // Feeds the same reading in 10 ms steps until the filter delivers a value. The cap of 2000
        // samples turns a filter that never settles into a failed comparison instead of an endless
        // loop.
        for (int i = 0; i < 2000 && std::isnan(channel->getValue()); ++i)
            channel->slot_setData(50, t += 10);
        QCOMPARE(widget.currentValue(), 1.5);
    }

    void storedVectorWins()
    {
        auto channel = correctionChannel();
        {
            // The inner scope destroys this widget before the settings are synced and dropped, so
            // the second one, with the same name and preset, can get the edits only from what was
            // stored.
            CustomCorrectionWidget widget(nullptr, "correction_stored", channel.get(), {{0, 1}});
            widget.slot_setVector({{0, 3}, {10, 4}});
            widget.yAxis->setDecimals(5);
            QCoreApplication::processEvents();
        }
        MySettings::instance().sync();
        MySettings::destroyInstance();
        MySettings::instance();
        CustomCorrectionWidget widget(nullptr, "correction_stored", channel.get(), {{0, 1}});
        QCOMPARE(widget.getVector(), Points({{0, 3}, {10, 4}}));
        QCOMPARE(widget.yAxis->decimals(), 5);
    }
};

VARNIX_TEST_MAIN(TestCustomCorrection)
#include "tst_customcorrection.moc"
