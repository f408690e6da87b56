/*
 * Builds the range dialog and turns its three pairs of bounds into selections on runs. Each SELECT
 * button leads through its slot to select(), which checks the bounds and passes them in SI units
 * to the run or to the hook for all visible runs; updatePlotSelection() then shows the result.
 * Marking in the plot goes the other way: the plot calls back and the dialog merely emits a
 * signal. The run may be null, and the plot and its selection function may be absent.
 */
#include "tables/RunRangeDialog.h"

#include "app/MySettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ui/EditorLinks.h"
#include "runs/RunData.h"
#include "tables/RunRangeHooks.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace {

const char* const rangeModeObjectName = "comboBox_settings_defaultDisplayRangeSelectionMode";

} // namespace

RunRangeDialog::RunRangeDialog(RunData* runData, QWidget* parent)
    : QDialog(parent)
    , run(runData)
{
    // The callback captures this, so the plot must not outlive the dialog; making the plot a child
    // of the dialog ties the two lifetimes together.
    RunRangeHooks::Plot_t created = RunRangeHooks::hooks().createPlot(
        this, run, [this](double start, double end) { emit signal_newSelection(start, end); });
    plot = created.widget;
    setPlotSelection = created.setSelection;
    // With no plot from the hook an empty frame takes its place, so the layout code below and
    // updatePlotSelection() can use the pointer without a check.
    if (!plot)
        plot = new QFrame(this);
    plot->setParent(this);
    plot->setMinimumHeight(100);
    // Only a plot derived from QFrame has a frame to style; for other widgets the cast gives null
    // and the step is skipped.
    if (auto* frame = qobject_cast<QFrame*>(plot)) {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
        frame->setLineWidth(0);
    }

    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(plot);
    plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    MySettings& settings = MySettings::instance();
    const double infinity = std::numeric_limits<double>::infinity();
    // Name, range and default are set before the binding, which works on a box that is already
    // complete. The name must differ for each box, as it identifies the setting.
    auto makeBox = [&](Quantity quantity, const char* name, double defaultSI) {
        auto* box = new SpinBoxWithUnit(this, quantity);
        box->setObjectName(QStringLiteral("RunRangeDialog/") + QLatin1String(name));
        box->setRangeSI(0.0, infinity);
        box->slot_setValueSI(defaultSI);
        settings.bindSpinBoxWithUnit(box);
        return box;
    };
    // 1000 to 6000 rpm, 50 to 100 km/h, 0 to 60 s.
    engineSpeedMin = makeBox(QuantityRotationalSpeed, "engineSpeedMin", 1000.0 * 2.0 * M_PI / 60.0);
    // Bounds are held in SI units: 6000 rpm is 6000 * 2π / 60, about 628.3 rad/s.
    engineSpeedMax = makeBox(QuantityRotationalSpeed, "engineSpeedMax", 6000.0 * 2.0 * M_PI / 60.0);
    // Dividing km/h by 3.6 gives m/s, so 50 km/h is stored as about 13.9.
    dynoSpeedMin = makeBox(QuantitySpeed, "dynoSpeedMin", 50.0 / 3.6);
    dynoSpeedMax = makeBox(QuantitySpeed, "dynoSpeedMax", 100.0 / 3.6);
    runTimeMin = makeBox(QuantityTime, "runTimeMin", 0.0);
    runTimeMax = makeBox(QuantityTime, "runTimeMax", 60.0);

    using Slot = void (RunRangeDialog::*)();
    auto addRow = [&](SpinBoxWithUnit* min, SpinBoxWithUnit* max, Slot one, Slot all) {
        auto* selectButton = new QPushButton(tr("SELECT"), this);
        auto* selectAllButton = new QPushButton(tr("SELECT IN ALL VISIBLE RUNS"), this);
        connect(selectButton, &QPushButton::clicked, this, one);
        connect(selectAllButton, &QPushButton::clicked, this, all);
        auto* row = new QHBoxLayout;
        row->addWidget(min);
        row->addWidget(max);
        row->addWidget(selectButton);
        row->addWidget(selectAllButton);
        form->addRow(QString(), row);
    };
    addRow(engineSpeedMin, engineSpeedMax, &RunRangeDialog::slot_selectEngineSpeed,
           &RunRangeDialog::slot_selectEngineSpeedInAll);
    addRow(dynoSpeedMin, dynoSpeedMax, &RunRangeDialog::slot_selectDynoSpeed,
           &RunRangeDialog::slot_selectDynoSpeedInAll);
    addRow(runTimeMin, runTimeMax, &RunRangeDialog::slot_selectRunTime, &RunRangeDialog::slot_selectRunTimeInAll);

    // The SETTINGS tab's choice; without that tab a box of our own keeps the same setting.
    modeComboBox = new QComboBox(this);
    QComboBox* settingsBox
        = mainWindow ? mainWindow->findChild<QComboBox*>(QLatin1String(rangeModeObjectName)) : nullptr;
    if (settingsBox) {
        linkComboBoxes(settingsBox, modeComboBox, true);
    } else {
        // The texts come from the settings when they are filled in; the built-in list is a
        // fallback so that the box is never left empty.
        QStringList modes = settings.enumerationTexts.value(MySettings::EnumDisplayRangeModes);
        if (modes.isEmpty())
            modes = {tr("Top speed to local minimum backward"), tr("Top speed to local minimum forward"),
                     tr("Whole run")};
        modeComboBox->addItems(modes);
        modeComboBox->setObjectName(QLatin1String(rangeModeObjectName));
        settings.bindComboBox(modeComboBox);
    }
    form->addRow(tr("Automatic selection mode"), modeComboBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);

    setWindowTitle(tr("Display Range"));
    resize(1000, 600);
}

void RunRangeDialog::slot_selectEngineSpeed()
{
    select(0, false);
}

void RunRangeDialog::slot_selectDynoSpeed()
{
    select(1, false);
}

void RunRangeDialog::slot_selectRunTime()
{
    select(2, false);
}

void RunRangeDialog::slot_selectEngineSpeedInAll()
{
    select(0, true);
}

void RunRangeDialog::slot_selectDynoSpeedInAll()
{
    select(1, true);
}

void RunRangeDialog::slot_selectRunTimeInAll()
{
    select(2, true);
}

// The kind is 0 for engine speed, 1 for dyno speed and 2 for run time. The same number goes on to
// the run and to the hook, so all of them must agree on its meaning.
void RunRangeDialog::select(int kind, bool allVisibleRuns)
{
    const SpinBoxWithUnit* minBox = kind == 0 ? engineSpeedMin : kind == 1 ? dynoSpeedMin : runTimeMin;
    const SpinBoxWithUnit* maxBox = kind == 0 ? engineSpeedMax : kind == 1 ? dynoSpeedMax : runTimeMax;
    const double min = minBox->getValueSI();
    const double max = maxBox->getValueSI();
    // Written as a negated comparison so that equal bounds and NaN are refused along with reversed
    // ones: 3000 to 3000 rpm shows the error and leaves the runs untouched.
    if (!(min < max)) {
        showError(QStringLiteral("Invalid range"), this);
        return;
    }
    if (allVisibleRuns)
        RunRangeHooks::hooks().selectRangeOfVisibleRuns(kind, min, max);
    else if (run)
        run->selectRange(kind, min, max);
    // The span is read back from the run because the bounds may be speeds, while the plot takes
    // seconds. The call also follows a selection in all runs, since this run may be among them.
    updatePlotSelection();
}

void RunRangeDialog::updatePlotSelection()
{
    // Calling an empty std::function would throw, so a missing plot function ends the update here.
    if (!run || !setPlotSelection)
        return;
    const QPair<double, double> selection = run->getSelection();
    // Showing the run's own selection must not look like a new one marked by the user. The earlier
    // blocked state is put back instead of a plain false, so a block set by a caller survives.
    const bool blocked = plot->blockSignals(true);
    setPlotSelection(selection.first, selection.second);
    plot->blockSignals(blocked);
}
