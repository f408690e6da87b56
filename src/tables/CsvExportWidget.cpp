/*
 * Collects the options of a CSV export and keeps them in the settings under the given group. The
 * constructor works in a fixed order: default values, object names, dependencies between the
 * options, then the bindings that restore stored values, so that restoring also triggers the
 * dependencies. The getters read straight from the editors, so they reflect the current input, not
 * the state at some earlier confirmation.
 */
#include "tables/CsvExportWidget.h"

#include "app/MySettings.h"
#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

CsvExportWidget::CsvExportWidget(QWidget* parent, const QString& settingsGroup)
    : QWidget(parent)
    , group(settingsGroup)
{
    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);

    presetComboBox = new QComboBox(this);
    sampleSelectionComboBox = new QComboBox(this);
    installMouseWheelGuard(presetComboBox);
    installMouseWheelGuard(sampleSelectionComboBox);
    samplingPeriodSpinBox = new SpinBoxWithUnit(this, QuantityTime);
    numberPrecisionSpinBox = new QSpinBox(this);
    visibleChannelsOnlyCheckBox = new QCheckBox(this);
    removeIntermediateChannelsCheckBox = new QCheckBox(this);
    addInfoHeaderCheckBox = new QCheckBox(this);

    samplingPeriodSpinBox->setDecimals(3);
    // From one millisecond to one day (86400 s). The starting value of 0.01 s means 100 samples
    // per second.
    samplingPeriodSpinBox->setRangeSI(0.001, 86400.0);
    samplingPeriodSpinBox->slot_setValueSI(0.01);
    numberPrecisionSpinBox->setRange(2, 10);
    numberPrecisionSpinBox->setValue(5);
    removeIntermediateChannelsCheckBox->setChecked(true);

    // preset() returns the index, and it is compared with CsvExportPresetRarov, so the order of
    // the items must match the constants.
    presetComboBox->addItems({tr("none"), QStringLiteral("rarov")});
    // The order matters here too: the handlers below compare the index with the CsvSampleSelection
    // constants.
    sampleSelectionComboBox->addItems({tr("all"), tr("selection"), tr("markers")});

    // The bind calls below receive only the widget and no key, so the names must be set before
    // them. The group csvExportDialog gives csvExportDialog/preset, and another group keeps its
    // own set of options.
    const QString prefix = group + QLatin1Char('/');
    presetComboBox->setObjectName(prefix + QStringLiteral("preset"));
    sampleSelectionComboBox->setObjectName(prefix + QStringLiteral("sampleSelection"));
    samplingPeriodSpinBox->setObjectName(prefix + QStringLiteral("samplingPeriod"));
    numberPrecisionSpinBox->setObjectName(prefix + QStringLiteral("numberPrecision"));
    visibleChannelsOnlyCheckBox->setObjectName(prefix + QStringLiteral("visibleChannelsOnly"));
    removeIntermediateChannelsCheckBox->setObjectName(prefix + QStringLiteral("removeIntermediateChannels"));
    addInfoHeaderCheckBox->setObjectName(prefix + QStringLiteral("addInfoHeader"));

    // The dependencies come before the bindings, so they act on the restored values too.
    connect(presetComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // This preset works on the selection only, so the choice is set and locked. Leaving the
        // preset unlocks the box but keeps "selection" chosen.
        if (index == CsvExportPresetRarov) {
            sampleSelectionComboBox->setCurrentIndex(CsvSampleSelectionSelection);
            sampleSelectionComboBox->setEnabled(false);
        } else {
            sampleSelectionComboBox->setEnabled(true);
        }
    });
    // Markers bring their own points, so the sampling period does not apply to them.
    connect(sampleSelectionComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { samplingPeriodSpinBox->setEnabled(index != CsvSampleSelectionMarkers); });
    // Shared by the change signal and the call after the bindings. Exporting visible channels only
    // clears and locks the removal of intermediate ones; switching it off unlocks that box but
    // leaves it unchecked.
    auto applyVisibleOnly = [this](bool visibleOnly) {
        if (visibleOnly)
            removeIntermediateChannelsCheckBox->setChecked(false);
        removeIntermediateChannelsCheckBox->setEnabled(!visibleOnly);
    };
    connect(visibleChannelsOnlyCheckBox, &QCheckBox::stateChanged, this,
            [applyVisibleOnly](int state) { applyVisibleOnly(state != Qt::Unchecked); });

    MySettings& settings = MySettings::instance();
    // The period keeps its SI value and unit: a number shown in ms comes back in ms.
    settings.bindSpinBoxWithUnit(samplingPeriodSpinBox);
    // The bindings from here on follow the dependencies, not the order of the rows in the form.
    settings.bindSpinBox(numberPrecisionSpinBox);
    settings.bindComboBox(sampleSelectionComboBox);
    settings.bindCheckBox(visibleChannelsOnlyCheckBox);
    settings.bindCheckBox(removeIntermediateChannelsCheckBox);
    settings.bindCheckBox(addInfoHeaderCheckBox);
    // Last, so a stored "rarov" wins over a stored sample selection.
    settings.bindComboBox(presetComboBox);
    // A stored "Remove intermediate channels" restored after "Export only visible channels" must not win.
    applyVisibleOnly(visibleChannelsOnlyCheckBox->isChecked());

    form->addRow(tr("Preset"), presetComboBox);
    form->addRow(tr("Samples to export"), sampleSelectionComboBox);
    form->addRow(tr("Export only visible channels"), visibleChannelsOnlyCheckBox);
    form->addRow(tr("Remove intermediate channels"), removeIntermediateChannelsCheckBox);
    form->addRow(tr("Add info header"), addInfoHeaderCheckBox);
    form->addRow(tr("Sampling period"), samplingPeriodSpinBox);
    form->addRow(tr("Number precision"), numberPrecisionSpinBox);

    sampleSelectionComboBox->setToolTip(tr("all - all run samples will be exported\n"
                                           "selection - only samples in selection range will be exported\n"
                                           "markers - only points with markers will be exported"));
    visibleChannelsOnlyCheckBox->setToolTip(
        tr("Only channels which are displayed on analyze widgets will be exported"));
    removeIntermediateChannelsCheckBox->setToolTip(tr("All intermediate and debug channels won't be exported"));
    addInfoHeaderCheckBox->setToolTip(tr("Add project and run information header to exported file"));
}

int CsvExportWidget::preset() const
{
    return presetComboBox->currentIndex();
}

int CsvExportWidget::sampleSelection() const
{
    return sampleSelectionComboBox->currentIndex();
}

// In seconds, whatever unit is displayed: 10 ms gives 0.01.
double CsvExportWidget::samplingPeriod() const
{
    return samplingPeriodSpinBox->getValueSI();
}

int CsvExportWidget::numberPrecision() const
{
    return numberPrecisionSpinBox->value();
}

bool CsvExportWidget::visibleChannelsOnly() const
{
    return visibleChannelsOnlyCheckBox->isChecked();
}

// False while only visible channels are exported, because that option clears and locks this box.
bool CsvExportWidget::removeIntermediateChannels() const
{
    return removeIntermediateChannelsCheckBox->isChecked();
}

bool CsvExportWidget::addInfoHeader() const
{
    return addInfoHeaderCheckBox->isChecked();
}
