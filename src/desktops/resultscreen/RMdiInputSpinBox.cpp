/*
 * Shows a channel's value in a spin box and writes edits back if it is an input channel. The box
 * emits the same signal for edits and for values set by code, so showingChannelValue is raised
 * around each programmatic change and slot_spinBoxSIValueChanged ignores what arrives meanwhile.
 * Values cross this boundary in SI; the box converts to the channel's unit. A resize only starts a
 * short timer, which then fits the font to the box.
 */
#include "desktops/resultscreen/RMdiInputSpinBox.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "devices/InputChannel.h"
#include "lib/Unit.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

RMdiInputSpinBox::RMdiInputSpinBox(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 60);
    enableStandardContextMenu(MenuConfigureChannel | MenuSelectInputChannel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setAutoFillBackground(true);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(4, 3, 4, 3);
    inner->setSpacing(0);
    label = new QLabel(QStringLiteral("-"), frame);
    inner->addWidget(label);
    box = new SafeSpinBox(frame);
    QFont font = box->font();
    font.setPixelSize(24);
    box->setFont(font);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inner->addWidget(box);
    addMouseControl(frame);
    addMouseControl(box);
    // Each resize restarts the wait, so the font is set once, after the layout has given the box
    // its new height.
    fontTimer.setSingleShot(true);
    fontTimer.setInterval(10);
    connect(&fontTimer, &QTimer::timeout, this, &RMdiInputSpinBox::slot_updateSpinBoxFontSize);
    connect(box, &SpinBoxWithUnit::signal_valueChangedSI, this, &RMdiInputSpinBox::slot_spinBoxSIValueChanged);
    removeEventFilter(this);
}

void RMdiInputSpinBox::selectItem()
{
    selectInputItem();
}

void RMdiInputSpinBox::setChannel(RunChannel* channel)
{
    AbstractRMdiWidget::setChannel(channel);
    RunChannel* bound = getChannel();
    // Only input channels take values from the screen.
    box->setDisplayOnly(bound && !qobject_cast<InputChannel*>(bound));
    if (bound) {
        connect(bound, &RunChannel::signal_newData, this, &RMdiInputSpinBox::slot_channelValueChanged);
        slot_channelValueChanged(bound->getValue());
    }
}

void RMdiInputSpinBox::slot_channelSetupChanged()
{
    const ChannelSetup* setup = channelSetup();
    label->setText(setup ? setup->getDisplayName() : QStringLiteral("-"));
    // A new unit, number of decimals or range can change the box's value; with the flag up such a
    // change is not taken for an edit and written to the channel.
    showingChannelValue = true;
    if (!setup) {
        // Without a setup there is no value to show, and NaN stands for that.
        box->slot_setValueSI(std::numeric_limits<double>::quiet_NaN());
    } else {
        constexpr double inf = std::numeric_limits<double>::infinity();
        box->slot_setQuantity(setup->unitType);
        if (setup->unit)
            box->slot_setUnit(setup->unit);
        box->setDecimals(setup->decimals);
        // An end that ranges automatically is opened to infinity, so the box does not hold values
        // to a limit that may still move.
        box->setRangeSI(setup->autorangeMin ? -inf : setup->rangeMin, setup->autorangeMax ? inf : setup->rangeMax);
    }
    showingChannelValue = false;
    AbstractRMdiWidget::slot_channelSetupChanged();
}

void RMdiInputSpinBox::slot_channelValueChanged(double value)
{
    // At 100 values a second most leave the shown text as it is: skip those.
    if (const Unit* unit = box->getUnit();
        unit && std::isfinite(value) && !box->hasFocus() && box->textFromValue(unit->fromSI(value)) == box->cleanText())
        return;
    // Reached when the text would differ, and also when the box has focus, has no unit or the
    // value is not finite. With one decimal, 20.04 over a shown 20.0 was already skipped above.
    showingChannelValue = true;
    box->slot_setValueSI(value);
    showingChannelValue = false;
}

void RMdiInputSpinBox::slot_spinBoxSIValueChanged(double valueSI)
{
    if (showingChannelValue)
        return;
    auto* input = qobject_cast<InputChannel*>(getChannel());
    if (!input)
        return;
    // The value goes in with the current time, as a reading from a device would.
    input->slot_setData(valueSI, QDateTime::currentMSecsSinceEpoch());
}

void RMdiInputSpinBox::resizeEvent(QResizeEvent* event)
{
    AbstractRMdiWidget::resizeEvent(event);
    fontTimer.start();
}

void RMdiInputSpinBox::slot_updateSpinBoxFontSize()
{
    QFont font = box->font();
    // A box 43 pixels high gets 40 pixel digits. The lower limit matters because QFont accepts
    // only pixel sizes above 0.
    font.setPixelSize(qMax(1, box->height() - 3));
    box->setFont(font);
}
