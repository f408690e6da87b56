#pragma once
// The editor kind of a dyno setting; the number is stored in run files.

#include <QtGlobal>

enum DynoSettingWidgetType : qint32 {
    WidgetNone = -1,             // no such setting: nothing to edit or store
    WidgetSpinBox = 0,           // QSpinBox, int
    WidgetDoubleSpinBox = 1,     // QDoubleSpinBox, double
    WidgetSpinBoxWithUnit = 2,   // SpinBoxWithUnit, double in SI units
    WidgetLineEdit = 3,          // QLineEdit, QString
    WidgetComboBox = 4,          // QComboBox, int index
    WidgetCheckBox = 5,          // QCheckBox, bool
    WidgetPointVectorEditor = 6, // AbstractPointVectorEditor, QList<QPointF>
    WidgetLossModelEditor = 7,   // AbstractLossModelEditor, QList<double>
    WidgetQuantityComboBox = 8,  // QuantityComboBox, int quantity
    WidgetArgumentWidget = 9,    // AbstractArgumentWidget, "type:source"
};
