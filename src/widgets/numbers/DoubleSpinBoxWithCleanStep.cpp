#include "widgets/numbers/DoubleSpinBoxWithCleanStep.h"

#include "lib/Tools.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cmath>

DoubleSpinBoxWithCleanStep::DoubleSpinBoxWithCleanStep(QWidget* parent)
    : QDoubleSpinBox(parent)
{ }

void DoubleSpinBoxWithCleanStep::setStepType(int type)
{
    if (type == StepCustom || type == StepAdaptive)
        m_stepType = type;
}

void DoubleSpinBoxWithCleanStep::writeStepType(int type)
{
    if (type == StepCustom || type == StepAdaptive || type == StepBins)
        m_stepType = type;
}

void DoubleSpinBoxWithCleanStep::setDisplayOnly(bool on)
{
    setButtonSymbols(on ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    setReadOnly(on);
}

void DoubleSpinBoxWithCleanStep::stepBy(int steps)
{
    double v = value();
    const bool fine = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);

    switch (m_stepType) {
    case StepAdaptive: {
        const double decade = std::pow(10.0, std::floor(std::log10(std::fabs(v))));
        double s = decade / 10.0;
        if (fine)
            s /= 10.0;
        s *= steps;
        // A step towards zero stops one decade finer instead of landing on 0.
        if (std::round((v + s) / s) * s == 0.0)
            s /= 10.0;
        // v = 0 or ±inf leave no usable decade: one unit of the last decimal.
        const double m = std::pow(10.0, -decimals());
        if (!std::isfinite(s) || std::fabs(s) < m)
            s = steps * m / std::abs(steps);
        v = std::round((v + s) / s) * s;
        break;
    }
    case StepCustom: {
        double s = singleStep();
        if (fine)
            s /= 10.0;
        s *= steps;
        // A zero step (e.g. from a damaged setting) would turn the value into NaN.
        if (s == 0.0 || !std::isfinite(s))
            return;
        v = std::round((v + s) / s) * s;
        break;
    }
    case StepBins: {
        const qsizetype n = m_bins.size();
        if (n < 2) {
            showError(tr("Set up step bins"), this);
            return;
        }
        qsizetype p = n;
        if (!(v > m_bins.last())) {
            for (qsizetype i = 0; i < n; ++i) {
                if (m_bins[i] == v) {
                    p = i;
                    break;
                }
                if (m_bins[i] > v) {
                    p = i - 1; // between two bins counts as on the lower one
                    break;
                }
            }
        }
        const qsizetype index = std::clamp<qsizetype>(p + steps, 0, n - 1);
        v = m_bins[index];
        break;
    }
    default:
        return;
    }
    setValue(v);
}

void DoubleSpinBoxWithCleanStep::keyPressEvent(QKeyEvent* event)
{
    // An erased number is committed as 0 rather than snapping back.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && text() == suffix())
        setValue(0.0);
    QDoubleSpinBox::keyPressEvent(event);
}
