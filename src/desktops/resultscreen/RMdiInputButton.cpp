/*
 * Shows a channel as a checkable button and writes clicks back if it is an input channel. Channel
 * data reaches slot_valueChanged, which sets the check state and colour; clicks reach
 * slot_buttonClicked, which sends a pulse or the new state. The channel's value decides what is
 * shown, so a click that writes nothing has its check state put back.
 */
#include "desktops/resultscreen/RMdiInputButton.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "devices/InputChannel.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDomElement>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

RMdiInputButton::RMdiInputButton(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 40);
    enableStandardContextMenu(MenuConfigureChannel | MenuConfigureWidget | MenuSelectInputChannel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pushButton = new QPushButton(this);
    pushButton->setCheckable(true);
    pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pushButton->setText(QStringLiteral("-"));
    addMouseControl(pushButton);
    layout->addWidget(pushButton);
    // The button emits clicked for user clicks but not for setChecked(), so showing a channel
    // value is not written back as input.
    connect(pushButton, &QPushButton::clicked, this, &RMdiInputButton::slot_buttonClicked);

    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    auto* form = new QFormLayout(dialog);
    pulseBox = new QCheckBox(dialog);
    pulseBox->setObjectName(QStringLiteral("pulse"));
    form->addRow(tr("Pulse"), pulseBox);
    removeEventFilter(this);
}

bool RMdiInputButton::isPulse() const
{
    return pulseBox->isChecked();
}

void RMdiInputButton::loadSetup(const QDomElement& setup)
{
    pulseBox->setChecked(readIntKey(setup, QStringLiteral("pulse"), 0) != 0);
    AbstractRMdiWidget::loadSetup(setup);
}

void RMdiInputButton::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("pulse"), pulseBox->isChecked() ? 1 : 0);
    AbstractRMdiWidget::saveSetup(setup);
}

void RMdiInputButton::selectItem()
{
    selectInputItem();
}

void RMdiInputButton::setChannel(RunChannel* channel)
{
    AbstractRMdiWidget::setChannel(channel);
    if (RunChannel* bound = getChannel()) {
        connect(bound, &RunChannel::signal_newData, this, &RMdiInputButton::slot_valueChanged);
        // The present value is shown at once, as new data may be long in coming.
        slot_valueChanged(bound->getValue());
    }
}

void RMdiInputButton::slot_channelSetupChanged()
{
    const ChannelSetup* setup = channelSetup();
    pushButton->setText(setup ? setup->getDisplayName() : QStringLiteral("-"));
    AbstractRMdiWidget::slot_channelSetupChanged();
}

void RMdiInputButton::configureWidget()
{
    dialog->exec();
    emit signal_requestSetupSave();
}

void RMdiInputButton::slot_valueChanged(double value)
{
    // NaN compares unequal to 0, so a value that is not yet valid shows as on.
    const bool on = !(value == 0.0);
    // This runs before the early return because a click flips the check state by itself, even when
    // the value, and so the colour, stays the same.
    pushButton->setChecked(on);
    if (int(on) == shownState)
        return;
    // The starting value of -1 matches neither state, so the first value sets the colour.
    shownState = int(on);
    if (on)
        setButtonColor(pushButton, AppColors::greenBackground);
    else
        resetButtonColor(pushButton);
}

void RMdiInputButton::slot_buttonClicked()
{
    RunChannel* channel = getChannel();
    // The button has already toggled when this slot runs, so a click that is not to be written
    // must be undone.
    if (takeChangedFlag()) {
        pushButton->setChecked(!(channel && channel->getValue() == 0.0));
        return;
    }
    auto* input = qobject_cast<InputChannel*>(channel);
    if (!input) {
        // Shown, not written: the check state comes back from the channel.
        pushButton->setChecked(!(channel && channel->getValue() == 0.0));
        return;
    }
    if (pulseBox->isChecked())
        input->slot_pulse();
    else
        input->setValue(pushButton->isChecked() ? 1.0 : 0.0, QDateTime::currentMSecsSinceEpoch());
}
