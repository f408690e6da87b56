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

#include <limits>
#include <numbers>

namespace {

constexpr double radPerSecondToRpm = 60.0 / (2.0 * std::numbers::pi);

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
    box->setRange(1e-20, std::numeric_limits<double>::infinity());
    return box;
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

    const int source = run ? run->getDynoSetting(IdEngineSpeedSource, 0, 0).toInt() : SourceObd;
    if (source != SourceObd && source != SourceCanChannel) {
        selector = new QComboBox(this);
        form->addRow(tr("Engine speed source"), selector);
    }

    ratio = speedRatioBox(this, 3);
    ratio->setSingleStep(0.01);
    ratio->setValueSilently(run ? run->getRunInfo(RunField_engineSpeedRatio, 1.0).toDouble() : 1.0);
    form->addRow(tr("Speed ratio"), ratio);
    peak = speedRatioBox(this, 0);
    peak->setSuffix(QStringLiteral("RPM"));
    // −∞ (an empty selection) shows as the box's minimum.
    peak->setValueSilently(run ? run->getRunInfo(RunField_peakEngineSpeed, 0.0).toDouble() * radPerSecondToRpm : 0.0);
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
        emit selector->currentIndexChanged(selector->currentIndex());
    } else {
        slot_updateWidgetAvailability();
    }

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
    connect(selector, &QComboBox::currentIndexChanged, this, &SpeedRatioDialog::slot_updateWidgetAvailability);
}

void SpeedRatioDialog::slot_speedRatioChanged(double speedRatio)
{
    if (!run)
        return;
    const QSignalBlocker blocker(peak);
    peak->setValue(run->getPeakEngineSpeedForRatio(speedRatio) * radPerSecondToRpm);
}

void SpeedRatioDialog::slot_peakEngineSpeedInSelectionChanged(double engineSpeed)
{
    if (!run)
        return;
    const QSignalBlocker blocker(ratio);
    ratio->setValue(run->getEngineSpeedRatioForPeak(engineSpeed / radPerSecondToRpm));
}

void SpeedRatioDialog::slot_updateWidgetAvailability()
{
    // A run without a selector has no index: its ratio comes from elsewhere.
    const bool calculated = selector && selector->currentIndex() == SourceCalculated;
    ratio->setEnabled(calculated);
    peak->setEnabled(calculated);
}

void SpeedRatioDialog::slot_applyToThisRun()
{
    if (!run)
        return;
    run->setDynoSetting(IdEngineSpeedRatio, ratio->value(), 0);
    if (selector)
        run->setDynoSetting(IdEngineSpeedSource, selector->currentIndex(), 0);
    slot_updateWidgetAvailability();
}

void SpeedRatioDialog::slot_applyToAllRuns()
{
    if (!runs)
        return;
    runs->setEngineSpeedRatioOfVisibleRuns(ratio->value());
    if (selector)
        runs->setEngineSpeedSourceOfVisibleRuns(selector->currentIndex());
    slot_updateWidgetAvailability();
}

void SpeedRatioDialog::slot_setRatioInRunTab()
{
    // Nothing to set: this edition has no RUN tab.
}
