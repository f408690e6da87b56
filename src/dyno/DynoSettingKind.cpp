#include "dyno/DynoSettingKind.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "lib/Tools.h"
#include "lib/ui/EditorLinks.h"
#include "lib/ValueLists.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QStandardItemModel>
#include <cmath>
#include <limits>

namespace DynoSettingKinds {

// Truncates toward zero; an infinite or out-of-range limit gives the int end.
int toIntLimit(double value, bool isMinimum)
{
    // Both ends fit exactly into a double, so the comparisons below lose nothing to rounding.
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    // NaN compares false with everything and would slip past both range checks to the cast. It
    // counts as no limit: the lowest int for a minimum, the highest for a maximum.
    if (std::isnan(value))
        return isMinimum ? lowest : highest;
    // The range is checked before the cast because converting a double that does not fit into an
    // int is undefined. Minus infinity ends here, plus infinity at the next check.
    if (value <= double(lowest))
        return lowest;
    if (value >= double(highest))
        return highest;
    // Truncation drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
    return int(std::trunc(value));
}

// Fills the bind slot of a kind that is bound elsewhere, so the slot still holds a function that
// can be called.
void noBinding(MySettings*, QWidget*, const DynoSettingEditorSpec_t&) { }

// Without options the box stays empty. An empty visibleOptions list means that no filter applies,
// not that every option is hidden.
QComboBox* newComboBox(const DynoSettingEditorSpec_t& spec)
{
    auto* combo = new QComboBox(spec.parent);
    if (spec.options)
        combo->addItems(*spec.options);
    if (!spec.visibleOptions.isEmpty()) {
        // Filtered options stay in the box so the stored indexes keep their meaning.
        auto* view = qobject_cast<QListView*>(combo->view());
        // Hiding a row needs the list view and disabling an item needs the standard model. Each
        // cast can give null, so each is checked before use.
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        for (int n = 0; n < combo->count(); ++n) {
            // With four options and visible ones 0 and 2, rows 1 and 3 are hidden, and choosing
            // the third option still gives index 2.
            if (spec.visibleOptions.contains(n))
                continue;
            if (view)
                view->setRowHidden(n, true);
            // Also keeps the arrow keys from landing on a filtered option.
            if (model && model->item(n))
                model->item(n)->setEnabled(false);
        }
    }
    // Set after the options are added, since an index needs its item. Hiding and disabling only
    // restrict the user, so a filtered option can still become current from code.
    combo->setCurrentIndex(spec.defaultValue.toInt());
    return combo;
}

// The entries are filled by position, so their values must follow the field order of
// DynoSettingKind_t: type, stored form, usesOptions, create, bind, read, write, connectChange,
// link. Several of these functions share a signature style, so keep the order in mind when adding
// a kind. The order of the entries themselves is free, because the lookup compares the type.
const DynoSettingKind_t kinds[] = {
    {
        WidgetSpinBox,
        DynoSettingStoredForm::Int32,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* box = new QSpinBox(spec.parent);
            // The range comes before the value because a spin box clamps what it is given: with
            // Qt's default maximum of 99, a default of 500 would end up as 99.
            box->setRange(toIntLimit(spec.minimum, true), toIntLimit(spec.maximum, false));
            // The step grows with the value: around 1100 one step is 100.
            box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
            box->setValue(spec.defaultValue.toInt());
            return box;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            // The cast is unchecked, so bind must be given the widget that this entry's create
            // function made. The same holds for the other kinds that cast here.
            if (store)
                store->bindSpinBox(static_cast<QSpinBox*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* box = qobject_cast<QSpinBox*>(editor);
            return box ? QVariant(box->value()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            // The result tells whether the widget was of this kind, not whether the value was
            // taken unchanged: a number outside the range is clamped and still gives true.
            auto* box = qobject_cast<QSpinBox*>(editor);
            if (box)
                box->setValue(value.toInt());
            return box != nullptr;
        },
        [](QWidget* editor, DynoSetting* setting) -> bool {
            // A failed cast gives false before connect() is reached. The setting is the receiver,
            // so Qt drops the connection when either object is destroyed.
            auto* box = qobject_cast<QSpinBox*>(editor);
            return box
                && QObject::connect(box, &QSpinBox::valueChanged, setting,
                                    &DynoSetting::slot_valueChangedDispatcherInt);
        },
        [](QWidget* source, QWidget* target) {
            linkSpinBoxes(qobject_cast<QSpinBox*>(source), qobject_cast<QSpinBox*>(target));
        },
    },
    {
        WidgetDoubleSpinBox,
        DynoSettingStoredForm::Double,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* box = new QDoubleSpinBox(spec.parent);
            // Decimals are set before the value because the box rounds to them: with Qt's default
            // of two, 0.00125 would be kept as 0.
            box->setDecimals(7);
            box->setRange(spec.minimum, spec.maximum);
            box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
            // Needs the range set above; the box's default maximum of 99.99 would otherwise cut
            // larger defaults.
            box->setValue(spec.defaultValue.toDouble());
            return box;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            if (store)
                store->bindDoubleSpinBox(static_cast<QDoubleSpinBox*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* box = qobject_cast<QDoubleSpinBox*>(editor);
            return box ? QVariant(box->value()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            // The written number is rounded to seven decimals and clamped to the range, so reading
            // it back can differ slightly from what was passed.
            auto* box = qobject_cast<QDoubleSpinBox*>(editor);
            if (box)
                box->setValue(value.toDouble());
            return box != nullptr;
        },
        [](QWidget* editor, DynoSetting* setting) -> bool {
            auto* box = qobject_cast<QDoubleSpinBox*>(editor);
            return box
                && QObject::connect(box, &QDoubleSpinBox::valueChanged, setting,
                                    &DynoSetting::slot_valueChangedDispatcherFloat);
        },
        [](QWidget* source, QWidget* target) {
            linkDoubleSpinBoxes(qobject_cast<QDoubleSpinBox*>(source), qobject_cast<QDoubleSpinBox*>(target));
        },
    },
    {
        WidgetSpinBoxWithUnit,
        DynoSettingStoredForm::Double,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* box = new SpinBoxWithUnit(spec.parent, Quantity(spec.quantity));
            box->setDecimals(7);
            // Limits and default are in SI units, as are the values read and written below, so
            // callers never need to know the unit on display.
            box->setRangeSI(spec.minimum, spec.maximum);
            box->slot_setValueSI(spec.defaultValue.toDouble());
            return box;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            if (store)
                store->bindSpinBoxWithUnit(static_cast<SpinBoxWithUnit*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* box = qobject_cast<SpinBoxWithUnit*>(editor);
            return box ? QVariant(box->getValueSI()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            auto* box = qobject_cast<SpinBoxWithUnit*>(editor);
            if (box)
                box->slot_setValueSI(value.toDouble());
            return box != nullptr;
        },
        [](QWidget* editor, DynoSetting* setting) -> bool {
            // The SI signal is used so that the dispatcher gets the same number that reading the
            // editor gives.
            auto* box = qobject_cast<SpinBoxWithUnit*>(editor);
            return box
                && QObject::connect(box, &SpinBoxWithUnit::signal_valueChangedSI, setting,
                                    &DynoSetting::slot_valueChangedDispatcherFloat);
        },
        [](QWidget* source, QWidget* target) {
            linkSpinBoxesWithUnit(qobject_cast<SpinBoxWithUnit*>(source), qobject_cast<SpinBoxWithUnit*>(target));
        },
    },
    {
        WidgetLineEdit,
        DynoSettingStoredForm::Text,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* line = new QLineEdit(spec.parent);
            // A default such as "Sensor %1" becomes "Sensor 1" for instance 0, matching the
            // numbering that DynoSetting uses for labels.
            line->setText(argIfPlaceholder(spec.defaultValue.toString(), spec.instance + 1));
            return line;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            // Binding follows the default text, so the default is already in place when the store
            // takes the editor over.
            if (store)
                store->bindLineEdit(static_cast<QLineEdit*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* line = qobject_cast<QLineEdit*>(editor);
            return line ? QVariant(line->text()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            auto* line = qobject_cast<QLineEdit*>(editor);
            if (line)
                line->setText(value.toString());
            return line != nullptr;
        },
        nullptr,
        nullptr,
    },
    {
        WidgetComboBox,
        DynoSettingStoredForm::Int32,
        true,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* { return newComboBox(spec); },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            if (store)
                store->bindComboBox(static_cast<QComboBox*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            // The value is the position in the full option list, not the text. Reordering or
            // removing options therefore changes what stored values mean; an empty box reads as
            // -1.
            auto* combo = qobject_cast<QComboBox*>(editor);
            return combo ? QVariant(combo->currentIndex()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            auto* combo = qobject_cast<QComboBox*>(editor);
            if (combo)
                combo->setCurrentIndex(value.toInt());
            return combo != nullptr;
        },
        [](QWidget* editor, DynoSetting* setting) -> bool {
            auto* combo = qobject_cast<QComboBox*>(editor);
            // Both the user's choice and setCurrentIndex() from code raise this signal, so writing
            // a different index also reaches the dispatcher.
            return combo
                && QObject::connect(combo, &QComboBox::currentIndexChanged, setting,
                                    &DynoSetting::slot_valueChangedDispatcherInt);
        },
        [](QWidget* source, QWidget* target) {
            linkComboBoxes(qobject_cast<QComboBox*>(source), qobject_cast<QComboBox*>(target), false);
        },
    },
    {
        WidgetCheckBox,
        DynoSettingStoredForm::Int32,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* check = new QCheckBox(spec.parent);
            // Any nonzero number as default checks the box.
            check->setChecked(spec.defaultValue.toBool());
            return check;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            if (store)
                store->bindCheckBox(static_cast<QCheckBox*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* check = qobject_cast<QCheckBox*>(editor);
            // This gives a bool although the stored form is Int32. Writing goes through toBool(),
            // so it accepts a bool as well as 0 or 1.
            return check ? QVariant(check->isChecked()) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            auto* check = qobject_cast<QCheckBox*>(editor);
            if (check)
                check->setChecked(value.toBool());
            return check != nullptr;
        },
        [](QWidget* editor, DynoSetting* setting) -> bool {
            auto* check = qobject_cast<QCheckBox*>(editor);
            // The signal carries a Qt::CheckState, so the dispatcher gets 2 for a checked box,
            // while reading the editor gives true.
            return check
                && QObject::connect(check, &QCheckBox::stateChanged, setting,
                                    &DynoSetting::slot_valueChangedDispatcherInt);
        },
        [](QWidget* source, QWidget* target) {
            linkCheckBoxes(qobject_cast<QCheckBox*>(source), qobject_cast<QCheckBox*>(target));
        },
    },
    {
        WidgetPointVectorEditor,
        DynoSettingStoredForm::PointList,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            // The axis names are only starting values; the declaring code sets the axes before it
            // binds the editor.
            AbstractPointVectorEditor* editor = DynoSettingEditorFactory::createPointVectorEditor(
                spec.parent, QStringLiteral("x"), QStringLiteral("y"));
            // The factory can return null, which is passed on as "no editor of this kind".
            if (editor)
                editor->enableTracker();
            return editor;
        },
        // Bound by the declaring code once its axes are set.
        noBinding,
        [](QWidget* widget) -> QVariant {
            auto* editor = qobject_cast<AbstractPointVectorEditor*>(widget);
            // The list is wrapped as a QVariant of its own type; writing turns it back with
            // toPointList().
            return editor ? QVariant::fromValue(editor->getVector()) : QVariant();
        },
        [](QWidget* widget, const QVariant& value) {
            auto* editor = qobject_cast<AbstractPointVectorEditor*>(widget);
            if (editor)
                editor->slot_setVector(toPointList(value));
            return editor != nullptr;
        },
        nullptr,
        [](QWidget* source, QWidget* target) {
            auto* a = qobject_cast<AbstractPointVectorEditor*>(source);
            auto* b = qobject_cast<AbstractPointVectorEditor*>(target);
            if (a && b)
                AbstractPointVectorEditor::synchronizeWith(a, b);
        },
    },
    {
        WidgetLossModelEditor,
        DynoSettingStoredForm::DoubleList,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            AbstractLossModelEditor* editor = DynoSettingEditorFactory::createLossModelEditor(spec.parent);
            // The default is applied only if an editor was made; null goes back to the caller
            // unchanged.
            if (editor)
                editor->setLossModel(toDoubleList(spec.defaultValue));
            return editor;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            // The store takes the plain widget here, so no cast is needed, unlike the kinds above.
            if (store)
                store->bindLossModelEditor(editor);
        },
        [](QWidget* widget) -> QVariant {
            auto* editor = qobject_cast<AbstractLossModelEditor*>(widget);
            return editor ? QVariant::fromValue(editor->getLossModel()) : QVariant();
        },
        [](QWidget* widget, const QVariant& value) {
            // The value is converted to a list of doubles first, as for the default in the create
            // function.
            auto* editor = qobject_cast<AbstractLossModelEditor*>(widget);
            if (editor)
                editor->setLossModel(toDoubleList(value));
            return editor != nullptr;
        },
        nullptr,
        nullptr,
    },
    {
        WidgetQuantityComboBox,
        DynoSettingStoredForm::Int32,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            auto* combo = new QuantityComboBox(spec.parent);
            // The quantity is handed over as its plain number, the same form that reading returns
            // and writing expects.
            combo->setQuantity(spec.defaultValue.toInt());
            return combo;
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t&) {
            if (store)
                store->bindQuantityComboBox(static_cast<QuantityComboBox*>(editor));
        },
        [](QWidget* editor) -> QVariant {
            auto* combo = qobject_cast<QuantityComboBox*>(editor);
            // The value is the quantity's own number, not the row in the box, so it must not be
            // treated like a combo box index.
            return combo ? QVariant(int(combo->quantity())) : QVariant();
        },
        [](QWidget* editor, const QVariant& value) {
            auto* combo = qobject_cast<QuantityComboBox*>(editor);
            if (combo)
                combo->setQuantity(value.toInt());
            return combo != nullptr;
        },
        nullptr,
        nullptr,
    },
    {
        WidgetArgumentWidget,
        DynoSettingStoredForm::Text,
        false,
        [](const DynoSettingEditorSpec_t& spec) -> QWidget* {
            // Only the parent is used at this point; the quantity from the spec is applied in the
            // bind step.
            return DynoSettingEditorFactory::createArgumentWidget(spec.parent);
        },
        [](MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t& spec) {
            // Only the store binding depends on the store. The unit type is set either way, so
            // bind must also be called for a setting that is kept out of the store.
            if (store)
                store->bindArgumentWidget(editor);
            // After the stored operand is restored, so that the setting's own quantity wins.
            static_cast<AbstractArgumentWidget*>(editor)->setUnitType(spec.quantity);
        },
        [](QWidget* widget) -> QVariant {
            auto* editor = qobject_cast<AbstractArgumentWidget*>(widget);
            // Type and source travel as one string, "type:source", and writing takes the same
            // form, so a value read here can be written back.
            return editor ? QVariant(editor->getTypeKeyAndSourceString()) : QVariant();
        },
        [](QWidget* widget, const QVariant& value) {
            auto* editor = qobject_cast<AbstractArgumentWidget*>(widget);
            if (editor)
                editor->setFromTypeKeyAndSourceString(value.toString());
            return editor != nullptr;
        },
        nullptr,
        nullptr,
    },
};

} // namespace DynoSettingKinds

const DynoSettingKind_t* dynoSettingKind(DynoSettingWidgetType type)
{
    // A plain search by type, so a kind's number need not match its place in the table. The
    // returned pointer refers to a static table and stays valid; callers must not delete it.
    for (const DynoSettingKind_t& kind : DynoSettingKinds::kinds)
        if (kind.type == type)
            return &kind;
    // WidgetNone, which is -1, has no entry and ends here, as does an unknown number from
    // elsewhere. Callers must test for null before using the entry, as DynoSetting does.
    return nullptr;
}
