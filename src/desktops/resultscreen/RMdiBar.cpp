/*
 * Shows a channel's value as a vertical bar with a scale, a column of limit zones and an upright
 * title. updateDisplay stores the value and its extremes; paintEvent converts them to the display
 * unit, builds the scale from the setup's axis range and the tick count, and finds the row of a
 * value with barLevelOf. The settings have no fields of their own: the controls in the
 * configuration dialog hold them for loading, saving and painting.
 */
#include "desktops/resultscreen/RMdiBar.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/NumericTools.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/PrecisionAxisTicker.h"
#include "widgets/buttons/ColorButton.h"

#include <QCheckBox>
#include <QDialog>
#include <QDomElement>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

#include <cmath>
#include <qcustomplot.h>

namespace {

double barToDisplay(const ChannelSetup* setup, double si)
{
    return setup && setup->unit ? setup->unit->fromSI(si) : si;
}

// The row of a display value on the scale; the fraction is held a little
// beyond [0, 1] so a value far outside cannot overflow, the scale cuts it anyway.
int barLevelOf(double value, const RMdiBar::Scale_t& scale, int T, int A)
{
    // With T = 34, A = 152 and a scale from 0 to 10, the value 2.5 gives row 34 + 114 = 148, and
    // 1000 is held at 1.1 and gives row 19. The lower end gives T + A, one row below the bar's
    // area.
    double fraction = (value - scale.lo) / scale.span;
    if (std::isnan(fraction))
        fraction = 0.0;
    fraction = qBound(-0.1, fraction, 1.1);
    return T + int(A * (1.0 - fraction));
}

} // namespace

RMdiBar::RMdiBar(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(60, 100);
    unitText.setTextFormat(Qt::PlainText);
    unitText.setPerformanceHint(QStaticText::AggressiveCaching);
    enableStandardContextMenu(MenuSelectChannel | MenuConfigureChannel | MenuConfigureWidget | MenuResetAutorange);

    // Built here and not on opening, because loading and painting need the controls before the
    // dialog is ever shown.
    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(dialog);
    tickBox = new QSpinBox(dialog);
    tickBox->setObjectName(QStringLiteral("tickCount"));
    tickBox->setRange(1, 100);
    tickBox->setValue(5);
    form->addRow(tr("Tick count hint"), tickBox);
    autoColorBox = new QCheckBox(dialog);
    autoColorBox->setObjectName(QStringLiteral("autoBarColor"));
    form->addRow(tr("Automatic bar color"), autoColorBox);
    barButton = addColorRow(tr("Bar color"), QStringLiteral("barColor"), QColor(190, 190, 190));
    alarmLowButton = addColorRow(tr("Alarm low color"), QStringLiteral("colorAlarmLow"), AppColors::alarmLowColor);
    warningLowButton
        = addColorRow(tr("Warning low color"), QStringLiteral("colorWarningLow"), AppColors::warningLowColor);
    okButton = addColorRow(tr("OK color"), QStringLiteral("colorOK"), AppColors::windowColor);
    warningHighButton
        = addColorRow(tr("Warning high color"), QStringLiteral("colorWarningHigh"), AppColors::warningHighColor);
    alarmHighButton = addColorRow(tr("Alarm high color"), QStringLiteral("colorAlarmHigh"), AppColors::alarmHighColor);
    connect(tickBox, &QSpinBox::valueChanged, this, qOverload<>(&QWidget::update));
    connect(autoColorBox, &QCheckBox::toggled, this, qOverload<>(&QWidget::update));
}

ColorButton* RMdiBar::addColorRow(const QString& label, const QString& key, const QColor& initial)
{
    auto* button = new ColorButton(dialog);
    // The object name is also the attribute name in the desktop file, so renaming a button loses
    // its stored colour.
    button->setObjectName(key);
    button->setColor(initial);
    static_cast<QFormLayout*>(dialog->layout())->addRow(label, button);
    connect(button, &ColorButton::signal_colorChanged, this, qOverload<>(&QWidget::update));
    return button;
}

QList<ColorButton*> RMdiBar::colorButtons() const
{
    return {barButton, alarmLowButton, alarmHighButton, okButton, warningLowButton, warningHighButton};
}

int RMdiBar::tickCountHint() const
{
    return tickBox->value();
}

bool RMdiBar::autoBarColor() const
{
    return autoColorBox->isChecked();
}

void RMdiBar::loadSetup(const QDomElement& setup)
{
    // A missing count reads 0, which the spin box raises to its minimum of 1; the constructor's 5
    // is not kept.
    tickBox->setValue(readIntKey(setup, QStringLiteral("tickCount"), 0));
    autoColorBox->setChecked(readIntKey(setup, QStringLiteral("autoBarColor"), 0) != 0);
    for (ColorButton* button : colorButtons()) {
        QColor color = button->color();
        readColorKey(setup, button->objectName(), color);
        button->setColor(color);
    }
    AbstractRMdiWidget::loadSetup(setup);
}

void RMdiBar::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("tickCount"), tickBox->value());
    setup.setAttribute(QStringLiteral("autoBarColor"), autoColorBox->isChecked() ? 1 : 0);
    for (ColorButton* button : colorButtons())
        setup.setAttribute(button->objectName(), button->color().name());
    AbstractRMdiWidget::saveSetup(setup);
}

void RMdiBar::setChannel(RunChannel* channel)
{
    // NaN stands for no value yet: no bar is drawn, and the next finite value becomes both
    // extremes. The old channel's extremes must not widen the new channel's scale.
    shownValue = dataMax = dataMin = std::numeric_limits<double>::quiet_NaN();
    AbstractRMdiWidget::setChannel(channel);
}

void RMdiBar::configureWidget()
{
    dialog->exec();
    update();
    emit signal_requestSetupSave();
}

void RMdiBar::resetAutorange()
{
    dataMax = dataMin = std::numeric_limits<double>::quiet_NaN();
}

void RMdiBar::adaptColorsToTheme()
{
    for (ColorButton* button : colorButtons())
        button->setColor(AppColors::adaptBackground(button->color()));
}

void RMdiBar::updateDisplay(qint64 /*nowMs*/)
{
    const RunChannel* channel = getChannel();
    if (!channel)
        return;
    const double v = channel->getValue();
    const bool alarm = channel->alarmState().alarmRaised;
    // NaN equals nothing, itself included, so the test for an unchanged value would not catch it.
    // It removes the bar and leaves the extremes alone.
    if (std::isnan(v)) {
        shownValue = v;
        lastAlarmState = alarm;
        update();
        return;
    }
    if (v == shownValue) {
        if (alarm == lastAlarmState)
            return;
        lastAlarmState = alarm;
        update();
        return;
    }
    shownValue = v;
    // An infinite value is shown but kept out of the extremes, where it would spoil the axis
    // range. The values 3, 7 and 5 leave 3 and 7.
    if (std::isfinite(v)) {
        if (v > dataMax || std::isnan(dataMax))
            dataMax = v;
        if (v < dataMin || std::isnan(dataMin))
            dataMin = v;
    }
    lastAlarmState = alarm;
    update();
}

RMdiBar::Scale_t RMdiBar::scaleFor(double loIn, double hiIn, int tickCountHint)
{
    Scale_t s;
    if (!std::isfinite(loIn) || !std::isfinite(hiIn)) {
        loIn = 0.0;
        hiIn = 1.0;
    }
    float lo = float(loIn);
    float hi = float(hiIn);
    // Tested after narrowing to float, which can make two close limits equal. An empty range at 50
    // becomes 50 to 56, and one at 0 becomes 0 to 1.
    if (hi <= lo)
        hi = lo + 0.1f * std::fabs(lo) + 1.0f;
    const float step = float(niceNumber((hi - lo) / float(qMax(1, tickCountHint))));
    if (step > 0.0f && std::isfinite(step))
        snapRangeToStep(lo, hi, step);
    s.lo = lo;
    s.hi = hi;
    s.step = step;
    s.span = hi - lo;
    // Rounded, because a float quotient such as 4.9999 would otherwise lose an interval. Without a
    // usable step the count is 0, and paintEvent draws no ticks.
    s.intervals = step > 0.0f ? int(std::lround(s.span / step)) : 0;
    return s;
}

QStringList RMdiBar::scaleLabels(const Scale_t& scale, int decimals)
{
    if (scale.intervals <= 0)
        return {};
    QList<double> values;
    // From the top down, in the order in which paintEvent draws the ticks: 0 to 10 with 5
    // intervals gives 10, 8, 6, 4, 2, 0.
    for (int i = 0; i <= scale.intervals; ++i)
        values.append((1.0 - double(i) / scale.intervals) * scale.span + scale.lo);
    // The setup's decimals, or as many as the step needs to name each value.
    const int shown = PrecisionAxisTicker::labelDecimals(values, scale.step, decimals);
    QStringList labels;
    for (double value : values)
        labels.append(formatNumber(value, shown));
    return labels;
}

RMdiBar::Scale_t RMdiBar::currentScale() const
{
    const ChannelSetup* setup = channelSetup();
    if (!setup)
        return scaleFor(0.0, 1.0, tickBox->value());
    // The extremes are converted first, so that the step is chosen in the display unit and the
    // labels need no further conversion.
    const QCPRange range = setup->getAxisRange(barToDisplay(setup, dataMin), barToDisplay(setup, dataMax));
    return scaleFor(range.lower, range.upper, tickBox->value());
}

void RMdiBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // For a font height of 16 in a widget of 100 by 200, S = 22, R = 93, T = 34, B = 185 and A =
    // 152; A counts both end rows.
    const int H = QFontMetrics(font()).height();
    const int S = H + 6;
    const int R = w - 7;
    const int T = int(1.5 * H + 10);
    const int B = h - 15;
    const int A = B - T + 1;

    const RunChannel* channel = getChannel();
    const ChannelSetup* setup = channelSetup();
    if (setup) {
        const QString unit = setup->unit ? setup->unit->name : QString();
        if (unit != unitText.text())
            unitText.setText(unit);
    }
    const Scale_t scale = currentScale();

    painter.fillRect(rect(), AppColors::windowColor);
    if (!std::isnan(shownValue)) {
        const double d = setup ? barToDisplay(setup, shownValue) : 0.0;
        // The bar grows from zero when the scale reaches below it. From -10 to 10 with A = 152 and
        // B = 185 the zero row is 185 - 76 = 109, and the value 5 fills rows 72 to 109. On a scale
        // wholly below zero the bar hangs from the top.
        const int base = scale.lo < 0.0f ? B - int(A * (0.0 - scale.lo) / scale.span) : B;
        const int valueLine = barLevelOf(d, scale, T, A);
        // Both rows belong to the bar, whichever lies higher.
        const QRect bar = QRect(QPoint(S, qMin(valueLine, base)), QPoint(R, qMax(valueLine, base)))
                              .intersected(QRect(QPoint(S, T), QPoint(R, B)));
        QColor color = barButton->color();
        if (channel && autoColorBox->isChecked()) {
            const RunChannel::AlarmState_t state = channel->alarmState();
            if (state.alarmRaised && state.highViolated)
                color = alarmHighButton->color();
            else if (state.alarmRaised && state.lowViolated)
                color = alarmLowButton->color();
            else if (state.warningHigh)
                color = warningHighButton->color();
            else if (state.warningLow)
                color = warningLowButton->color();
        }
        painter.fillRect(bar, color);
    }

    if (setup) {
        painter.fillRect(QRect(0, 0, S, h), okButton->color());
        auto zoneAbove = [&](double limit, const QColor& color) {
            if (!std::isfinite(limit))
                return;
            const int level = barLevelOf(barToDisplay(setup, limit), scale, T, A);
            if (level > 0)
                painter.fillRect(QRect(0, 0, S, level), color);
        };
        auto zoneBelow = [&](double limit, const QColor& color) {
            if (!std::isfinite(limit))
                return;
            const int level = barLevelOf(barToDisplay(setup, limit), scale, T, A);
            painter.fillRect(QRect(0, level, S, h), color);
        };
        // Alarm zones go over the warning zones, so the order matters. On a scale of 0 to 100 with
        // T = 34 and A = 152, a warning at 70 fills rows 0 to 78 and an alarm at 90 then covers
        // rows 0 to 48.
        zoneAbove(setup->warningHigh, warningHighButton->color());
        zoneAbove(setup->alarmHigh, alarmHighButton->color());
        zoneBelow(setup->warningLow, warningLowButton->color());
        zoneBelow(setup->alarmLow, alarmLowButton->color());
    }

    painter.setPen(AppColors::windowTextColor);
    painter.save();
    // After the turn x runs up the widget and y to the right, so the title reads upwards inside
    // the column of width S.
    painter.translate(6, h - 7);
    painter.rotate(-90);
    titleText.prepare(QTransform(), font());
    // Centred in the rectangle (0, 0)-(h - 13, H - 1).
    const QSizeF titleSize = titleText.size();
    painter.drawStaticText(QPointF((h - 12 - titleSize.width()) / 2.0, (H - titleSize.height()) / 2.0), titleText);
    painter.restore();

    painter.drawStaticText(QPointF(S, 8), unitText);

    const int n = scale.intervals;
    if (n > 0) {
        // Five short ticks per interval. Multiplying before dividing keeps rounding from adding up
        // and puts every fifth one on the row of a long tick.
        const int minor = 5 * n;
        for (int i = 0; i <= minor; ++i) {
            const int y = T + (A * i) / minor;
            painter.drawLine(S, y, S + 5, y);
        }
        const int k = (H + 1) / 2;
        const QStringList labels = setup ? scaleLabels(scale, setup->decimals) : QStringList();
        for (int i = 0; i <= n; ++i) {
            const int y = T + (A * i) / n;
            painter.drawLine(S, y, S + 10, y);
            const QString label = i < labels.size() ? labels.at(i) : QString();
            painter.drawText(QRect(QPoint(S + 11, y - k), QPoint(R, y + k)), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }

    // Painted last so that the bar and the zones cannot cover them.
    paintFrame(painter);
    if (channelWarnsOrAlarms())
        paintStateBorder(painter, false);
}
