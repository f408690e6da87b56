// The run's calibration editors: a few dyno settings of the run, each instance
// in its own spin box, as protected as the settings page that shows it.
#include "runs/RunData.h"

#include "app/access/AccessControlManager.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QDebug>
#include <QFormLayout>
#include <QLabel>

#include <limits>

// Built once, on first use. The order here is the order of the groups on the form, since
// addDynoSettingsEditors() walks the list from front to back.
const QList<DynoSettingId>& RunData::editableDynoSettingIds()
{
    static const QList<DynoSettingId> ids = {
        IdFreqInputFilter,
        IdFreqInputDiffFilter,
        IdInertia,
        IdLoadCellA,
        IdLoadCellB,
        IdLoadCellFilter,
        IdLossFromLoadFactor,
        IdSetupInternalLossFromLoadFactor,
        IdRollerInternalLossFromLoadFactor,
        IdSlipEstimationCoefficient,
        IdLossFromSlipFactor,
        IdFreqInputSpikeFilter,
    };
    return ids;
}

// Adds one row per instance of the setting. The caller must have checked the layout and the global
// schema, as both are used here without a test.
void RunData::setupDynoSettingEditorRows(QFormLayout* layout, DynoSettingId id)
{
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    const int count = schema->instanceCount(id);
    for (int instance = 0; instance < count; ++instance) {
        auto* editor = new SafeSpinBox(layout->parentWidget());
        editor->setRangeSI(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
        editor->setDecimals(7);
        editor->setFocusPolicy(Qt::StrongFocus);
        const QString key = schema->key(id, instance);
        // A setting the run does not hold shows as 0. The value is set before the change signal is
        // connected below, so filling the form neither writes to the run nor starts a
        // recalculation.
        editor->slot_setValueSI(dynoSettings.value(key, 0.0).toDouble());
        // The slot shared by these editors reads both properties back to learn which setting and
        // instance changed.
        editor->setProperty("settingId", id);
        editor->setProperty("number", instance);
        // The run's copy of a calibration is as protected as the page that holds it.
        auto applyLock = [editor, id, instance] { editor->setEnabled(!isDynoSettingLocked(id, instance)); };
        applyLock();
        // With the editor as context object the connection ends with it, so the lambda is not
        // called on a deleted spin box.
        connect(&accessControlManager, &AccessControlManager::signal_unlock, editor, applyLock);
        connect(&accessControlManager, &AccessControlManager::signal_manufacturerModeEnabled, editor, applyLock);
        connect(editor, &SpinBoxWithUnit::signal_valueChangedSI, this, &RunData::slot_dynoSettingsEditorValueChanged);
        layout->addRow(schema->label(id, instance), editor);
    }
}

void RunData::addDynoSettingsEditors(QFormLayout* layout)
{
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!layout || !schema) {
        qDebug().noquote() << Q_FUNC_INFO << "Dyno settings not declared" << fileName;
        return;
    }
    for (DynoSettingId id : editableDynoSettingIds()) {
        if (!schema->hasSetting(id))
            continue;
        // The heading is the key of instance 0; the rows below it carry each instance's own label.
        layout->addRow(new QLabel(schema->key(id, 0), layout->parentWidget()));
        setupDynoSettingEditorRows(layout, id);
    }
}

void RunData::slot_dynoSettingsEditorValueChanged()
{
    auto* editor = qobject_cast<SpinBoxWithUnit*>(sender());
    if (!editor)
        return;
    const int id = editor->property("settingId").toInt();
    const int number = editor->property("number").toInt();
    // A page locked meanwhile keeps the run's copy as well.
    if (isDynoSettingLocked(id, number)) {
        qDebug().noquote() << Q_FUNC_INFO << "Dyno setting page is locked" << id << number;
        return;
    }
    // Stored before the recalculation, which reads its settings from the run. If a pass is already
    // running the request is deferred, but the value is kept.
    setDynoSetting(id, editor->getValueSI(), number);
    recalculate(false);
}
