/*
 * Builds the coefficient fields and moves values between them and a list. Each field carries its
 * coefficient index as a dynamic property, which create() sets and store() reads back, so one slot
 * can serve a whole row of fields.
 */
#include "tools/LossModelFields.h"

#include "tools/LossModelClipboard.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QSignalBlocker>

#include <limits>

namespace LossModelFields {

SciNotDoubleSpinBox* create(int index, QWidget* parent)
{
    auto* box = new SciNotDoubleSpinBox(parent);
    box->setRange(0.0, std::numeric_limits<double>::max());
    box->setPrecision(LossModelClipboard::Precision);
    box->setMinimumWidth(110);
    box->setProperty(CoefIdProperty, index);
    box->setStepType(DoubleSpinBoxWithCleanStep::StepAdaptive);
    box->setValue(0.0);
    if (index == 0) {
        box->setEnabled(false);
        box->setVisible(false);
    }
    return box;
}

QStringList termTexts(const QString& argument)
{
    const QString star = QStringLiteral("*") + argument;
    return {QString(), star + QStringLiteral("+"), star + QStringLiteral("²+"), star + QStringLiteral("³+"),
            star + QStringLiteral("<sup>4</sup>")};
}

void show(const QList<SciNotDoubleSpinBox*>& fields, const QList<double>& values)
{
    for (int i = 0; i < fields.size(); ++i) {
        // The blocker lasts for one pass of the loop. With no signal sent, the list keeps its full
        // value even where the field shows fewer digits.
        const QSignalBlocker blocker(fields.at(i));
        fields.at(i)->setValue(i < values.size() ? values.at(i) : 0.0);
    }
}

bool store(const QObject* field, double value, QList<double>* values)
{
    if (!field)
        return false;
    bool ok = false;
    // An object without the property gives an invalid variant, so ok becomes false and the list
    // stays untouched.
    const int index = field->property(CoefIdProperty).toInt(&ok);
    if (!ok || index < 0)
        return false;
    // Editing field 3 of a two-entry list first pads it to five entries, then sets entry 3.
    if (values->size() < LossModelClipboard::FieldCount)
        values->resize(LossModelClipboard::FieldCount, 0.0);
    (*values)[index] = value;
    return true;
}

} // namespace LossModelFields
