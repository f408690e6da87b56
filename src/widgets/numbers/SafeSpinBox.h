#pragma once

#include "widgets/numbers/SpinBoxWithUnit.h"

// Set-point entry: typed text becomes the value only on Enter (or leaving the
// field); meanwhile the background shows amber for a pending valid number and
// red for one outside the range.
class SafeSpinBox : public SpinBoxWithUnit
{
    Q_OBJECT

public:
    explicit SafeSpinBox(QWidget* parent = nullptr);

public slots:
    void slot_valueChangedIndicator();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
