#include "dyno/DynoSetting.h"

#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/Tools.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointF>
#include <QSpinBox>

namespace {

QList<QPointF> toPointList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>())
        return value.value<QList<QPointF>>();
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QList<QPointF> points;
        for (const QVariant& v : value.toList())
            points.append(v.toPointF());
        return points;
    }
    return value.value<QList<QPointF>>();
}

QList<double> toDoubleList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<double>>())
        return value.value<QList<double>>();
    if (value.metaType() == QMetaType::fromType<QVariantList>()
        || value.metaType() == QMetaType::fromType<QStringList>()) {
        QList<double> list;
        for (const QVariant& v : value.toList())
            list.append(v.toDouble());
        return list;
    }
    return value.value<QList<double>>();
}

} // namespace

DynoSetting::DynoSetting(const QString& keyPattern, const QString& labelPattern, QWidget* editor,
                         DynoSettingWidgetType widgetType, int instance, int controllerOffset)
    : widget(editor)
    , keyPattern(keyPattern)
    , key(argIfPlaceholder(keyPattern, instance))
    , label(argIfPlaceholder(labelPattern, instance + 1))
    , widgetType(widgetType)
    , controllerOffset(controllerOffset)
    , instance(instance)
    , maxInstanceCount(1)
{
    if (controllerOffset == 0 || !editor)
        return;
    bool connected = false;
    switch (widgetType) {
    case WidgetSpinBox:
        if (auto* box = qobject_cast<QSpinBox*>(editor))
            connected = connect(box, &QSpinBox::valueChanged, this, &DynoSetting::slot_valueChangedDispatcherInt);
        break;
    case WidgetDoubleSpinBox:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
            connected
                = connect(box, &QDoubleSpinBox::valueChanged, this, &DynoSetting::slot_valueChangedDispatcherFloat);
        break;
    case WidgetSpinBoxWithUnit:
        if (auto* box = qobject_cast<SpinBoxWithUnit*>(editor))
            connected = connect(box, &SpinBoxWithUnit::signal_valueChangedSI, this,
                                &DynoSetting::slot_valueChangedDispatcherFloat);
        break;
    case WidgetComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            connected
                = connect(combo, &QComboBox::currentIndexChanged, this, &DynoSetting::slot_valueChangedDispatcherInt);
        break;
    case WidgetCheckBox:
        if (auto* check = qobject_cast<QCheckBox*>(editor))
            connected = connect(check, &QCheckBox::stateChanged, this, &DynoSetting::slot_valueChangedDispatcherInt);
        break;
    default:
        break;
    }
    if (!connected)
        qDebug() << Q_FUNC_INFO << "trying to connect not supported interface setting type" << int(widgetType) << key;
}

DynoSetting::~DynoSetting() = default;

QString DynoSetting::getKey(int instance) const
{
    return argIfPlaceholder(keyPattern, instance);
}

QVariant DynoSetting::getValue() const
{
    switch (widgetType) {
    case WidgetSpinBox:
        if (auto* box = qobject_cast<QSpinBox*>(widget))
            return box->value();
        break;
    case WidgetDoubleSpinBox:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
            return box->value();
        break;
    case WidgetSpinBoxWithUnit:
        if (auto* box = qobject_cast<SpinBoxWithUnit*>(widget))
            return box->getValueSI();
        break;
    case WidgetLineEdit:
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text();
        break;
    case WidgetComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->currentIndex();
        break;
    case WidgetCheckBox:
        if (auto* check = qobject_cast<QCheckBox*>(widget))
            return check->isChecked();
        break;
    case WidgetPointVectorEditor:
        if (auto* editor = qobject_cast<AbstractPointVectorEditor*>(widget))
            return QVariant::fromValue(editor->getVector());
        break;
    case WidgetLossModelEditor:
        if (auto* editor = qobject_cast<AbstractLossModelEditor*>(widget))
            return QVariant::fromValue(editor->getLossModel());
        break;
    case WidgetQuantityComboBox:
        if (auto* combo = qobject_cast<QuantityComboBox*>(widget))
            return int(combo->quantity());
        break;
    case WidgetArgumentWidget:
        if (auto* editor = qobject_cast<AbstractArgumentWidget*>(widget))
            return editor->getTypeKeyAndSourceString();
        break;
    default:
        qDebug() << Q_FUNC_INFO << "widget not supported" << int(widgetType) << key;
        return {};
    }
    // A stand-in widget took the place of an editor that could not be made.
    qDebug() << Q_FUNC_INFO << "no editor of widget type" << int(widgetType) << key;
    return {};
}

void DynoSetting::setValue(const QVariant& value)
{
    switch (widgetType) {
    case WidgetSpinBox:
        if (auto* box = qobject_cast<QSpinBox*>(widget))
            return box->setValue(value.toInt());
        break;
    case WidgetDoubleSpinBox:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
            return box->setValue(value.toDouble());
        break;
    case WidgetSpinBoxWithUnit:
        if (auto* box = qobject_cast<SpinBoxWithUnit*>(widget))
            return box->slot_setValueSI(value.toDouble());
        break;
    case WidgetLineEdit:
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->setText(value.toString());
        break;
    case WidgetComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->setCurrentIndex(value.toInt());
        break;
    case WidgetCheckBox:
        if (auto* check = qobject_cast<QCheckBox*>(widget))
            return check->setChecked(value.toBool());
        break;
    case WidgetPointVectorEditor:
        if (auto* editor = qobject_cast<AbstractPointVectorEditor*>(widget))
            return editor->slot_setVector(toPointList(value));
        break;
    case WidgetLossModelEditor:
        if (auto* editor = qobject_cast<AbstractLossModelEditor*>(widget))
            return editor->setLossModel(toDoubleList(value));
        break;
    case WidgetQuantityComboBox:
        if (auto* combo = qobject_cast<QuantityComboBox*>(widget))
            return combo->setQuantity(value.toInt());
        break;
    case WidgetArgumentWidget:
        if (auto* editor = qobject_cast<AbstractArgumentWidget*>(widget))
            return editor->setFromTypeKeyAndSourceString(value.toString());
        break;
    default:
        qDebug() << Q_FUNC_INFO << "widget not supported" << int(widgetType) << key;
        return;
    }
    qDebug() << Q_FUNC_INFO << "no editor of widget type" << int(widgetType) << key;
}

// No dyno controller in this edition: nothing to pass the value on to.
void DynoSetting::slot_valueChangedDispatcherInt(int) { }
void DynoSetting::slot_valueChangedDispatcherFloat(double) { }
