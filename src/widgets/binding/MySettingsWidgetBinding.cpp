// Binding of the widget-library editors (declared in app/MySettings.h, whose
// library cannot see these classes).

#include "app/MySettings.h"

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
#include <QSignalBlocker>
#include <QTableView>

void MySettings::bindQuantityComboBox(QuantityComboBox* comboBox)
{
    const QString key = bindingKey(comboBox);
    if (contains(key)) {
        const QSignalBlocker blocker(comboBox);
        comboBox->setQuantity(value(key).toInt());
    }
    connect(comboBox, &QuantityComboBox::signal_quantityChanged, this, &MySettings::setting_Quantity_ChangedSlot);
    emit comboBox->signal_quantityChanged(comboBox->quantity());
}

void MySettings::bindUnitComboBox(UnitComboBox* comboBox)
{
    const QString key = bindingKey(comboBox);
    if (contains(key)) {
        const QSignalBlocker blocker(comboBox);
        comboBox->setUnitByName(value(key).toString());
    }
    connect(comboBox, &QComboBox::currentTextChanged, this, &MySettings::setting_variant_ChangedSlot);
    // Announces the unit to the screen only; the key is written on the user's change.
    emit comboBox->signal_unitChanged(comboBox->getUnit());
}

void MySettings::bindSpinBoxWithUnit(SpinBoxWithUnit* spinBox)
{
    const QString key = bindingKey(spinBox);
    spinBox->blockSignals(true);
    if (contains(key + "/unit"))
        spinBox->setUnitByName(value(key + "/unit").toString());
    if (contains(key)) {
        bool ok = false;
        const double valueSI = value(key).toDouble(&ok);
        if (ok)
            spinBox->slot_setValueSI(valueSI);
    }
    // The step type setter that takes bins is not public: go through the property.
    if (contains(key + "/stepType"))
        spinBox->setProperty("stepType", value(key + "/stepType").toInt());
    if (contains(key + "/stepValue")) {
        bool ok = false;
        const double step = value(key + "/stepValue").toDouble(&ok);
        if (ok)
            spinBox->setSingleStep(step);
    }
    if (contains(key + "/stepBins")) {
        const QVariant stored = value(key + "/stepBins");
        spinBox->setBins(stored.canConvert<QList<double>>() ? stored.value<QList<double>>() : QList<double>());
    }
    if (contains(key + "/fontSize"))
        spinBox->setFontSize(qBound(6, value(key + "/fontSize").toInt(), 40));

    connect(spinBox, &SpinBoxWithUnit::signal_unitChanged, this, &MySettings::setting_SpinBoxWithUnit_UnitChangedSlot);
    connect(spinBox, &SpinBoxWithUnit::signal_valueChangedSI, this,
            &MySettings::setting_SpinBoxWithUnit_ValueChangedSlot);
    connect(spinBox, &SpinBoxWithUnit::signal_configurationChanged, this,
            &MySettings::setting_SpinBoxWithUnit_ConfigurationChangedSlot);
    spinBox->blockSignals(false);
    emit spinBox->signal_unitChanged(spinBox->getUnit());
    emit spinBox->signal_valueChangedSI(spinBox->getValueSI());
}

void MySettings::bindShortcutWidget(ShortcutWidget* widget)
{
    const QString key = bindingKey(widget);
    widget->blockSignals(true);
    if (contains(key))
        widget->setSequence(QKeySequence::fromString(value(key).toString(), QKeySequence::NativeText));
    connect(widget, &ShortcutWidget::signal_sequenceChanged, this, &MySettings::setting_KeySequence_ChangedSlot);
    widget->blockSignals(false);
    emit widget->signal_sequenceChanged(widget->sequence());
}

void MySettings::bindGamepadWidget(GamepadWidget* widget)
{
    const QString key = bindingKey(widget);
    widget->blockSignals(true);
    if (contains(key))
        widget->slot_setEvent(value(key).toString());
    connect(widget, &GamepadWidget::signal_eventChanged, this, &MySettings::setting_GamepadEvent_ChangedSlot);
    widget->blockSignals(false);
    emit widget->signal_eventChanged(widget->eventString());
}

void MySettings::bindColorButton(ColorButton* button)
{
    const QString key = bindingKey(button);
    if (contains(key)) {
        const QColor stored(value(key).toString());
        if (stored.isValid()) {
            const QSignalBlocker blocker(button);
            button->setColor(stored);
        }
    }
    connect(button, &ColorButton::signal_colorChanged, this, &MySettings::setting_QColor_ChangedSlot);
    emit button->signal_colorChanged(button->color());
}

void MySettings::bindIconButton(IconButton* button)
{
    const QString key = bindingKey(button);
    if (contains(key)) {
        const QSignalBlocker blocker(button);
        button->setIconName(value(key).toString());
    }
    connect(button, &IconButton::signal_iconNameChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit button->signal_iconChanged(button->icon());
    emit button->signal_iconNameChanged(button->iconName());
}

void MySettings::bindLineEditWithHistory(LineEditWithHistory* lineEdit)
{
    const QString key = bindingKey(lineEdit);
    if (contains(key)) {
        const QSignalBlocker blocker(lineEdit);
        lineEdit->setHistory(value(key).toStringList());
    }
    connect(lineEdit, &LineEditWithHistory::signal_historyChanged, this, &MySettings::setting_variant_ChangedSlot);
}

void MySettings::bindBrandingImagePreview(BrandingImagePreview* preview)
{
    const QString key = bindingKey(preview);
    if (contains(key)) {
        const QSignalBlocker blocker(preview);
        preview->setImageFile(value(key).toString());
    }
    connect(preview, &BrandingImagePreview::signal_imageChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit preview->signal_imageChanged(preview->imageFile());
    emit preview->signal_pixmapChanged(preview->shownBackground());
}

void MySettings::bindTableView(MySQLTableView* view)
{
    QHeaderView* header = view->tableView->horizontalHeader();
    header->setObjectName(view->objectName() + "/headerState");
    const QString key = bindingKey(header);
    if (contains(key)) {
        const QSignalBlocker blocker(header);
        if (!header->restoreState(value(key).toByteArray()))
            qDebug() << Q_FUNC_INFO << "stored state not taken for" << key;
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionsMovable(true);
        view->searchHeader->slot_headerStructureChanged();
    }
    if (contains(key + "/sortSection")) {
        const QSignalBlocker blocker(header);
        const Qt::SortOrder order = value(key + "/sortOrder").toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        view->sortByColumn(value(key + "/sortSection").toInt(), order);
    }
    header->setDefaultAlignment(Qt::AlignTop | Qt::AlignHCenter);
    connectHeaderSave(header);
    connect(header, &QHeaderView::sectionClicked, this, &MySettings::setting_QHeaderView_SortOrderChanged);
}

void MySettings::bindArgumentWidget(QWidget* argumentWidget)
{
    QComboBox* type = nullptr;
    QuantityComboBox* quantity = nullptr;
    UnitComboBox* unit = nullptr;
    QLineEdit* valueEdit = nullptr;
    const QList<QWidget*> children = argumentWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!type && child->metaObject() == &QComboBox::staticMetaObject)
            type = static_cast<QComboBox*>(child);
        else if (!quantity && qobject_cast<QuantityComboBox*>(child))
            quantity = static_cast<QuantityComboBox*>(child);
        else if (!unit && qobject_cast<UnitComboBox*>(child))
            unit = static_cast<UnitComboBox*>(child);
        else if (!valueEdit && qobject_cast<QLineEdit*>(child))
            valueEdit = static_cast<QLineEdit*>(child);
    }
    if (!type || !quantity || !unit || !valueEdit) {
        qDebug() << Q_FUNC_INFO << argumentWidget->objectName() << "lacks one of its four editors";
        return;
    }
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
