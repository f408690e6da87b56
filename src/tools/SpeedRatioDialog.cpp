/*
 * Shows a run's engine speed ratio beside the peak engine speed it leads to, and writes a chosen
 * ratio and source back to this run or to the visible runs. Each box recalculates the other
 * through the run, while calculatedRatio remembers the ratio across changes of source. A new
 * source passes through slot_updateWidgetAvailability, which enables the boxes only for a
 * calculated speed and then has showWhatSourceGives fill them. The selector, run and runs may each
 * be null, so the slots check them before use.
 */
#include "tools/SpeedRatioDialog.h"

#include "analysis/LoadedRunListModel.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "lib/ui/EditorLinks.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"
#include "widgets/numbers/LayoutLine.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// 1 rad/s is about 9.549 RPM, so 100 rad/s becomes about 955.
constexpr double radPerSecondToRpm = 60.0 / (2.0 * std::numbers::pi);

// Climbs from the view's model through any chain of proxies to the list of runs. The result is
// null when the widget is no item view or the chain ends in another model.
LoadedRunListModel* speedRatioModelOf(QWidget* widget)
{
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    QAbstractItemModel* model = view ? view->model() : nullptr;
    while (model) {
        if (auto* runs = qobject_cast<LoadedRunListModel*>(model))
            return runs;
        auto* proxy = qobject_cast<QAbstractProxyModel*>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return nullptr;
}

DelayedDoubleSpinBox* speedRatioBox(QWidget* parent, int decimals)
{
    auto* box = new DelayedDoubleSpinBox(parent);
    box->setDecimals(decimals);
    // The minimum doubles as the mark for no value, which is why the apply slots compare with
    // minimum() before they store a ratio.
    box->setRange(1e-20, std::numeric_limits<double>::infinity());
    // A value nothing gives (no engine speed, an empty selection) sits at the minimum.
    box->setSpecialValueText(QStringLiteral("?"));
    return box;
}

// Shows a value, or "?" for one that is no number or none above the minimum.
void showValue(DelayedDoubleSpinBox* box, double value)
{
    box->setValueSilently(std::isfinite(value) && value > box->minimum() ? value : box->minimum());
}

} // namespace

SpeedRatioDialog::SpeedRatioDialog(RunData* run, QWidget* parent, LoadedRunListModel* runs, Opening opening)
    : QDialog(parent)
    , run(run)
    , runs(runs ? runs : speedRatioModelOf(parent))
{
    setWindowTitle(tr("Engine Speed"));
    auto* form = new QFormLayout(this);
    title = new QLabel(tr("Run: ") + (run ? run->getTimestampString() : QString()), this);
    title->setAlignment(Qt::AlignCenter);
    form->addRow(title);
    form->addRow(new LayoutLine(this));

    // OBD and CAN speeds leave no source to choose here, so selector stays null for them, as it
    // does without a run.
    const int source = run ? run->getDynoSetting(IdEngineSpeedSource, 0, 0).toInt() : SourceObd;
    if (source != SourceObd && source != SourceCanChannel) {
        selector = new QComboBox(this);
        form->addRow(tr("Engine speed source"), selector);
    }

    // The ratio a calculated engine speed starts from: the run's (the one it was
    // calculated with, or the one its engine speed has at its peak), else its setting.
    if (run) {
        const double stored = run->getRunInfo(RunField_engineSpeedRatio, qQNaN()).toDouble();
        const double setting = run->getDynoSettingDouble(IdEngineSpeedRatio, 0, 0.0);
        // Each step needs a positive figure: a stored NaN and a setting of 0 give 1.0.
        calculatedRatio = std::isfinite(stored) && stored > 0.0 ? stored : (setting > 0.0 ? setting : 1.0);
    }
    ratio = speedRatioBox(this, 3);
    ratio->setSingleStep(0.01);
    form->addRow(tr("Speed ratio"), ratio);
    peak = speedRatioBox(this, 0);
    peak->setSuffix(QStringLiteral("RPM"));
    form->addRow(tr("Peak engine speed in selection"), peak);
    form->addRow(new LayoutLine(this));

    applyThis = new QPushButton(tr("Apply to this run"), this);
    applyAll = new QPushButton(tr("Apply to all visible runs"), this);
    setInRunTab = new QPushButton(tr("Set this ratio in RUN tab"), this);
    // This edition has no RUN tab.
    setInRunTab->setEnabled(false);
    form->addRow(applyThis);
    form->addRow(applyAll);
    form->addRow(setInRunTab);
    // The member is meant, not the parameter of the same name: the parameter may be null while the
    // parent's view supplied the list.
    applyAll->setEnabled(this->runs != nullptr);

    connect(ratio, &DelayedDoubleSpinBox::signal_delayedValueChanged, this, &SpeedRatioDialog::slot_speedRatioChanged);
    connect(peak, &DelayedDoubleSpinBox::signal_delayedValueChanged, this,
            &SpeedRatioDialog::slot_peakEngineSpeedInSelectionChanged);
    connect(applyThis, &QPushButton::clicked, this, &SpeedRatioDialog::slot_applyToThisRun);
    connect(applyAll, &QPushButton::clicked, this, &SpeedRatioDialog::slot_applyToAllRuns);
    connect(setInRunTab, &QPushButton::clicked, this, &SpeedRatioDialog::slot_setRatioInRunTab);

    buildSelector();
    if (selector) {
        selector->setCurrentIndex(source);
        // setCurrentIndex signals only a real change. The explicit emit runs
        // slot_updateWidgetAvailability even if the index was already right, so the boxes get
        // their first values.
        emit selector->currentIndexChanged(selector->currentIndex());
    } else {
        slot_updateWidgetAvailability();
    }
    // An applied source is computed a moment later: the figures follow it.
    if (run)
        connect(run, &RunData::signal_vectorsChanged, this, &SpeedRatioDialog::showWhatSourceGives);

    resize(400, sizeHint().height());
    if (opening == Opening::Run)
        exec();
}

void SpeedRatioDialog::buildSelector()
{
    if (!selector)
        return;
    QComboBox* editor = nullptr;
    if (dynoSettings) {
        dynoSettings->declareIfNeeded();
        if (dynoSettings->isDeclared(IdEngineSpeedSource))
            if (DynoSetting* setting = dynoSettings->getSetting(IdEngineSpeedSource, 0))
                editor = setting->getWidget<QComboBox>(WidgetComboBox);
    }
    if (editor) {
        linkComboBoxes(editor, selector, true);
        // The selector follows the global editor but never changes it.
        QObject::disconnect(selector, nullptr, editor, nullptr);
    }
    // Connected after the linking, so index changes made by it do not reach the slot before the
    // constructor selects the run's own source.
    connect(selector, &QComboBox::currentIndexChanged, this, &SpeedRatioDialog::slot_updateWidgetAvailability);
}

void SpeedRatioDialog::slot_speedRatioChanged(double speedRatio)
{
    if (!run)
        return;
    // Kept apart from the box, so the ratio returns when the user switches to another source and
    // back.
    calculatedRatio = speedRatio;
    // Signals that peak emits during this write are blocked; otherwise the peak, shown without
    // decimals, could come back through the other slot and shift the ratio just entered.
    const QSignalBlocker blocker(peak);
    showValue(peak, run->getPeakEngineSpeedForRatio(speedRatio) * radPerSecondToRpm);
}

void SpeedRatioDialog::slot_peakEngineSpeedInSelectionChanged(double engineSpeed)
{
    if (!run)
        return;
    // The peak box holds RPM and the run expects rad/s: 9549 RPM goes in as about 1000.
    calculatedRatio = run->getEngineSpeedRatioForPeak(engineSpeed / radPerSecondToRpm);
    const QSignalBlocker blocker(ratio);
    showValue(ratio, calculatedRatio);
}

void SpeedRatioDialog::slot_updateWidgetAvailability()
{
    // A run without a selector has no index: its ratio comes from elsewhere.
    const bool calculated = selector && selector->currentIndex() == SourceCalculated;
    // The index is compared with a source constant, so the selector's entries must stand in the
    // order of those constants.
    ratio->setEnabled(calculated);
    peak->setEnabled(calculated);
    showWhatSourceGives();
}

void SpeedRatioDialog::showWhatSourceGives()
{
    if (!run)
        return;
    // The source the run was computed with; a run without that record falls back to its setting.
    const int applied
        = run->getRunInfo(RunField_engineSpeedSource, run->getDynoSetting(IdEngineSpeedSource, 0, 0)).toInt();
    const int chosen = selector ? selector->currentIndex() : applied;
    if (chosen == SourceCalculated) {
        // The peak the ratio gives from the road speed, whatever the run was computed with.
        showValue(ratio, calculatedRatio);
        // Works from the value the box now holds, so that peak and ratio on screen belong
        // together.
        showValue(peak, run->getPeakEngineSpeedForRatio(ratio->value()) * radPerSecondToRpm);
    } else if (chosen == applied) {
        showValue(ratio, run->getRunInfo(RunField_engineSpeedRatio, qQNaN()).toDouble());
        showValue(peak, run->getRunInfo(RunField_peakEngineSpeed, qQNaN()).toDouble() * radPerSecondToRpm);
    } else {
        // Known once the run is computed with it.
        showValue(ratio, qQNaN());
        showValue(peak, qQNaN());
    }
}

void SpeedRatioDialog::slot_applyToThisRun()
{
    if (!run)
        return;
    // "?" is no ratio to store.
    if (ratio->value() > ratio->minimum())
        run->setDynoSetting(IdEngineSpeedRatio, ratio->value(), 0);
    // Without a selector only the ratio is written and the run's source setting is left alone.
    if (selector)
        run->setDynoSetting(IdEngineSpeedSource, selector->currentIndex(), 0);
    slot_updateWidgetAvailability();
}

void SpeedRatioDialog::slot_applyToAllRuns()
{
    if (!runs)
        return;
    // The same guard as for a single run: the marker value must not reach the runs as a ratio.
    if (ratio->value() > ratio->minimum())
        runs->setEngineSpeedRatioOfVisibleRuns(ratio->value());
    if (selector)
        runs->setEngineSpeedSourceOfVisibleRuns(selector->currentIndex());
    slot_updateWidgetAvailability();
}

void SpeedRatioDialog::slot_setRatioInRunTab()
{
    // Nothing to set: this edition has no RUN tab.
}
