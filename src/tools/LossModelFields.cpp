#include "tools/LossModelFields.h"

#include "tools/LossModelClipboard.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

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

} // namespace LossModelFields
