// Binding of the widget-library editors (declared in app/MySettings.h, whose
// library cannot see these classes).

#include "app/MySettings.h"

#include "app/binding/EditorContract.h"
#include "app/binding/HeaderStateCheck.h"
#include "widgets/branding/BrandingImagePreview.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/LineEditWithHistory.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QDebug>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

// The quantity is stored as a number. Text that is not a number reads as 0 and is passed on as
// quantity 0.
void MySettings::bindQuantityComboBox(QuantityComboBox* comboBox)
{
    bind({.editor = comboBox,
          .parts = {{"", [comboBox](const QVariant& stored) { comboBox->setQuantity(stored.toInt()); }}},
          .connectChanges
          = changesTo(comboBox, &QuantityComboBox::signal_quantityChanged, &MySettings::setting_Quantity_ChangedSlot),
          .announce = [comboBox] { emit comboBox->signal_quantityChanged(comboBox->quantity()); }});
}

// The unit is stored by its name and not by its list index, so a stored entry does not depend on
// the order of the units in the box.
void MySettings::bindUnitComboBox(UnitComboBox* comboBox)
{
    bind({.editor = comboBox,
          .parts = {{"", [comboBox](const QVariant& stored) { comboBox->setUnitByName(stored.toString()); }}},
          .connectChanges
          = changesTo(comboBox, &QComboBox::currentTextChanged, &MySettings::setting_variant_ChangedSlot),
          // Announces the unit to the screen only; the key is written on the user's change.
          .announce = [comboBox] { emit comboBox->signal_unitChanged(comboBox->getUnit()); }});
}

// Spreads one spin box over several keys: the value lies under the editor's own key, the rest
// under suffixes of it. The value is in SI, so it keeps its meaning whatever unit is stored beside
// it. The font size is forced into 6 to 40: a stored 72 gives 40, and unreadable text reads as 0
// and gives 6.
void MySettings::bindSpinBoxWithUnit(SpinBoxWithUnit* spinBox)
{
    const QList<StoredPart> parts{
        {"/unit", [spinBox](const QVariant& stored) { spinBox->setUnitByName(stored.toString()); }},
        {"",
         [spinBox](const QVariant& stored) {
             // Text that is not a number leaves the box as it is; without the check it would be
             // taken as 0.
             bool ok = false;
             const double valueSI = stored.toDouble(&ok);
             if (ok)
                 spinBox->slot_setValueSI(valueSI);
         }},
        // The step type setter that takes bins is not public: go through the property.
        {"/stepType",
         [spinBox](const QVariant& stored) { spinBox->setProperty(EditorContract::stepType, stored.toInt()); }},
        {"/stepValue",
         [spinBox](const QVariant& stored) {
             // As with the value, an unreadable step keeps the present one instead of setting a
             // step of 0.
             bool ok = false;
             const double step = stored.toDouble(&ok);
             if (ok)
                 spinBox->setSingleStep(step);
         }},
        {"/stepBins",
         [spinBox](const QVariant& stored) {
             // An entry of another type is replaced by an empty list, so the bins set before do
             // not survive it.
             spinBox->setBins(stored.canConvert<QList<double>>() ? stored.value<QList<double>>() : QList<double>());
         }},
        {"/fontSize", [spinBox](const QVariant& stored) { spinBox->setFontSize(qBound(6, stored.toInt(), 40)); }},
    };
    bind({.editor = spinBox,
          .parts = parts,
          .connectChanges =
              [this, spinBox] {
                  // Unit, value and configuration have a signal and a slot of their own, so the
                  // connections are written out here instead of using changesTo() with its single
                  // pair.
                  connect(spinBox, &SpinBoxWithUnit::signal_unitChanged, this,
                          &MySettings::setting_SpinBoxWithUnit_UnitChangedSlot);
                  connect(spinBox, &SpinBoxWithUnit::signal_valueChangedSI, this,
                          &MySettings::setting_SpinBoxWithUnit_ValueChangedSlot);
                  connect(spinBox, &SpinBoxWithUnit::signal_configurationChanged, this,
                          &MySettings::setting_SpinBoxWithUnit_ConfigurationChangedSlot);
              },
          .announce =
              [spinBox] {
                  // The unit goes out before the value, so a listener that formats the number has
                  // the unit by then. The configuration signal is not announced.
                  emit spinBox->signal_unitChanged(spinBox->getUnit());
                  emit spinBox->signal_valueChangedSI(spinBox->getValueSI());
              }});
}

void MySettings::bindShortcutWidget(ShortcutWidget* widget)
{
    // The text is parsed in the native format, which differs between platforms, so whatever writes
    // this key has to use NativeText as well. An empty entry gives an empty sequence.
    const auto restore = [widget](const QVariant& stored) {
        widget->setSequence(QKeySequence::fromString(stored.toString(), QKeySequence::NativeText));
    };
    bind({.editor = widget,
          .parts = {{"", restore}},
          .connectChanges
          = changesTo(widget, &ShortcutWidget::signal_sequenceChanged, &MySettings::setting_KeySequence_ChangedSlot),
          .announce = [widget] { emit widget->signal_sequenceChanged(widget->sequence()); }});
}

// The event travels as one string in both directions: slot_setEvent() takes the stored text and
// eventString() supplies the text to announce.
void MySettings::bindGamepadWidget(GamepadWidget* widget)
{
    bind({.editor = widget,
          .parts = {{"", [widget](const QVariant& stored) { widget->slot_setEvent(stored.toString()); }}},
          .connectChanges
          = changesTo(widget, &GamepadWidget::signal_eventChanged, &MySettings::setting_GamepadEvent_ChangedSlot),
          .announce = [widget] { emit widget->signal_eventChanged(widget->eventString()); }});
}

void MySettings::bindColorButton(ColorButton* button)
{
    // A text that QColor cannot parse leaves the button's colour alone. ColorButton::setColor()
    // emits nothing for an unchanged colour, so the announcement below emits by itself; it can
    // carry an invalid colour when none was ever set.
    const auto restore = [button](const QVariant& stored) {
        const QColor color(stored.toString());
        if (color.isValid())
            button->setColor(color);
    };
    bind({.editor = button,
          .parts = {{"", restore}},
          .connectChanges
          = changesTo(button, &ColorButton::signal_colorChanged, &MySettings::setting_QColor_ChangedSlot),
          .announce = [button] { emit button->signal_colorChanged(button->color()); }});
}

// The name is what gets stored; the icon is looked up from it in IconButton::setIconName(). The
// announcement sends both, for listeners that want the picture and for those that want the name.
void MySettings::bindIconButton(IconButton* button)
{
    bind({.editor = button,
          .parts = {{"", [button](const QVariant& stored) { button->setIconName(stored.toString()); }}},
          .connectChanges
          = changesTo(button, &IconButton::signal_iconNameChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [button] {
              emit button->signal_iconChanged(button->icon());
              emit button->signal_iconNameChanged(button->iconName());
          }});
}

// Stores the list of earlier entries, not the text in the field. LineEditWithHistory::setHistory()
// drops duplicates, cuts the list to its limit and emits nothing, so restoring does not look like
// a change by the user.
void MySettings::bindLineEditWithHistory(LineEditWithHistory* lineEdit)
{
    // Nothing to announce: the history only offers completions.
    bind({.editor = lineEdit,
          .parts = {{"", [lineEdit](const QVariant& stored) { lineEdit->setHistory(stored.toStringList()); }}},
          .connectChanges = changesTo(lineEdit, &LineEditWithHistory::signal_historyChanged,
                                      &MySettings::setting_variant_ChangedSlot)});
}

// Restoring the file name loads the picture at once, but setImageFile() leaves the redraw to a
// timer. shownBackground() can therefore still be the earlier background when it is announced; the
// new one follows with the signal_pixmapChanged of slot_updatePreview().
void MySettings::bindBrandingImagePreview(BrandingImagePreview* preview)
{
    bind({.editor = preview,
          .parts = {{"", [preview](const QVariant& stored) { preview->setImageFile(stored.toString()); }}},
          .connectChanges
          = changesTo(preview, &BrandingImagePreview::signal_imageChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [preview] {
              emit preview->signal_imageChanged(preview->imageFile());
              emit preview->signal_pixmapChanged(preview->shownBackground());
          }});
}

// Binds the header of the table, not the view: column layout and sorting are what is kept. The
// header's object name must be set before bindingKey() is asked for the key. A view named "orders"
// gets a header named "orders/headerState", and the sorting lies under "/sortSection" and
// "/sortOrder" below that key.
void MySettings::bindTableView(MySQLTableView* view)
{
    // Taken outside the lambda, where Q_FUNC_INFO would name the lambda instead of this method.
    const char* const where = Q_FUNC_INFO;
    QHeaderView* header = view->tableView->horizontalHeader();
    header->setObjectName(view->objectName() + "/headerState");
    const QString key = bindingKey(header);
    const auto restoreState = [view, header, where, key](const QVariant& stored) {
        const QByteArray state = stored.toByteArray();
        QString why;
        // The bytes are checked before Qt parses them. If either step refuses them, the reason
        // goes to the debug output and the setup below still runs.
        if (!HeaderStateCheck::isSound(state, &why))
            qDebug() << where << "stored state not taken for" << key << why;
        else if (!header->restoreState(state))
            qDebug() << where << "stored state not taken for" << key;
        // A restored state brings its own resize modes and movable flag, so both are set again
        // after it. The search header is told last, when the columns have their final layout.
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionsMovable(true);
        view->searchHeader->slot_headerStructureChanged();
    };
    // A part receives one stored value, so the order is read here from its own key. 1 means
    // descending; anything else, a missing entry included, gives ascending.
    const auto restoreSort = [this, view, key](const QVariant& stored) {
        const Qt::SortOrder order = value(key + "/sortOrder").toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        view->sortByColumn(stored.toInt(), order);
    };
    bind({.editor = header,
          .parts = {{"", restoreState}, {"/sortSection", restoreSort}},
          .connectChanges = [this, header] {
              // After the restore: the stored state carries an alignment of its own.
              header->setDefaultAlignment(Qt::AlignTop | Qt::AlignHCenter);
              // Saving is connected after the restore, so the restored layout is not written
              // straight back. sectionClicked comes from a click by the user and not from
              // sortByColumn(), so restoring the sorting does not reach the slot either.
              connectHeaderSave(header);
              connect(header, &QHeaderView::sectionClicked, this, &MySettings::setting_QHeaderView_SortOrderChanged);
          }});
}

// Finds the four editors of an argument by their type and binds them under names derived from the
// widget's own. The first match of a kind is taken. Looking at direct children alone keeps out the
// line edits that combo boxes or spin boxes contain.
void MySettings::bindArgumentWidget(QWidget* argumentWidget)
{
    QComboBox* type = nullptr;
    QuantityComboBox* quantity = nullptr;
    UnitComboBox* unit = nullptr;
    QLineEdit* valueEdit = nullptr;
    const QList<QWidget*> children = argumentWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Compares the exact class: a cast to QComboBox would also accept a UnitComboBox and take
        // it for the type box.
        if (!type && child->metaObject() == &QComboBox::staticMetaObject)
            type = static_cast<QComboBox*>(child);
        else if (!quantity && qobject_cast<QuantityComboBox*>(child))
            quantity = static_cast<QuantityComboBox*>(child);
        else if (!unit && qobject_cast<UnitComboBox*>(child))
            unit = static_cast<UnitComboBox*>(child);
        else if (!valueEdit && qobject_cast<QLineEdit*>(child))
            valueEdit = static_cast<QLineEdit*>(child);
    }
    // All or nothing: with one editor absent, none is renamed or bound.
    if (!type || !quantity || !unit || !valueEdit) {
        qDebug() << Q_FUNC_INFO << argumentWidget->objectName() << "lacks one of its four editors";
        return;
    }
    // The names must be set before the bind calls, which work from them. A widget named "arg1"
    // gives "arg1/type", "arg1/quantity", "arg1/unit" and "arg1/value", so two argument widgets
    // need different names to keep their entries apart.
    const QString name = argumentWidget->objectName();
    type->setObjectName(name + "/type");
    quantity->setObjectName(name + "/quantity");
    unit->setObjectName(name + "/unit");
    valueEdit->setObjectName(name + "/value");
    bindComboBox(type);
    bindQuantityComboBox(quantity);
    bindUnitComboBox(unit);
    bindLineEdit(valueEdit);
}
