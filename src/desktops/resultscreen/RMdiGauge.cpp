/*
 * Draws one channel on a dial assembled from gauge items and keeps the items in step with the
 * channel's setup. Two paths feed it. slot_updateGaugeSetup works out the range, step, zones and
 * labels and hands them to the items; it runs after changes to the channel, its setup or the
 * dialog. updateDisplay handles new values: it tracks the extremes, calls that slot when they
 * widen, then moves the needle and sets the state colours. Tracked values stay in SI units and are
 * converted just before they reach an item.
 */
#include "desktops/resultscreen/RMdiGauge.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/NumericTools.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/PrecisionAxisTicker.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/gauge/QcColorBand.h"
#include "widgets/gauge/QcDegreesItem.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "widgets/gauge/QcLabelItem.h"
#include "widgets/gauge/QcNeedleItem.h"
#include "widgets/gauge/QcValuesItem.h"

#include <QCheckBox>
#include <QDialog>
#include <QDomElement>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <qcustomplot.h>

namespace {

// The range, the zone limits and the indicator needles all go through this, so they share the unit
// of the tick labels. Without a unit the SI value is used as it is.
double gaugeToDisplay(const ChannelSetup* setup, double si)
{
    return setup && setup->unit ? setup->unit->fromSI(si) : si;
}

// Hides an indicator needle that is switched off while its item stays on the dial.
QColor gaugeTransparent()
{
    return QColor(0, 0, 0, 0);
}

} // namespace

RMdiGauge::RMdiGauge(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(150, 150);
    enableStandardContextMenu(MenuSelectChannel | MenuConfigureChannel | MenuConfigureWidget | MenuResetAutorange
                              | MenuResetIndicators);

    gauge = new QcGaugeWidget(this);
    // Mouse events pass through the dial to this widget, which owns the context menu.
    gauge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gauge);
    majorTicksItem = gauge->addDegrees(96);
    minorTicksItem = gauge->addDegrees(98);
    minorTicksItem->setSubDegree(true);
    bandItem = gauge->addColorBand(94);
    valuesItem = gauge->addValues(60);
    unitItem = gauge->addLabel(80);
    titleItem = gauge->addLabel(92);
    titleItem->setSizeFactor(0.1f);
    valueItem = gauge->addLabel(65);
    valueItem->setText(QStringLiteral("0"));
    valueNeedleItem = gauge->addNeedle(95);
    valueNeedleItem->setColor(AppColors::windowTextColor);
    maxNeedleItem = gauge->addNeedle(95);
    minNeedleItem = gauge->addNeedle(95);
    // Ticks, band, labels and needles must share one sweep, or a needle would point beside its
    // tick. The loop reaches only items that exist by now; one added later has to set its own
    // range.
    for (QcItem* item : gauge->items())
        item->setDegreeRange(MinDegree, MaxDegree);
    gauge->setFrameColor(AppColors::windowTextColor);
    gauge->setFrameWidth(1);

    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(dialog);
    tickBox = new QSpinBox(dialog);
    tickBox->setObjectName(QStringLiteral("tickCount"));
    tickBox->setRange(1, 100);
    tickBox->setValue(5);
    form->addRow(tr("Tick count hint"), tickBox);
    alarmLowButton = addColorRow(tr("Alarm low color"), QStringLiteral("colorAlarmLow"), AppColors::alarmLowColor);
    warningLowButton
        = addColorRow(tr("Warning low color"), QStringLiteral("colorWarningLow"), AppColors::warningLowColor);
    okButton = addColorRow(tr("OK color"), QStringLiteral("colorOK"), AppColors::greenBackground);
    warningHighButton
        = addColorRow(tr("Warning high color"), QStringLiteral("colorWarningHigh"), AppColors::warningHighColor);
    alarmHighButton = addColorRow(tr("Alarm high color"), QStringLiteral("colorAlarmHigh"), AppColors::alarmHighColor);
    maxBox = new QCheckBox(dialog);
    maxBox->setObjectName(QStringLiteral("maxIndicator"));
    form->addRow(tr("Max indicator"), maxBox);
    minBox = new QCheckBox(dialog);
    minBox->setObjectName(QStringLiteral("minIndicator"));
    form->addRow(tr("Min indicator"), minBox);
    // Connected after the initial values are set, so building the dialog does not trigger the slot
    // through these boxes.
    connect(tickBox, &QSpinBox::valueChanged, this, &RMdiGauge::slot_updateGaugeSetup);
    connect(maxBox, &QCheckBox::toggled, this, &RMdiGauge::slot_updateGaugeSetup);
    connect(minBox, &QCheckBox::toggled, this, &RMdiGauge::slot_updateGaugeSetup);
    setGaugeColors(AppColors::windowColor);
}

// The key becomes the button's object name, and loadSetup and saveSetup use that name as the
// attribute. Changing a key therefore loses the colour in setups already saved.
ColorButton* RMdiGauge::addColorRow(const QString& label, const QString& key, const QColor& initial)
{
    auto* button = new ColorButton(dialog);
    button->setObjectName(key);
    button->setColor(initial);
    static_cast<QFormLayout*>(dialog->layout())->addRow(label, button);
    connect(button, &ColorButton::signal_colorChanged, this, &RMdiGauge::slot_updateGaugeSetup);
    return button;
}

QList<ColorButton*> RMdiGauge::colorButtons() const
{
    return {alarmLowButton, warningLowButton, okButton, warningHighButton, alarmHighButton};
}

void RMdiGauge::loadSetup(const QDomElement& setup)
{
    AbstractRMdiWidget::loadSetup(setup);
    // The spin box clamps to its range of 1 to 100, so a 0 becomes 1 and the division by the tick
    // count stays valid.
    tickBox->setValue(readIntKey(setup, QStringLiteral("tickCount"), 0));
    for (ColorButton* button : {alarmLowButton, alarmHighButton, okButton, warningLowButton, warningHighButton}) {
        QColor color = button->color();
        readColorKey(setup, button->objectName(), color);
        button->setColor(color);
    }
    maxBox->setChecked(readIntKey(setup, QStringLiteral("maxIndicator"), 0) != 0);
    minBox->setChecked(readIntKey(setup, QStringLiteral("minIndicator"), 0) != 0);
    // The setters above signal only when something changes, so this call makes sure the dial is
    // computed even if nothing did.
    slot_updateGaugeSetup();
}

void RMdiGauge::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("tickCount"), tickBox->value());
    // name() writes the colour as #RRGGBB, without its alpha.
    for (ColorButton* button : {alarmLowButton, alarmHighButton, okButton, warningLowButton, warningHighButton})
        setup.setAttribute(button->objectName(), button->color().name());
    setup.setAttribute(QStringLiteral("maxIndicator"), maxBox->isChecked() ? 1 : 0);
    setup.setAttribute(QStringLiteral("minIndicator"), minBox->isChecked() ? 1 : 0);
    AbstractRMdiWidget::saveSetup(setup);
}

void RMdiGauge::setChannel(RunChannel* channel)
{
    // Extremes of the previous channel must not stretch the new one's scale. A NaN shownValue also
    // makes the next value count as changed, even if it equals the last one shown.
    shownValue = dataMin = dataMax = minIndicatorValue = maxIndicatorValue = noValue;
    AbstractRMdiWidget::setChannel(channel);
    slot_updateGaugeSetup();
}

// Edits act at once through the connected signals, so the dialog's result is not examined and
// closing it keeps them.
void RMdiGauge::configureWidget()
{
    dialog->exec();
    update();
    slot_updateGaugeSetup();
    emit signal_requestSetupSave();
}

void RMdiGauge::resetAutorange()
{
    // Only the tracked range is cleared; the drawn scale stays until slot_updateGaugeSetup runs
    // again.
    dataMin = dataMax = noValue;
}

void RMdiGauge::resetMaxIndicator()
{
    maxIndicatorValue = noValue;
    slot_updateGaugeSetup();
}

void RMdiGauge::resetMinIndicator()
{
    minIndicatorValue = noValue;
    slot_updateGaugeSetup();
}

void RMdiGauge::setGaugeColors(const QColor& background)
{
    gauge->setBackgroundColor(background);
    const QColor text = AppColors::textColorFor(background);
    for (QcItem* item :
         std::initializer_list<QcItem*>{majorTicksItem, minorTicksItem, valuesItem, unitItem, titleItem, valueItem})
        item->setColor(text);
}

void RMdiGauge::slot_channelSetupChanged()
{
    if (RunChannel* channel = getChannel()) {
        const ChannelSetup* setup = channel->setup;
        unitItem->setText(setup && setup->unit ? setup->unit->name : QString());
        // The current value joins the extremes before the slot below reads them for the axis
        // range.
        updateMinMax(dataMin, dataMax, channel->getValue());
    }
    slot_updateGaugeSetup();
    AbstractRMdiWidget::slot_channelSetupChanged();
}

// Needs lo <= hi for qBound. For a range of 0 to 100 with alarm low off, warning low 20, warning
// high 95 and alarm high 90, the result is 0, 20, 90 and 90: the high warning is cut to the alarm
// limit and its zone has no width.
RMdiGauge::Zones_t RMdiGauge::zonesFor(float lo, float hi, double alarmLow, double warningLow, double warningHigh,
                                       double alarmHigh)
{
    auto bound = [lo, hi](double limit, float off) {
        // A limit that is off, infinite or NaN, falls on its own end of the range, which leaves
        // its zone empty.
        const float v = std::isfinite(limit) ? float(limit) : off;
        return qBound(lo, v, hi);
    };
    Zones_t z;
    z.alarmHigh = bound(alarmHigh, hi);
    z.warningHigh = bound(warningHigh, hi);
    z.alarmLow = bound(alarmLow, lo);
    z.warningLow = bound(warningLow, lo);
    z.alarmLow = std::min(z.alarmLow, z.alarmHigh);
    z.warningHigh = std::min(z.warningHigh, z.alarmHigh);
    z.warningLow = std::min(std::max(z.warningLow, z.alarmLow), z.warningHigh);
    return z;
}

void RMdiGauge::slot_updateGaugeSetup()
{
    const RunChannel* channel = getChannel();
    if (!channel || !channel->setup)
        return;
    const ChannelSetup* setup = channel->setup;
    const QCPRange range = setup->getAxisRange(gaugeToDisplay(setup, dataMin), gaugeToDisplay(setup, dataMax));
    float lo = float(range.lower);
    float hi = float(range.upper);
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0.0f;
        hi = 1.0f;
    }
    // An empty or backward range would give no usable step. With lo = hi = 50 the top becomes 50 +
    // 5 + 1 = 56; fabs keeps it above lo for negative values too.
    if (hi <= lo)
        hi = lo + 0.1f * std::fabs(lo) + 1.0f;
    const float step = float(niceNumber((hi - lo) / float(tickBox->value())));
    if (step > 0.0f && std::isfinite(step))
        snapRangeToStep(lo, hi, step);

    // Taken after the snapping, so the band is clamped to the same lo and hi that the ticks and
    // needles receive.
    const Zones_t z = zonesFor(lo, hi, gaugeToDisplay(setup, setup->alarmLow), gaugeToDisplay(setup, setup->warningLow),
                               gaugeToDisplay(setup, setup->warningHigh), gaugeToDisplay(setup, setup->alarmHigh));

    majorTicksItem->setValueRange(lo, hi);
    majorTicksItem->setStep(step);
    minorTicksItem->setValueRange(lo, hi);
    // Five minor steps to each major one: a step of 20 gives minor ticks every 4.
    minorTicksItem->setStep(step / 5.0f);
    valuesItem->setValueRange(lo, hi);
    valuesItem->setStep(step);
    // The setup's decimals, or as many as the step needs to name each label.
    valuesItem->setDecimals(
        PrecisionAxisTicker::labelDecimals(QcDegreesItem::tickValues(lo, hi, step), step, setup->decimals));
    valueNeedleItem->setValueRange(lo, hi);

    if (maxBox->isChecked()) {
        maxNeedleItem->setValueRange(lo, hi);
        maxNeedleItem->setCurrentValue(float(gaugeToDisplay(setup, maxIndicatorValue)));
        maxNeedleItem->setColor(AppColors::redAccent);
    } else {
        maxNeedleItem->setColor(gaugeTransparent());
    }
    if (minBox->isChecked()) {
        minNeedleItem->setValueRange(lo, hi);
        minNeedleItem->setCurrentValue(float(gaugeToDisplay(setup, minIndicatorValue)));
        minNeedleItem->setColor(AppColors::blueAccent);
    } else {
        minNeedleItem->setColor(gaugeTransparent());
    }

    bandItem->setValueRange(lo, hi);
    // Each entry pairs a colour with the upper end of its zone, and the next zone starts there.
    // The last one ends at hi, so the band fills the scale.
    bandItem->setColors({{alarmLowButton->color(), z.alarmLow},
                         {warningLowButton->color(), z.warningLow},
                         {okButton->color(), z.warningHigh},
                         {warningHighButton->color(), z.alarmHigh},
                         {alarmHighButton->color(), hi}});

    // This also removes a state wash; updateDisplay puts it back on its next pass while the
    // channel still warns or alarms.
    setGaugeColors(AppColors::windowColor);
    unitItem->setText(setup->unit ? setup->unit->name : QString());
    titleItem->setText(setup->getDisplayName());
    gauge->update();
}

void RMdiGauge::updateDisplay(qint64 nowMs)
{
    // After an update at 1000 ms, a call at 1049 returns here and one at 1050 goes through.
    if (nowMs - lastDisplayUpdateMs < UpdateIntervalMs)
        return;
    lastDisplayUpdateMs = nowMs;
    const RunChannel* channel = getChannel();
    if (!channel)
        return;
    const double v = channel->getValue();
    // NaN counts as changed each time, since it never compares equal to a stored value.
    const bool unchanged = !std::isnan(v) && v == shownValue;
    if (!unchanged) {
        shownValue = v;
        bool widened = false;
        if (channel->setup && (channel->setup->autorangeMin || channel->setup->autorangeMax))
            widened = updateMinMax(dataMin, dataMax, v) || widened;
        // Both extremes are tracked as soon as either box is checked. The call stands left of the
        // || so that it runs even when widened is already true.
        if (maxBox->isChecked() || minBox->isChecked())
            widened = updateMinMax(minIndicatorValue, maxIndicatorValue, v) || widened;
        // The new range has to reach the needle's item before the value that may lie beyond the
        // old one.
        if (widened)
            slot_updateGaugeSetup();
        valueNeedleItem->setCurrentValue(float(channel->getDisplayValue()));
        valueItem->setText(channel->getValueText());
    }
    // The state can change while the value stands still, so the background is compared to decide
    // whether a repaint is needed.
    const QColor backgroundBefore = gauge->backgroundColor();
    if (!channelWarnsOrAlarms()) {
        gauge->setFrameColor(AppColors::windowTextColor);
        gauge->setFrameWidth(1);
        setGaugeColors(AppColors::windowColor);
    } else {
        const QColor state = channel->getStateColor();
        gauge->setFrameColor(state);
        gauge->setFrameWidth(6);
        QColor wash = state;
        wash.setAlphaF(0.2);
        setGaugeColors(wash);
    }
    if (!unchanged || gauge->backgroundColor() != backgroundBefore)
        gauge->update();
}

void RMdiGauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::windowColor);
}
