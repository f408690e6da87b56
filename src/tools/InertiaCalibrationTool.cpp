/*
 * Lets one set of inertias and loss factors be tried on several runs together. addRun records what
 * a run holds before anything is written to it; applyToRuns copies the editor values into the held
 * runs, and restoreRuns writes the recorded values back, both through writeRun. Runs are held by
 * QPointer, so the methods that write to them call dropClosedRuns first and can then use the
 * pointers unchecked. Ok applies and closes, Cancel and Escape go through reject and restore, and
 * the values can also be sent on to the editors of the dyno settings.
 */
#include "tools/InertiaCalibrationTool.h"

#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "lib/Quantity.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "tools/CalibrationSupport.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <limits>

namespace {

constexpr double toolInfinity = std::numeric_limits<double>::infinity();

// The profile's roller count is clamped because it indexes arrays of MaxRollers entries: a profile
// with 6 rollers gives 4, a negative count gives 0.
int rollersOf(const RunData* run)
{
    return qBound(0, int(run->getDeviceProfile().rollers), InertiaCalibrationTool::MaxRollers);
}

SpinBoxWithUnit* toolEditor(QWidget* parent, Quantity quantity)
{
    auto* editor = new SpinBoxWithUnit(parent, quantity);
    editor->setRangeSI(0.0, toolInfinity);
    return editor;
}

QPushButton* toolButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Without a focus policy a click leaves the keyboard focus in the spin box being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The order at the end matters: addRun has to fill the first record before the editors can be set
// from it, and it writes nothing to the run while that is the only one held. Otherwise the
// editors' start values would overwrite the run's own. The constructor also shows the window
// itself.
InertiaCalibrationTool::InertiaCalibrationTool(RunData* firstRun, QWidget* parent)
    : QDialog(parent)
{
    layout = new QFormLayout(this);
    description = CalibrationSupport::textLabel(
        tr("This tool is used for adjusting rotational inertia value with use of specially prepared double ramp "
           "test.\n\nAdjust \"Engine inertia\" to have consistent power reading between runs on different "
           "gears.\n\nAdjust other inertia values to have consistent power reading on acceleration and deceleration "
           "ramp.\n\n")
            + tr("LOADED RUNS:"),
        this, CalibrationSupport::stepTextColor());
    layout->addRow(description);

    zeroButton = toolButton(tr("Zero Loss Model"), this);
    connect(zeroButton, &QPushButton::clicked, this, &InertiaCalibrationTool::slot_zeroLossModel);
    layout->addRow(zeroButton);
    resetButton = toolButton(tr("Reset / Update Loss Model"), this);
    connect(resetButton, &QPushButton::clicked, this, &InertiaCalibrationTool::slot_resetLossModel);
    layout->addRow(resetButton);

    engineInertia = toolEditor(this, QuantityInertia);
    engineInertia->setDecimals(3);
    layout->addRow(tr("PROJECT / Engine inertia"), engineInertia);
    drivetrainInertia = toolEditor(this, QuantityInertia);
    layout->addRow(tr("PROJECT / Drivetrain inertia"), drivetrainInertia);
    for (int i = 0; i < MaxRollers; ++i) {
        rollerInertia[i] = toolEditor(this, QuantityInertia);
        layout->addRow(tr("SETTINGS / Roller") + QStringLiteral(" %1 ").arg(i + 1) + tr("/ inertia"), rollerInertia[i]);
    }
    lossFromLoad = toolEditor(this, QuantityFraction);
    layout->addRow(tr("Loss from load"), lossFromLoad);
    lossFromSlip = toolEditor(this, QuantityFraction);
    layout->addRow(tr("Loss from slip"), lossFromSlip);

    saveButton = toolButton(tr("Save to dyno settings"), this);
    connect(saveButton, &QPushButton::clicked, this, &InertiaCalibrationTool::slot_saveToDynoSettings);
    layout->addRow(saveButton);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    // Enter then applies the values and leaves the window open, instead of closing it through Ok.
    buttons->button(QDialogButtonBox::Apply)->setDefault(true);
    connect(buttons, &QDialogButtonBox::clicked, this, &InertiaCalibrationTool::slot_buttonBoxClicked);
    layout->addRow(buttons);

    addRun(firstRun);
    setWindowTitle(tr("Inertia Calibration"));
    setMinimumWidth(450);
    // The wrapped description keeps the height it needs at the narrowest width.
    const QMargins margins = layout->contentsMargins();
    description->setMinimumHeight(description->heightForWidth(450 - margins.left() - margins.right()));
    // Empty when firstRun was null; the editors then keep their start values.
    if (!records.isEmpty()) {
        const RunRecord_t& first = records.first();
        engineInertia->slot_setValueSI(first.engineInertia);
        drivetrainInertia->slot_setValueSI(first.drivetrainInertia);
        // Rollers the first run does not have were left at 0.0 in its record, so their editors
        // show 0.
        for (int i = 0; i < MaxRollers; ++i)
            rollerInertia[i]->slot_setValueSI(first.rollerInertias[i]);
        lossFromLoad->slot_setValueSI(first.lossFromLoadFactor);
        lossFromSlip->slot_setValueSI(first.lossFromSlipFactor);
    }
    show();
}

SpinBoxWithUnit* InertiaCalibrationTool::rollerInertiaEditor(int roller) const
{
    return roller >= 0 && roller < MaxRollers ? rollerInertia[roller] : nullptr;
}

// Being const, this skips closed runs instead of dropping their records, so the list can be
// shorter than records.
QList<RunData*> InertiaCalibrationTool::runs() const
{
    QList<RunData*> out;
    for (const RunRecord_t& record : records)
        if (record.run)
            out.append(record.run);
    return out;
}

// Closed runs are cleared out first, then duplicates are refused: a second record of the same run
// would be taken from values already applied, and restoring it would undo the restore from the
// first.
void InertiaCalibrationTool::addRun(RunData* run)
{
    if (!run)
        return;
    dropClosedRuns();
    for (const RunRecord_t& record : std::as_const(records))
        if (record.run == run)
            return;
    // The record has to be complete before applyToRuns is called below, because that call
    // overwrites the very values Cancel must bring back.
    RunRecord_t record;
    record.run = run;
    record.engineInertia = run->getProjectInfo(ProjectField_engineInertia, 0.0).toDouble();
    record.drivetrainInertia = run->getProjectInfo(ProjectField_drivetrainInertia, 0.0).toDouble();
    for (int i = 0; i < rollersOf(run); ++i)
        record.rollerInertias[i] = run->getRollerInertia(i);
    record.lossFromLoadFactor = run->getDynoSetting(IdLossFromLoadFactor, 0, 0.0).toDouble();
    record.lossFromSlipFactor = run->getDynoSetting(IdLossFromSlipFactor, 0, 0.0).toDouble();
    record.label = new QLabel(run->getTimestampString(), this);
    // Under the description: the latest run comes first.
    layout->insertRow(1, record.label);
    records.append(record);
    // From the second run on, the new run takes over the editor values at once, so that the held
    // runs are comparable. A single run is left untouched until Apply, Ok or the save button.
    if (records.size() >= 2)
        applyToRuns();
}

void InertiaCalibrationTool::dropClosedRuns()
{
    // Backward, because removeAt shifts the later records down: after removing index 1 of 3, the
    // old index 2 sits at 1 and has already been checked.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (records.at(i).run)
            continue;
        // removeRow also deletes the label, so the row must go while the record still gives access
        // to it.
        if (QLabel* label = records.at(i).label)
            layout->removeRow(label);
        records.removeAt(i);
    }
}

// Shared by applying and restoring, so both write the same set of values. The run must not be
// null, and rollers must hold at least rollersOf(run) values; both callers pass arrays of
// MaxRollers.
void InertiaCalibrationTool::writeRun(RunData* run, double engine, double drivetrain, const double* rollers,
                                      double fromLoad, double fromSlip)
{
    run->setProjectInfo(ProjectField_engineInertia, engine, true);
    run->setProjectInfo(ProjectField_drivetrainInertia, drivetrain, true);
    for (int j = 0; j < rollersOf(run); ++j)
        run->setRollerInertia(j, rollers[j]);
    run->setDynoSetting(IdLossFromLoadFactor, fromLoad, 0);
    run->setDynoSetting(IdLossFromSlipFactor, fromSlip, 0);
}

// The records are not changed here, so however often values are applied, restoreRuns still returns
// to those from the time the run was added.
void InertiaCalibrationTool::applyToRuns()
{
    dropClosedRuns();
    double rollers[MaxRollers];
    for (int i = 0; i < MaxRollers; ++i)
        rollers[i] = rollerInertia[i]->getValueSI();
    for (const RunRecord_t& record : std::as_const(records))
        writeRun(record.run, engineInertia->getValueSI(), drivetrainInertia->getValueSI(), rollers,
                 lossFromLoad->getValueSI(), lossFromSlip->getValueSI());
}

void InertiaCalibrationTool::restoreRuns()
{
    dropClosedRuns();
    for (const RunRecord_t& record : std::as_const(records))
        writeRun(record.run, record.engineInertia, record.drivetrainInertia, record.rollerInertias,
                 record.lossFromLoadFactor, record.lossFromSlipFactor);
}

void InertiaCalibrationTool::slot_buttonBoxClicked(QAbstractButton* button)
{
    // Dispatch goes by role, which the standard buttons bring along: Ok has AcceptRole, Cancel
    // RejectRole and Apply ApplyRole.
    switch (buttons->buttonRole(button)) {
    case QDialogButtonBox::ApplyRole:
        applyToRuns();
        break;
    case QDialogButtonBox::AcceptRole:
        applyToRuns();
        emit signal_closeEvent();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        // The override below, which restores the runs and emits the signal itself.
        reject();
        break;
    default:
        break;
    }
}

void InertiaCalibrationTool::reject()
{
    // Restoring comes before the signal, so a directly connected receiver already sees the
    // recorded values.
    restoreRuns();
    emit signal_closeEvent();
    QDialog::reject();
}

void InertiaCalibrationTool::closeEvent(QCloseEvent* event)
{
    // The window's close button keeps what was applied.
    emit signal_closeEvent();
    // QDialog::closeEvent is deliberately not called: it would go through reject and so restore
    // the runs.
    event->accept();
}

// Three zero coefficients are still a stored model, unlike the empty list written by
// slot_resetLossModel, so LossModelCalculator::openModel would show them instead of starting a
// fit.
void InertiaCalibrationTool::slot_zeroLossModel()
{
    dropClosedRuns();
    for (const RunRecord_t& record : std::as_const(records))
        record.run->setDynoSetting(IdLossModel, QVariant::fromValue(QList<double>{0.0, 0.0, 0.0}), 0);
}

void InertiaCalibrationTool::slot_resetLossModel()
{
    // An empty model makes the next recalculation fit a new one.
    dropClosedRuns();
    for (const RunRecord_t& record : std::as_const(records))
        record.run->setDynoSetting(IdLossModel, QVariant::fromValue(QList<double>()), 0);
}

// Hands the roller inertias and loss factors to the settings editors, after applying the values to
// the held runs. Engine and drivetrain inertia are not among them, as they are written as project
// fields of a run.
void InertiaCalibrationTool::slot_saveToDynoSettings()
{
    const int rollers = qBound(0, int(deviceProfile.rollers), MaxRollers);
    // The settings about to be changed are collected first so that a refusal comes before anything
    // is written. With 2 rollers the list has four entries: the inertias 0 and 1 and the two loss
    // factors.
    QList<QPair<DynoSettingId, int>> written;
    for (int i = 0; i < rollers; ++i)
        written.append({IdInertia, i});
    written.append({IdLossFromLoadFactor, 0});
    written.append({IdLossFromSlipFactor, 0});
    if (CalibrationSupport::refuseLockedSettings(written, this))
        return;
    applyToRuns();
    // A setting without an editor of this type is passed over, and the others are still written.
    for (int i = 0; i < rollers; ++i)
        if (auto* editor = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdInertia, i, WidgetSpinBoxWithUnit))
            editor->slot_setValueSI(rollerInertia[i]->getValueSI());
    if (auto* editor
        = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdLossFromLoadFactor, 0, WidgetSpinBoxWithUnit))
        editor->slot_setValueSI(lossFromLoad->getValueSI());
    if (auto* editor
        = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdLossFromSlipFactor, 0, WidgetSpinBoxWithUnit))
        editor->slot_setValueSI(lossFromSlip->getValueSI());
}
