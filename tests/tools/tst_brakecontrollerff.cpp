/*
 * Tests the feed-forward part of the brake controller: its setup dialog, the value it computes and
 * the live previews. The value is a base value, scaled on request by a speed ratio channel and by
 * up to three multipliers, each read from a curve over an argument channel. The tests drive it by
 * ticking boxes and writing channel values, then compare computeFeedForward() or the label texts.
 * Widget states are stored under a prefix, so each test builds its controller with a prefix of its
 * own.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "functions/CustomCorrectionWidget.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "tools/BrakeControllerFF.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

using Points = QList<QPointF>;

// The key and name are filled in after construction, so the setup's change signal is emitted by
// hand to tell anything that already listens.
std::unique_ptr<RunChannel> argumentChannel(const QString& key)
{
    auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
    channel->setup->key = key;
    channel->setup->displayName = key;
    emit channel->setup->signal_setupChanged();
    return channel;
}

// Time stamp for the channel values, in milliseconds, so that they count as just measured.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

class TestBrakeControllerFF : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Owned here and handed to the controllers as plain pointers. They are freed in
    // cleanupTestCase(), after the last controller, which is local to its test.
    std::unique_ptr<RunChannel> arguments[3];
    // Belongs to the global channels, so it is not deleted here.
    RunChannel* ratio = nullptr;

    std::unique_ptr<BrakeControllerFF> make(const QString& prefix = QStringLiteral("brakeFF"))
    {
        QList<RunChannel*> channels = {arguments[0].get(), arguments[1].get(), arguments[2].get()};
        // Flat curves make each multiplier known for an argument between 0 and 100: 0.5, 2.0 and
        // 0.1. The results then do not hang on interpolation.
        const QList<Points> curves = {{{0, 0.5}, {100, 0.5}}, {{0, 2.0}, {100, 2.0}}, {{0, 0.1}, {100, 0.1}}};
        return std::make_unique<BrakeControllerFF>(nullptr, prefix, QStringLiteral("Brake FF setup"),
                                                   QStringLiteral("1"), channels, curves);
    }

private slots:
    void initTestCase()
    {
        // The C locale fixes the decimal point that texts such as "80.0 %" are compared with.
        QLocale::setDefault(QLocale::c());
        // Made before the settings instance and removed after it in cleanupTestCase(), so the
        // stored widget states have their temporary place for the instance's whole life.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        ratio = channels.getChannel(ChannelId::engineRollerSpeedRatio, 0);
        QVERIFY(ratio);
        for (int i = 0; i < 3; ++i)
            arguments[i] = argumentChannel(QStringLiteral("I_arg%1").arg(i));
    }

    void cleanupTestCase()
    {
        for (auto& a : arguments)
            a.reset();
        MySettings::destroyInstance();
        home.reset();
    }

    void layoutAndStoredKeys()
    {
        auto ff = make();
        QCOMPARE(ff->enableBox()->text(), QStringLiteral("FF"));
        QCOMPARE(ff->enableBox()->objectName(), QStringLiteral("brakeFF/enableFF"));
        QCOMPARE(ff->setupButton()->text(), QStringLiteral("Setup FF 1"));
        QCOMPARE(ff->setupButton()->toolTip(), QStringLiteral("Brake FF setup"));
        QCOMPARE(ff->setupDialog()->windowTitle(), QStringLiteral("Brake FF setup"));
        QCOMPARE(ff->setupDialog()->minimumWidth(), 450);
        QCOMPARE(ff->baseValueEditor()->objectName(), QStringLiteral("brakeFF/baseValue"));
        // Nothing is stored under this prefix yet, so this is the default.
        QCOMPARE(ff->baseValueEditor()->getValueSI(), 1.0);
        QCOMPARE(ff->speedRatioBox()->objectName(), QStringLiteral("brakeFF/multiplyBySpeedRatio"));
        // Object names count from 0 and the visible texts from 1: box 0 is named enableMultiplier0
        // and reads "Enable multiplier 1".
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ff->multiplierBox(i)->objectName(), QStringLiteral("brakeFF/enableMultiplier%1").arg(i));
            QCOMPARE(ff->multiplierBox(i)->text(), QStringLiteral("Enable multiplier %1").arg(i + 1));
            QCOMPARE(ff->multiplierEditor(i)->objectName(), QStringLiteral("brakeFF/multiplier%1").arg(i));
        }

        // Stored under the prefix and restored by the next widget of that prefix.
        ff->enableBox()->setChecked(true);
        ff->baseValueEditor()->slot_setValueSI(0.4);
        ff->multiplierBox(1)->setChecked(true);
        // The first controller goes before the second is built, so the states checked next can
        // only have come from the store.
        ff.reset();
        ff = make();
        QVERIFY(ff->enableBox()->isChecked());
        QCOMPARE(ff->baseValueEditor()->getValueSI(), 0.4);
        QVERIFY(ff->multiplierBox(1)->isChecked());
        // The dialog is not open, so isVisible() would be false for both editors. isVisibleTo()
        // asks whether an editor would show if the dialog did, which is what the multiplier's box
        // decides.
        QVERIFY(ff->multiplierEditor(1)->isVisibleTo(ff->setupDialog()));
        QVERIFY(!ff->multiplierEditor(0)->isVisibleTo(ff->setupDialog()));
        // The highlight follows the box.
        QCOMPARE(ff->setupButton()->palette().color(QPalette::Button), AppColors::amberAccent);
        ff->enableBox()->setChecked(false);
        QVERIFY(ff->setupButton()->palette().color(QPalette::Button) != AppColors::amberAccent);
        ff->multiplierBox(1)->setChecked(false);
        QVERIFY(!ff->multiplierEditor(1)->isVisibleTo(ff->setupDialog()));
        // Unticks the box as well as hiding both controls, so a hidden feed-forward cannot go on
        // acting.
        ff->disableAndHide();
        QVERIFY(!ff->enableBox()->isChecked());
        QVERIFY(!ff->enableBox()->isVisibleTo(ff.get()));
        QVERIFY(!ff->setupButton()->isVisibleTo(ff.get()));
    }

    void feedForwardValue()
    {
        auto ff = make(QStringLiteral("valueFF"));
        ff->baseValueEditor()->slot_setValueSI(0.8);
        ff->enableBox()->setChecked(true);
        QCOMPARE(ff->computeFeedForward(false), 0.8);
        ff->disable();
        QCOMPARE(ff->computeFeedForward(false), 0.0);
        // The argument true asks for the preview value, which ignores the enable box: 0.8 here,
        // while the controller gets 0.0.
        QCOMPARE(ff->computeFeedForward(true), 0.8);
        ff->enableBox()->setChecked(true);

        // The speed ratio scales it; a stale one gives the controller nothing, the preview NaN.
        ff->speedRatioBox()->setChecked(true);
        ratio->setValue(1.5, now());
        // 0.8 * 1.5 = 1.2, compared with a tolerance because the product is not exact in binary.
        QVERIFY(std::abs(ff->computeFeedForward(false) - 1.2) < 1e-12);
        // NaN stands for a channel without a value. The controller must get a number it can add,
        // so it receives 0.0, and the preview passes the NaN on to make the gap visible.
        ratio->setValue(std::nan(""), now());
        QVERIFY(std::isnan(ff->computeFeedForward(true)));
        QCOMPARE(ff->computeFeedForward(false), 0.0);
        ff->speedRatioBox()->setChecked(false);

        // Checked multipliers with a value scale it; unchecked ones and ones without a value do not.
        arguments[0]->setValue(50, now());
        arguments[1]->setValue(50, now());
        ff->multiplierBox(0)->setChecked(true);
        // The first curve gives 0.5 at 50, so 0.8 * 0.5 = 0.4.
        QVERIFY(std::abs(ff->computeFeedForward(false) - 0.4) < 1e-12);
        ff->multiplierBox(1)->setChecked(true);
        // The second curve adds a factor of 2.0, so 0.4 * 2.0 = 0.8.
        QVERIFY(std::abs(ff->computeFeedForward(false) - 0.8) < 1e-12);
        // A multiplier without a value drops out and leaves the others in place, back to 0.4. A
        // missing speed ratio differs: it takes the whole value to 0.0.
        arguments[1]->setValue(std::nan(""), now());
        QVERIFY(std::abs(ff->computeFeedForward(false) - 0.4) < 1e-12);
        ff->multiplierBox(0)->setChecked(false);
        QVERIFY(std::abs(ff->computeFeedForward(false) - 0.8) < 1e-12);
        ff->multiplierBox(1)->setChecked(false);
        ff->enableBox()->setChecked(false);
    }

    void previewsOnlyWhileOpen()
    {
        auto ff = make(QStringLiteral("previewFF"));
        ff->baseValueEditor()->slot_setValueSI(0.8);
        // Called by hand while the dialog is closed; the label has to stay empty.
        ff->slot_updatePreviews();
        QCOMPARE(ff->previewLabel()->text(), QString());
        ff->setupDialog()->show();
        // The test does not call the update slot from here on, so the open dialog must refresh
        // itself within the two seconds. The enable box was never ticked, and the preview shows
        // 0.8 as 80.0 % all the same.
        QTRY_COMPARE_WITH_TIMEOUT(ff->previewLabel()->text(), QStringLiteral("80.0 %"), 2000);
        ratio->setValue(2.0, now());
        // The ratio's own label follows the channel although its box is still off; only the total
        // waits for the box.
        QTRY_COMPARE_WITH_TIMEOUT(ff->speedRatioLabel()->text(), QStringLiteral("2.0"), 2000);
        arguments[2]->setValue(10, now());
        // The third curve gives 0.1 at 10. Its box stays off, so the total below is 0.8 * 2.0 =
        // 160.0 % without this factor.
        QTRY_COMPARE_WITH_TIMEOUT(ff->multiplierLabel(2)->text(), QStringLiteral("10.0 %"), 2000);
        ff->speedRatioBox()->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(ff->previewLabel()->text(), QStringLiteral("160.0 %"), 2000);
        ratio->setValue(std::nan(""), now());
        QTRY_COMPARE_WITH_TIMEOUT(ff->previewLabel()->text(), QStringLiteral("nan %"), 2000);
        ff->speedRatioBox()->setChecked(false);
        QTRY_COMPARE_WITH_TIMEOUT(ff->previewLabel()->text(), QStringLiteral("80.0 %"), 2000);

        // Closed: the labels stand still.
        ff->setupDialog()->hide();
        ff->baseValueEditor()->slot_setValueSI(0.5);
        ff->slot_updatePreviews();
        // The base value is already 0.5, but the label keeps its old text until the dialog opens
        // again and shows 50.0 %.
        QCOMPARE(ff->previewLabel()->text(), QStringLiteral("80.0 %"));
        ff->setupDialog()->show();
        QTRY_COMPARE_WITH_TIMEOUT(ff->previewLabel()->text(), QStringLiteral("50.0 %"), 2000);
    }
};

VARNIX_TEST_MAIN(TestBrakeControllerFF)
#include "tst_brakecontrollerff.moc"
