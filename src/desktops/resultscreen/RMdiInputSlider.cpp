/*
 * Maps a channel's display range onto a scroll bar from 0 to 100 and back. Channel values go
 * through positionOf to the bar with its signals blocked; moves of the bar go through the reverse
 * formula to the input channel. Both directions read the range from the channel's setup, so
 * without a setup neither does anything.
 */
#include "desktops/resultscreen/RMdiInputSlider.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "devices/InputChannel.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

RMdiInputSlider::RMdiInputSlider(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 70);
    enableStandardContextMenu(MenuConfigureChannel | MenuSelectInputChannel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setAutoFillBackground(true);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    label = new QLabel(QStringLiteral("-"), frame);
    inner->addWidget(label);
    bar = new QScrollBar(Qt::Horizontal, frame);
    // One step is one percent of the display range, whatever the channel's unit.
    bar->setRange(0, 100);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    inner->addWidget(bar);
    addMouseControl(frame);
    addMouseControl(bar);
    connect(bar, &QScrollBar::valueChanged, this, &RMdiInputSlider::slot_sliderValueChanged);
    removeEventFilter(this);
}

void RMdiInputSlider::selectItem()
{
    selectInputItem();
}

void RMdiInputSlider::setChannel(RunChannel* channel)
{
    AbstractRMdiWidget::setChannel(channel);
    if (RunChannel* bound = getChannel()) {
        connect(bound, &RunChannel::signal_newData, this, &RMdiInputSlider::slot_channelValueChanged);
        slot_channelValueChanged(bound->getValue());
    }
}

void RMdiInputSlider::slot_channelSetupChanged()
{
    RunChannel* channel = getChannel();
    label->setText(channel && channel->setup ? channel->setup->getDisplayName() : QStringLiteral("-"));
    if (!channel) {
        const QSignalBlocker blocker(bar);
        bar->setValue(0);
    } else {
        // The range may have changed, so the same value can now belong at another position.
        slot_channelValueChanged(channel->getValue());
    }
    AbstractRMdiWidget::slot_channelSetupChanged();
}

int RMdiInputSlider::positionOf(double value, double rangeMin, double rangeMax)
{
    const double span = rangeMax - rangeMin;
    if (std::isnan(value) || !std::isfinite(span) || span == 0.0)
        return 0;
    // Over -20 to 80, a value of 30 gives 50 * 100 / 100 = 50. A reversed range works too: over
    // 100 to 0, a value of 25 gives -7500 / -100 = 75.
    const double p = std::round((value - rangeMin) * 100.0 / span);
    if (std::isnan(p))
        return 0;
    // Limiting comes before the conversion, so an infinite or huge value never reaches int().
    return int(qBound(0.0, p, 100.0));
}

void RMdiInputSlider::slot_channelValueChanged(double value)
{
    const ChannelSetup* setup = channelSetup();
    if (!setup)
        return;
    const int p = positionOf(value, setup->rangeMin, setup->rangeMax);
    if (p != bar->value()) {
        // Unblocked, the rounded position would be written back: over 0 to 8000, a value of 1234
        // sits at 15 and would return as 1200.
        const QSignalBlocker blocker(bar);
        bar->setValue(p);
    }
}

void RMdiInputSlider::slot_sliderValueChanged(int position)
{
    auto* input = qobject_cast<InputChannel*>(getChannel());
    if (!input || !input->setup)
        return;
    const double span = input->setup->rangeMax - input->setup->rangeMin;
    if (!std::isfinite(span) || span == 0.0)
        return;
    // The reverse of positionOf: position 25 over -20 to 80 gives 25 * 100 / 100 - 20 = 5.
    input->slot_setData(position * span / 100.0 + input->setup->rangeMin, QDateTime::currentMSecsSinceEpoch());
}
