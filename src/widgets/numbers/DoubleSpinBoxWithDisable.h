#pragma once

#include "widgets/numbers/DoubleSpinBoxWithCleanStep.h"

#include <limits>

// Clean-step spin box whose value can be switched to a marker meaning
// "disabled" (e.g. an infinite limit) and back.
class DoubleSpinBoxWithDisable : public DoubleSpinBoxWithCleanStep
{
    Q_OBJECT

public:
    explicit DoubleSpinBoxWithDisable(QWidget* parent = nullptr);

    // Installs the Enable/Disable context menu in place of any other.
    void enableDisabling(double disabledValue, double enabledValue);

    double getDisabledValue() const { return disabledValue; }
    double getEnabledValue() const { return enabledValue; }

public slots:
    void slot_contextMenu(const QPoint& pos);

protected:
    double disabledValue = std::numeric_limits<double>::infinity();
    double enabledValue = 0.0;
};
