/*
 * Paints a rectangle in one of two colours, with the title on it. updateDisplay works out from the
 * channel and the configured type whether the lamp is lit, keeps that in indicatorActive and asks
 * for a repaint only when it changes; paintEvent just reads the result. The two colours have no
 * fields of their own: the colour buttons in the dialog hold them, for painting and saving alike.
 */
#include "desktops/resultscreen/RMdiIndicator.h"

#include "channels/RunChannel.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/ColorButton.h"

#include <QComboBox>
#include <QDialog>
#include <QDomElement>
#include <QFormLayout>
#include <QPainter>

RMdiIndicator::RMdiIndicator(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(50, 20);
    resize(100, 50);
    enableStandardContextMenu(MenuSelectChannel | MenuConfigureChannel | MenuConfigureWidget);

    // The dialog is built once and lives as long as the lamp, because its controls hold settings
    // that are needed even if it is never opened.
    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(dialog);
    typeBox = new QComboBox(dialog);
    typeBox->setObjectName(QStringLiteral("type"));
    typeBox->addItems({tr("value") + QStringLiteral(" ≠ 0"), tr("warning"), tr("alarm")});
    form->addRow(tr("Indicate"), typeBox);
    inactiveButton = new ColorButton(dialog);
    inactiveButton->setObjectName(QStringLiteral("inactiveColor"));
    inactiveButton->setColor(QColor(239, 239, 239));
    form->addRow(tr("Inactive color"), inactiveButton);
    activeButton = new ColorButton(dialog);
    activeButton->setObjectName(QStringLiteral("color"));
    activeButton->setColor(QColor(0, 255, 0));
    form->addRow(tr("Active color"), activeButton);

    connect(typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The box reports -1 when nothing is selected; ignoring that keeps the stored type.
        if (index >= 0)
            type = index;
    });
    connect(inactiveButton, &ColorButton::signal_colorChanged, this, qOverload<>(&QWidget::update));
    connect(activeButton, &ColorButton::signal_colorChanged, this, qOverload<>(&QWidget::update));
}

QColor RMdiIndicator::activeColor() const
{
    return activeButton->color();
}

QColor RMdiIndicator::inactiveColor() const
{
    return inactiveButton->color();
}

void RMdiIndicator::loadSetup(const QDomElement& setup)
{
    type = readIntKey(setup, QStringLiteral("type"), IndicateValue);
    {
        const QSignalBlocker blocker(typeBox);
        // A stored type of 7 leaves the box without a selection while type stays 7: updateDisplay
        // then keeps the lamp off and saveSetup writes 7 back.
        typeBox->setCurrentIndex(type >= 0 && type < typeBox->count() ? type : -1);
    }
    QColor active = activeButton->color();
    readColorKey(setup, QStringLiteral("color"), active);
    activeButton->setColor(active);
    QColor inactive = inactiveButton->color();
    readColorKey(setup, QStringLiteral("inactiveColor"), inactive);
    inactiveButton->setColor(inactive);
    AbstractRMdiWidget::loadSetup(setup);
}

void RMdiIndicator::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("type"), type);
    setup.setAttribute(QStringLiteral("color"), activeButton->color().name());
    setup.setAttribute(QStringLiteral("inactiveColor"), inactiveButton->color().name());
    AbstractRMdiWidget::saveSetup(setup);
}

void RMdiIndicator::setChannel(RunChannel* channel)
{
    // A new channel starts unlit until the next updateDisplay. With no channel updateDisplay
    // returns early, so this reset is what turns the lamp off.
    indicatorActive = false;
    update();
    AbstractRMdiWidget::setChannel(channel);
}

void RMdiIndicator::configureWidget()
{
    dialog->exec();
    update();
    // There is no cancel path: the controls act at once, and the setup is saved however the dialog
    // was closed.
    emit signal_requestSetupSave();
}

void RMdiIndicator::updateDisplay(qint64 /*nowMs*/)
{
    const RunChannel* channel = getChannel();
    if (!channel)
        return;
    bool lit = false;
    switch (type) {
    case IndicateValue:
        // Not yet valid (NaN) counts as non-zero.
        lit = !(channel->getValue() == 0.0);
        break;
    case IndicateWarning: {
        const RunChannel::AlarmState_t state = channel->alarmState();
        // Either side of the warning band lights the lamp.
        lit = state.warningHigh || state.warningLow;
        break;
    }
    case IndicateAlarm:
        lit = channel->alarmState().alarmRaised;
        break;
    default:
        lit = false;
        break;
    }
    // Updates arrive far more often than the lamp changes, so an unchanged state costs no repaint.
    if (lit != indicatorActive) {
        indicatorActive = lit;
        update();
    }
}

void RMdiIndicator::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor fill = indicatorActive ? activeButton->color() : inactiveButton->color();
    painter.fillRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)), fill);
    // The text colour is derived from the fill, so the title stays readable when the lamp changes
    // colour.
    painter.setPen(AppColors::textColorFor(fill));
    painter.drawStaticText(QPointF(1, 1), titleText);
    // Drawn last, since the fill covers the whole widget.
    paintFrame(painter);
}
