/*
 * Builds the form for one setup and keeps its editors consistent with each other.
 * ParameterEditorManager creates the editors bound to the setup's fields, and its change signal
 * restarts a single-shot timer whose timeout makes the setup announce the change. The slots below
 * handle the dependencies: quantity, unit, decimals, auto range and sampling decide which editors
 * are enabled and what bounds they have. The constructor depends on its order: editors, fixed
 * states, connections, one run of the slots with the stored values, and only then the presets for
 * a newly picked quantity.
 */
#include "tables/ChannelSetupWidget.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <limits>
#include <utility>

namespace {

// Stands for an open bound and, in the warning and alarm boxes, for a limit that is switched off.
constexpr double setupWidgetInfinity = std::numeric_limits<double>::infinity();

QString descriptorTitle(int field)
{
    return ChannelSetupDescriptor::titles().value(field);
}

// Quantities whose values are whole codes or states; slot_quantity takes filtering, decimals and
// the unit away from them.
bool isDiscreteQuantity(int quantity)
{
    return quantity == QuantityBitfield || quantity == QuantityEnumerated || quantity == QuantityLogic
        || quantity == QuantityInteger;
}

} // namespace

ChannelSetupWidget::ChannelSetupWidget(ChannelSetup* setupIn, QWidget* parent, bool hideEditable, bool analyzeMode)
    : QFrame(parent)
    , setup(setupIn)
{
    // 1. Frame, delay and row builder.
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    changeTimer = new QTimer(this);
    changeTimer->setSingleShot(true);
    changeTimer->setInterval(ChangeDelayMs);
    connect(changeTimer, &QTimer::timeout, this, &ChannelSetupWidget::slot_emitSetupChanged);
    editorManager = new ParameterEditorManager(this);
    // Starting a running timer restarts it, so the delay counts from the latest edit: edits at 0,
    // 300 and 600 ms lead to one announcement at 1100 ms.
    connect(editorManager, &ParameterEditorManager::signal_parametersChanged, changeTimer, qOverload<>(&QTimer::start));

    // The editors write through plain addresses into the setup: once it is gone
    // they must write nothing.
    connect(setupIn, &QObject::destroyed, this, [this]() {
        // The form can stay open after this, but disabled. The QPointer is null by then, which the
        // slots that read the setup check for themselves.
        editorManager->forgetBindings();
        setEnabled(false);
    });

    // 2. The rows.
    layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight);
    editorManager->formLayout = layout;
    ChannelSetup* s = setupIn;

    layout->addRow(new QLabel(tr("Channel Setup"), this));
    editorManager->addLayoutLine();
    displayNameEdit
        = editorManager->addLineEditor(descriptorTitle(ChannelSetupDescriptor::DisplayName), &s->displayName);

    // Quantity and unit share one hand-built row, so formLayout is cleared while they are created
    // and put back for the rows that follow. The range, limit and gate rows use the same pattern;
    // forgetting to restore it would affect every later editor.
    editorManager->formLayout = nullptr;
    quantityBox = editorManager->addQuantityEditor(QString(), &s->unitType);
    unitBox = editorManager->addUnitEditor(QString(), &s->unit, s->unitType);
    editorManager->formLayout = layout;
    auto* quantityRow = new QHBoxLayout;
    // The stretch factors split the width 8 to 2, so the quantity gets four fifths of it.
    quantityRow->addWidget(quantityBox, 8);
    quantityRow->addWidget(unitBox, 2);
    layout->addRow(tr("Quantity"), quantityRow);

    labelsEdit = editorManager->addEnumLabelsEditor(descriptorTitle(ChannelSetupDescriptor::Labels), &s->labels);
    editorManager->addLayoutLine();
    groupIdBox = editorManager->addIntEditor(descriptorTitle(ChannelSetupDescriptor::GroupId), &s->groupId, 0, 6);
    hideBox = editorManager->addBoolEditor(tr("Hide in lists"), &s->hide);
    // Negative counts are accepted too; slot_decimals shows them by their absolute value.
    decimalsBox = editorManager->addIntEditor(descriptorTitle(ChannelSetupDescriptor::Decimals), &s->decimals, -10, 10);
    colorButton = editorManager->addColorEditor(descriptorTitle(ChannelSetupDescriptor::Color), &s->color);
    editorManager->addLayoutLine();

    editorManager->formLayout = nullptr;
    // Each end starts out bounded by the stored value of the other: a range of 0 to 100 lets the
    // minimum go up to 100 and the maximum down to 0. The two update slots move these bounds
    // later, and lift them for an end set to auto.
    rangeMinBox = editorManager->addValueWithUnitEditor(QString(), &s->rangeMin, s->unitType, s->unit,
                                                        -setupWidgetInfinity, s->rangeMax, 10);
    autoMinBox = editorManager->addBoolEditor(QString(), &s->autorangeMin);
    rangeMaxBox = editorManager->addValueWithUnitEditor(QString(), &s->rangeMax, s->unitType, s->unit, s->rangeMin,
                                                        setupWidgetInfinity, 10);
    autoMaxBox = editorManager->addBoolEditor(QString(), &s->autorangeMax);
    editorManager->formLayout = layout;
    autoMinBox->setText(tr("Auto"));
    autoMaxBox->setText(tr("Auto"));
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(tr("min"), this));
    rangeRow->addWidget(rangeMinBox, 1);
    rangeRow->addWidget(autoMinBox);
    rangeRow->addWidget(new QLabel(tr("max"), this));
    rangeRow->addWidget(rangeMaxBox, 1);
    rangeRow->addWidget(autoMaxBox);
    layout->addRow(tr("Range"), rangeRow);

    minSpanBox = editorManager->addValueWithUnitEditor(descriptorTitle(ChannelSetupDescriptor::MinAutorangeSpan),
                                                       &s->minAutorangeSpan, s->unitType, s->unit, 0.0,
                                                       setupWidgetInfinity, 10);
    editorManager->addLayoutLine();

    // Builds one row with a low and a high box and hands the boxes back through the last two
    // arguments, which point at the members. Stored limits of 10 and 90 give the low box the range
    // minus infinity to 90 and the high box 10 to infinity, so the pair cannot cross.
    const auto limitRow = [this, s](const QString& title, double* low, double* high, SpinBoxWithUnit** lowBox,
                                    SpinBoxWithUnit** highBox) {
        editorManager->formLayout = nullptr;
        *lowBox = editorManager->addValueWithUnitEditor(QString(), low, s->unitType, s->unit, -setupWidgetInfinity,
                                                        *high, 10);
        *highBox = editorManager->addValueWithUnitEditor(QString(), high, s->unitType, s->unit, *low,
                                                         setupWidgetInfinity, 10);
        editorManager->formLayout = layout;
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(tr("low"), this));
        row->addWidget(*lowBox, 1);
        row->addWidget(new QLabel(tr("high"), this));
        row->addWidget(*highBox, 1);
        layout->addRow(title, row);
    };
    limitRow(tr("Warning"), &s->warningLow, &s->warningHigh, &warningLowBox, &warningHighBox);
    limitRow(tr("Alarm"), &s->alarmLow, &s->alarmHigh, &alarmLowBox, &alarmHighBox);

    alarmDelayBox = editorManager->addDoubleEditor(descriptorTitle(ChannelSetupDescriptor::AlarmDelay), &s->alarmDelay,
                                                   0.0, setupWidgetInfinity, 1);
    editorManager->formLayout = nullptr;
    alarmGateWidget = editorManager->addArgumentEditor(s->alarmGate);
    editorManager->formLayout = layout;
    layout->addRow(descriptorTitle(ChannelSetupDescriptor::AlarmGate), alarmGateWidget);
    alarmGateWidget->setToolTip(tr("Check for alarms and warnings only if this channel is true"));
    editorManager->addLayoutLine();

    filterBox
        = editorManager->addDoubleEditor(descriptorTitle(ChannelSetupDescriptor::Filter), &s->filter, 0.0, 2.0, 3);
    filterBox->setToolTip(tr("Low pass filter time constant"));
    samplingBox = editorManager->addSamplingModeEditor(descriptorTitle(ChannelSetupDescriptor::Sampling), &s->sampling);
    samplingBox->setToolTip(tr("sample and hold - use for discrete data\ninterpolate - use for analog data"));
    editorManager->addLayoutLine();
    commentEdit = editorManager->addPlainTextEditor(descriptorTitle(ChannelSetupDescriptor::Comment), &s->comment);

    // 3. Fixed states.
    groupIdBox->setEnabled(false);
    // The group id has an editor for owners that ask for it through groupIdEditor, but its row is
    // not shown.
    setRowShown(groupIdBox, false);
    hideBox->setEnabled(hideEditable);
    // Quantity and labels stay locked until an owner calls setQuantityEditable(true).
    quantityBox->setEnabled(false);
    labelsEdit->setEnabled(false);
    labelsEdit->setToolTip(tr("Example bitfield labels format:\n1=Throttle error\n2=Engine knocking\n4=Fuel press "
                              "error\n8=Oil press error")
                           + tr("Example enum labels format:\n0=OK\n1=Initializing\n2=Error\n3=Active\n"));
    // The special text replaces the number at the box's minimum, which is 0 here, so a span of 0
    // reads as disabled.
    minSpanBox->setSpecialValueText(tr("Disabled"));
    // Minus infinity switches a low limit off and plus infinity a high one. These values also
    // leave the partner box unbounded, so one limit can be used without the other.
    warningLowBox->enableDisabling(-setupWidgetInfinity, 0.0);
    warningHighBox->enableDisabling(setupWidgetInfinity, 0.0);
    alarmLowBox->enableDisabling(-setupWidgetInfinity, 0.0);
    alarmHighBox->enableDisabling(setupWidgetInfinity, 0.0);

    // 4. Rows of live channels only.
    if (analyzeMode) {
        rowsHiddenForAnalysis = true;
        // The editors are hidden, not left out, because the slots below go on using them, for
        // example slot_quantity with the sampling box.
        setRowShown(colorButton, false);
        setRowShown(alarmDelayBox, false);
        setRowShown(alarmGateWidget, false);
        setRowShown(samplingBox, false);
    }

    // 5. Cross connections; the manager's write-back slots were connected first.
    connect(quantityBox, &QuantityComboBox::signal_quantityChanged, this, &ChannelSetupWidget::slot_quantity);
    connect(unitBox, &UnitComboBox::signal_unitChanged, this, &ChannelSetupWidget::slot_unit);
    connect(decimalsBox, &QSpinBox::valueChanged, this, &ChannelSetupWidget::slot_decimals);
    // slot_autoscale reads the flags from the setup, not from the check boxes, so it needs the
    // write-back to have run before it.
    connect(autoMinBox, &QCheckBox::stateChanged, this, &ChannelSetupWidget::slot_autoscale);
    connect(autoMaxBox, &QCheckBox::stateChanged, this, &ChannelSetupWidget::slot_autoscale);
    connect(autoMinBox, &QCheckBox::stateChanged, this, &ChannelSetupWidget::slot_updateRangeMaxRange);
    connect(rangeMinBox, &SpinBoxWithUnit::signal_valueChangedSI, this, &ChannelSetupWidget::slot_updateRangeMaxRange);
    connect(autoMaxBox, &QCheckBox::stateChanged, this, &ChannelSetupWidget::slot_updateRangeMinRange);
    connect(rangeMaxBox, &SpinBoxWithUnit::signal_valueChangedSI, this, &ChannelSetupWidget::slot_updateRangeMinRange);
    // Limits have no auto switch, so the new value of one box goes straight in as the bound of the
    // other, without a slot of this class in between.
    connect(warningLowBox, &SpinBoxWithUnit::signal_valueChangedSI, warningHighBox,
            &SpinBoxWithUnit::slot_setMinimumSI);
    connect(warningHighBox, &SpinBoxWithUnit::signal_valueChangedSI, warningLowBox,
            &SpinBoxWithUnit::slot_setMaximumSI);
    connect(alarmLowBox, &SpinBoxWithUnit::signal_valueChangedSI, alarmHighBox, &SpinBoxWithUnit::slot_setMinimumSI);
    connect(alarmHighBox, &SpinBoxWithUnit::signal_valueChangedSI, alarmLowBox, &SpinBoxWithUnit::slot_setMaximumSI);
    connect(samplingBox, &QComboBox::currentIndexChanged, this, &ChannelSetupWidget::slot_sampling);

    // 6. Run every slot once with the setup's values.
    emit quantityBox->signal_quantityChanged(s->unitType);
    // The signals are emitted by hand because the editors already hold these values and would not
    // report a change. The quantity goes first: for a discrete one slot_quantity sets the decimals
    // to 0, and the decimals read from the setup after it are then the current ones.
    emit unitBox->signal_unitChanged(s->unit);
    emit decimalsBox->valueChanged(s->decimals);
    emit autoMinBox->stateChanged(s->autorangeMin ? Qt::Checked : Qt::Unchecked);
    emit autoMaxBox->stateChanged(s->autorangeMax ? Qt::Checked : Qt::Unchecked);
    // Sampling comes last so that index 0 disables the filter again after slot_quantity has
    // enabled it for an analog quantity.
    emit samplingBox->currentIndexChanged(samplingBox->currentIndex());

    // 7. Presets follow user picks only.
    connect(quantityBox, &QuantityComboBox::signal_quantityChanged, this, &ChannelSetupWidget::slot_quantityAutosetup);

    // 8. Construction announces nothing.
    changeTimer->stop();
}

// The timer dies with the widget, so a form closed 200 ms after the last edit would lose its
// announcement without this.
ChannelSetupWidget::~ChannelSetupWidget()
{
    if (changeTimer->isActive()) {
        changeTimer->stop();
        slot_emitSetupChanged();
    }
}

// Null once the setup has been destroyed.
ChannelSetup* ChannelSetupWidget::channelSetup() const
{
    return setup.data();
}

bool ChannelSetupWidget::isChangePending() const
{
    return changeTimer->isActive();
}

void ChannelSetupWidget::setQuantityEditable(bool editable)
{
    quantityBox->setEnabled(editable);
    labelsEdit->setEnabled(editable);
}

// Does nothing when no change is waiting, so calling it needlessly sends no extra signal. The
// timer is stopped first, or its timeout would announce the same change twice.
void ChannelSetupWidget::applyPendingChanges()
{
    if (!changeTimer->isActive())
        return;
    changeTimer->stop();
    slot_emitSetupChanged();
}

// Tests isHidden and not isVisible, because a child of a window not yet on screen is not visible
// although its row is meant to be shown. A null editor counts as not shown.
bool ChannelSetupWidget::isRowShown(QWidget* editor) const
{
    return editor && !editor->isHidden();
}

// Works for editors that are the field of their own row. For a box nested in a shared row, such as
// the range, labelForField finds nothing and only the box itself changes.
void ChannelSetupWidget::setRowShown(QWidget* editor, bool shown)
{
    editor->setVisible(shown);
    if (QWidget* label = layout->labelForField(editor))
        label->setVisible(shown);
}

// The boxes that show values of the channel and so follow its unit and decimals. Alarm delay and
// filter time constant are left out, as they do not depend on the channel's quantity.
QList<SpinBoxWithUnit*> ChannelSetupWidget::valueEditors() const
{
    return {rangeMinBox, rangeMaxBox, minSpanBox, warningLowBox, warningHighBox, alarmLowBox, alarmHighBox};
}

// With a fixed minimum of 20 the maximum cannot go below 20; with an automatic minimum the number
// in that box no longer counts and the bound is lifted.
void ChannelSetupWidget::slot_updateRangeMaxRange()
{
    rangeMaxBox->slot_setMinimumSI(autoMinBox->isChecked() ? -setupWidgetInfinity : rangeMinBox->getValueSI());
}

// Mirror of slot_updateRangeMaxRange: a fixed maximum caps the minimum, an automatic one leaves it
// open.
void ChannelSetupWidget::slot_updateRangeMinRange()
{
    rangeMinBox->slot_setMaximumSI(autoMaxBox->isChecked() ? setupWidgetInfinity : rangeMaxBox->getValueSI());
}

void ChannelSetupWidget::slot_emitSetupChanged()
{
    if (setup) {
        emit setup->signal_setupChanged();
        return;
    }
    qDebug() << "void ChannelSetupWidget::slot_emitSetupChanged()"
             << "Channel setup deleted before ChannelSetupWidget. Delete ChannelSetupWidget first!";
}

// The span matters as soon as one end is automatic. With an automatic minimum and a fixed maximum,
// the minimum box is disabled while the maximum and the span can be edited.
void ChannelSetupWidget::slot_autoscale()
{
    if (!setup)
        return;
    minSpanBox->setEnabled(setup->autorangeMin || setup->autorangeMax);
    rangeMinBox->setEnabled(!setup->autorangeMin);
    rangeMaxBox->setEnabled(!setup->autorangeMax);
}

// The sign is dropped for display only: -2 shows two decimals here and the setup's value is not
// touched.
void ChannelSetupWidget::slot_decimals(int decimals)
{
    const int shown = decimals < 0 ? -decimals : decimals;
    for (SpinBoxWithUnit* box : valueEditors())
        box->setDecimals(shown);
}

// Moves the unit selector and value boxes to the quantity, then sets which editors apply to it. It
// also runs during construction, so a discrete quantity resets filter, decimals and sampling there
// too.
void ChannelSetupWidget::slot_quantity(Quantity quantity)
{
    if (!setup)
        return;
    setup->unitType = quantity;
    if (unitBox->getQuantity() != quantity)
        unitBox->slot_setQuantity(quantity);
    rangeMinBox->slot_setQuantity(quantity);
    rangeMaxBox->slot_setQuantity(quantity);

    // A temperature span is a difference, so it is offered only in units that start at absolute
    // zero. A span of 10 K must stay 10 K, while 10 °C converted as a temperature would become
    // 283.15 K.
    minSpanBox->setAllowedUnits(quantity == QuantityTemperature ? QStringList{QStringLiteral("K"), QStringLiteral("°R")}
                                                                : QStringList());
    for (SpinBoxWithUnit* box : {minSpanBox, warningLowBox, warningHighBox, alarmLowBox, alarmHighBox})
        box->slot_setQuantity(quantity);

    setRowShown(labelsEdit, quantity == QuantityBitfield || quantity == QuantityEnumerated);

    const bool discrete = isDiscreteQuantity(quantity);
    if (discrete) {
        filterBox->setValue(0.0);
        decimalsBox->setValue(0);
        samplingBox->setCurrentIndex(0);
    }
    filterBox->setEnabled(!discrete && filterAllowed());
    decimalsBox->setEnabled(!discrete);
    samplingBox->setEnabled(!discrete);
    unitBox->setVisible(!discrete);

    // These checks must follow the general rule above, which has just enabled the sampling box for
    // analog quantities. User input channels are also forced to index 0, while dyno channels keep
    // their mode and are only locked.
    if (setup->flags & UserInputChannel) {
        samplingBox->setCurrentIndex(0);
        samplingBox->setEnabled(false);
    }
    if (setup->flags & (EngineDyno | VehicleDyno))
        samplingBox->setEnabled(false);
}

void ChannelSetupWidget::slot_quantityAutosetup(Quantity quantity)
{
    // Both ends go to auto first because that lifts the bounds. With a fixed range of 20 to 100,
    // the maximum could not be set to 0 while the minimum still held it at 20.
    autoMinBox->setChecked(true);
    autoMaxBox->setChecked(true);
    minSpanBox->setValue(0.0);
    rangeMaxBox->setValue(0.0);
    rangeMinBox->setValue(0.0);
    decimalsBox->setValue(0);

    switch (quantity) {
    case QuantityTime:
        unitBox->setUnitByName(QStringLiteral("ms"));
        decimalsBox->setValue(1);
        // 0.01 s, which reads as 10 ms in the unit chosen above.
        minSpanBox->slot_setValueSI(0.01);
        break;
    case QuantitySpeed:
    case QuantityTemperature:
        // setValue, unlike slot_setValueSI, takes the number in the displayed unit, so the span is
        // 100 of whichever unit is selected.
        minSpanBox->setValue(100.0);
        break;
    case QuantityPressure:
        // 100000 Pa, which is 1 bar.
        minSpanBox->slot_setValueSI(100000.0);
        break;
    case QuantityTimingAngle:
        decimalsBox->setValue(1);
        minSpanBox->slot_setValueSI(50.0);
        break;
    case QuantityVoltage:
        minSpanBox->slot_setValueSI(10.0);
        decimalsBox->setValue(1);
        break;
    case QuantityFraction:
        autoMinBox->setChecked(false);
        autoMaxBox->setChecked(false);
        // The minimum is still 0 from the reset above, so the fixed range becomes 0 to 1, or 0 to
        // 100 %.
        rangeMaxBox->slot_setValueSI(1.0);
        break;
    case QuantityRotationalSpeed:
        // 1000 revolutions per minute in rad/s: 1000 × 2π / 60.
        minSpanBox->slot_setValueSI(104.71975511965977);
        break;
    case QuantityAirFuelRatio:
        autoMinBox->setChecked(false);
        autoMaxBox->setChecked(false);
        decimalsBox->setValue(2);
        // The maximum has to be raised first. Both ends are 0 and fixed at this point, so the
        // minimum is capped at 0 and 0.5 would not be accepted until the maximum is 1.5.
        rangeMaxBox->slot_setValueSI(1.5);
        rangeMinBox->slot_setValueSI(0.5);
        break;
    default:
        break;
    }
}

void ChannelSetupWidget::slot_unit(const Unit* unit)
{
    for (SpinBoxWithUnit* box : valueEditors())
        box->slot_setUnit(unit);
}

// Without a setup nothing forbids the filter, so the answer is true.
bool ChannelSetupWidget::filterAllowed() const
{
    return !setup || !setup->filterFixed;
}

// Index 0 goes without a filter, so the time constant is cleared as well as locked. Going back to
// another mode unlocks the box but does not bring the old value back: 0.5 has become 0 and stays
// 0.
void ChannelSetupWidget::slot_sampling(int sampling)
{
    filterBox->setEnabled(sampling != 0 && filterAllowed());
    if (sampling == 0)
        filterBox->setValue(0.0);
}
