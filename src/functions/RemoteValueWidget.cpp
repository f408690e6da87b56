/*
 * Couples a check box, an operand editor and a timer. The box's state signal starts and stops the
 * timer, whether the state changes by a click or from code, and each tick reads the operand afresh
 * and emits its value.
 */
#include "functions/RemoteValueWidget.h"

#include "app/MySettings.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QTimer>
#include <cmath>

namespace {
constexpr int tickIntervalMs = 40;
// Position of an entry in the operand editor's type selector, so it depends on the order of that
// list.
constexpr int channelTypeIndex = 2;
} // namespace

RemoteValueWidget::RemoteValueWidget(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    enableCheckBox = new QCheckBox(this);
    valueEditor = new ArgumentWidget(this);
    tickTimer = new QTimer(this);

    auto* form = new QFormLayout(this);
    form->setSpacing(2);
    form->addRow(tr("Override enable"), enableCheckBox);
    form->addRow(tr("Override value"), valueEditor);

    connect(enableCheckBox, &QCheckBox::stateChanged, this, &RemoteValueWidget::slot_checkboxChange);
    connect(tickTimer, &QTimer::timeout, this, &RemoteValueWidget::slot_tick);
}

void RemoteValueWidget::restrictArgument(int quantity)
{
    valueEditor->setUnitType(quantity);
    valueEditor->typeSelector->setCurrentIndex(channelTypeIndex);
    valueEditor->typeSelector->hide();
}

void RemoteValueWidget::bindToSettings()
{
    // Both names derive from the widget's own object name, which therefore has to be set before
    // this call; the children are named before they are bound.
    enableCheckBox->setObjectName(objectName() + QStringLiteral("-enable"));
    valueEditor->setObjectName(objectName() + QStringLiteral("-argument"));
    MySettings::instance().bindCheckBox(enableCheckBox);
    MySettings::instance().bindArgumentWidget(valueEditor);
}

void RemoteValueWidget::slot_checkboxChange(int state)
{
    if (state != Qt::Unchecked)
        tickTimer->start(tickIntervalMs);
    else
        tickTimer->stop();
}

void RemoteValueWidget::slot_tick()
{
    // A NaN or infinite value is skipped, but the timer keeps running, so sending resumes by
    // itself with the next finite value.
    const double value = valueEditor->argument->getValue();
    if (std::isfinite(value))
        emit signal_updateSignal(value);
}
