/*
 * Paints a channel's value as large text, with the title above it and the unit to its right.
 * updateDisplay, limited by the refresh setting, fetches the texts and alarm state and asks for a
 * repaint only when one of them changed; paintEvent lays out what was stored. The settings live in
 * the dialog's controls, which are read directly for display, painting and saving.
 */
#include "desktops/resultscreen/RMdiNumber.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"

#include <QCheckBox>
#include <QDialog>
#include <QDomElement>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

namespace {

// A percentage of the value's height. Constructor and loadSetup share these defaults, so a setup
// without the keys gives the same widget as a new one.
constexpr int numberDefaultUnitFontSize = 50;
constexpr int numberDefaultRefreshRateMs = 200;

bool numberLabelledQuantity(int quantity)
{
    // Values of these quantities are shown as labels, not numbers: they get no unit and are
    // aligned left.
    return quantity == QuantityBitfield || quantity == QuantityEnumerated;
}

} // namespace

RMdiNumber::RMdiNumber(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 50);
    preferredSize = QSize(250, 70);
    // A unit name is drawn character for character, never read as rich text.
    unitText.setTextFormat(Qt::PlainText);
    enableStandardContextMenu(MenuSelectChannel | MenuConfigureChannel | MenuConfigureWidget);

    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(dialog);
    clipBox = new QCheckBox(dialog);
    clipBox->setObjectName(QStringLiteral("clipValuesOutOfRange"));
    form->addRow(tr("Clip values out of range"), clipBox);
    unitSizeBox = new QSpinBox(dialog);
    unitSizeBox->setObjectName(QStringLiteral("unitFontSize"));
    unitSizeBox->setRange(0, 100);
    unitSizeBox->setSuffix(QStringLiteral("%"));
    unitSizeBox->setSingleStep(10);
    unitSizeBox->setValue(numberDefaultUnitFontSize);
    form->addRow(tr("Unit font size"), unitSizeBox);
    refreshBox = new QSpinBox(dialog);
    refreshBox->setObjectName(QStringLiteral("refreshRateLimit"));
    refreshBox->setRange(20, 1000);
    refreshBox->setSuffix(QStringLiteral("ms"));
    refreshBox->setSingleStep(20);
    refreshBox->setValue(numberDefaultRefreshRateMs);
    form->addRow(tr("Refresh rate limit"), refreshBox);
    connect(unitSizeBox, &QSpinBox::valueChanged, this, qOverload<>(&QWidget::update));
}

bool RMdiNumber::clipsValues() const
{
    return clipBox->isChecked();
}

int RMdiNumber::unitFontSize() const
{
    return unitSizeBox->value();
}

int RMdiNumber::refreshRateLimit() const
{
    return refreshBox->value();
}

bool RMdiNumber::isLabelledQuantity() const
{
    const ChannelSetup* setup = channelSetup();
    return setup && numberLabelledQuantity(setup->unitType);
}

void RMdiNumber::loadSetup(const QDomElement& setup)
{
    clipBox->setChecked(readIntKey(setup, QStringLiteral("clipValuesOutOfRange"), 0) != 0);
    // The spin boxes hold loaded values to their ranges: a stored 500 becomes 100 here, and a
    // refresh limit of 5 becomes 20.
    unitSizeBox->setValue(readIntKey(setup, QStringLiteral("unitFontSize"), numberDefaultUnitFontSize));
    refreshBox->setValue(readIntKey(setup, QStringLiteral("refreshRateLimit"), numberDefaultRefreshRateMs));
    AbstractRMdiWidget::loadSetup(setup);
}

void RMdiNumber::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("clipValuesOutOfRange"), clipBox->isChecked() ? 1 : 0);
    setup.setAttribute(QStringLiteral("unitFontSize"), unitSizeBox->value());
    setup.setAttribute(QStringLiteral("refreshRateLimit"), refreshBox->value());
    AbstractRMdiWidget::saveSetup(setup);
}

void RMdiNumber::setChannel(RunChannel* channel)
{
    // The old channel's value disappears at once, and the empty text differs from the next one
    // fetched, which brings a repaint.
    valueText.clear();
    update();
    AbstractRMdiWidget::setChannel(channel);
}

void RMdiNumber::configureWidget()
{
    dialog->exec();
    update();
    emit signal_requestSetupSave();
}

void RMdiNumber::updateDisplay(qint64 nowMs)
{
    // With a limit of 200 and the last pass at 1000, a call at 1150 is dropped and one at 1200
    // goes through. The time is noted even if nothing turns out to have changed.
    if (nowMs - lastDisplayUpdateMs < refreshBox->value())
        return;
    lastDisplayUpdateMs = nowMs;

    const RunChannel* channel = getChannel();
    if (!channel) {
        if (valueText != QLatin1String("-")) {
            valueText = QStringLiteral("-");
            update();
        }
        return;
    }
    const ChannelSetup* setup = channel->setup;
    const QString unit
        = setup && setup->unit && !numberLabelledQuantity(setup->unitType) ? setup->unit->name : QString();
    // The unit can change while the value text stays the same, so it is tracked apart and forces a
    // repaint by itself.
    const bool unitChanged = unit != unitText.text();
    if (unitChanged)
        unitText.setText(unit);

    const QString text = clipBox->isChecked() ? channel->getRangeMarkedValueText() : channel->getValueText();
    const bool alarm = channel->alarmState().alarmRaised;
    if (text == valueText) {
        // The alarm state affects the border, so a change of it needs a repaint even with the same
        // text.
        if (alarm != lastAlarmState || unitChanged) {
            lastAlarmState = alarm;
            update();
        }
        return;
    }
    valueText = text;
    lastAlarmState = alarm;
    update();
}

void RMdiNumber::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int W = w - 7;
    const int Hb = h - 7;

    const ChannelSetup* setup = channelSetup();
    const QColor penColor = setup && setup->color.isValid() ? setup->color : AppColors::windowTextColor;
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), AppColors::windowColor);
    painter.setPen(penColor);

    // Prepared with the widget's font first, so that the size measured next is the size drawn.
    titleText.prepare(QTransform(), font());
    const QSizeF titleSize = titleText.size();
    painter.drawStaticText(QPointF(int(W - titleSize.width()), 6), titleText);

    const int left = 6;
    const int top = int(titleSize.height()) + 6;
    int right = W;
    const int bottom = Hb;
    // Both edges count, hence the + 1. At a height of 70 with a title 15 high, top is 21 and
    // bottom 63, so the digits get 43 pixels. A very low widget still gets 1, as QFont needs a
    // positive size.
    const int hv = qMax(1, bottom - top + 1);

    QFont valueFont = font();
    valueFont.setPixelSize(hv);
    QFont unitFont = font();
    // At 50% of 43 pixels the unit gets 21. It never gets smaller than the title's height, so a
    // setting of 0% still leaves it readable.
    unitFont.setPixelSize(qMax(1, qMax((hv * unitSizeBox->value()) / 100, int(titleSize.height()))));

    if (!unitText.text().isEmpty()) {
        painter.setFont(unitFont);
        unitText.prepare(QTransform(), unitFont);
        const int x = int(right - unitText.size().width());
        painter.drawStaticText(QPointF(x, top), unitText);
        // The value's area now ends where the unit begins: with the right edge at 243 and a unit
        // 30 wide, that is 213.
        right = x;
    }

    painter.setFont(valueFont);
    const QRect valueRect(QPoint(left, top), QPoint(right, bottom));
    if (!setup || !isLabelledQuantity()) {
        painter.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter, valueText);
        // A number too wide for its area is aligned right, so its leading digits are the ones cut
        // off. The amber strip at the left marks this, as the rest could pass for a smaller
        // number.
        if (QFontMetricsF(valueFont).horizontalAdvance(valueText) > valueRect.width())
            painter.fillRect(QRect(QPoint(left, top), QPoint(left + 4, bottom)), AppColors::amberAccent);
    } else {
        // Aligned left, a label that is too long keeps its beginning.
        painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, valueText);
    }

    paintFrame(painter);
    // Painted last, so that neither background nor text covers the border.
    if (channelWarnsOrAlarms())
        paintStateBorder(painter, true);
}
