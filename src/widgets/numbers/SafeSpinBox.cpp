/*
 * Colours the field by whether the typed text has become its value. With keyboard tracking off,
 * valueChanged waits for the commit and then resets the colour, while each key press that is
 * handled here compares text and value anew.
 */
#include "widgets/numbers/SafeSpinBox.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

#include <QKeyEvent>

SafeSpinBox::SafeSpinBox(QWidget* parent)
    : SpinBoxWithUnit(parent, QuantityUnitless)
{
    setKeyboardTracking(false);
    setStepType(StepAdaptive);
    connect(this, &QDoubleSpinBox::valueChanged, this, &SafeSpinBox::slot_valueChangedIndicator);
}

void SafeSpinBox::slot_valueChangedIndicator()
{
    resetBaseColor(this);
}

void SafeSpinBox::keyPressEvent(QKeyEvent* event)
{
    // Leave window shortcuts to the window.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // Runs first, because the comparison below needs the text and value as this key leaves them.
    DoubleSpinBoxWithCleanStep::keyPressEvent(event);

    bool ok = false;
    double typed = locale().toDouble(cleanText(), &ok);
    // An emptied field is judged as 0: amber or red, depending on the range, unless the value is 0
    // as well.
    if (!ok)
        typed = 0.0;
    const double committed = value();
    // Compared as float, so differences too small for that type do not count as pending.
    if (float(typed) == float(committed))
        resetBaseColor(this);
    else if (minimum() <= typed && typed <= maximum())
        setBaseColor(this, AppColors::amberBackground);
    else
        setBaseColor(this, AppColors::redBackground);
}
