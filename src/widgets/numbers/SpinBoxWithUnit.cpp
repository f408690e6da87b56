/*
 * Keeps a physical value in SI units next to the number shown in the current unit. A change of the
 * shown number runs through slot_SIValueDispatcher, which converts it, stores it in m_valueSI and
 * announces it; values from code enter through slot_setValueSI and come back the same way. A
 * change of unit converts the limits and the value, so the quantity itself stays put while the
 * number changes. The context menu builds on these slots, and linkSpinBoxesWithUnit connects two
 * boxes through their SI and unit signals.
 */
#include "widgets/numbers/SpinBoxWithUnit.h"

#include "lib/Units.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/BinsEditorHook.h"

#include <QContextMenuEvent>
#include <QDomElement>
#include <QInputDialog>

#include <cmath>
#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
const int fontSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 21, 24, 36};
} // namespace

SpinBoxWithUnit::SpinBoxWithUnit(QWidget* parent, Quantity quantity)
    : DoubleSpinBoxWithDisable(parent)
{
    qRegisterMetaType<const Unit*>("const Unit*");
    // A valid unit has to be in place before slot_setUnit runs below, because that reads the old
    // limits through it.
    m_unit = Units::unitlessUnit();
    setRange(-inf, inf);
    connect(this, &QDoubleSpinBox::valueChanged, this, &SpinBoxWithUnit::slot_SIValueDispatcher);
    setStepType(StepAdaptive);
    m_quantity = quantity;
    slot_setUnit(Units::defaultUnit(quantity));
}

QString SpinBoxWithUnit::unitName() const
{
    return m_unit ? m_unit->name : QString();
}

void SpinBoxWithUnit::slot_SIValueDispatcher(double value)
{
    // Stored before the signal goes out, so a receiver that calls getValueSI already gets the new
    // value.
    m_valueSI = m_unit ? m_unit->toSI(value) : value;
    emit signal_valueChangedSI(m_valueSI);
}

// setValue reaches the dispatcher only if the rounded number differs from the shown one and
// signals are not blocked. The read-back therefore also keeps m_valueSI right when a caller has
// blocked this box. With two decimals, 1.234 in the shown unit is held as 1.23.
void SpinBoxWithUnit::slot_setValueSI(double val)
{
    setValue(m_unit ? m_unit->fromSI(val) : val);
    // Read back: the box has rounded and clamped the number.
    m_valueSI = m_unit ? m_unit->toSI(value()) : value();
}

void SpinBoxWithUnit::setRangeSI(double minimumSI, double maximumSI)
{
    if (!m_unit) {
        setRange(minimumSI, maximumSI);
        return;
    }
    setRange(m_unit->fromSI(minimumSI), m_unit->fromSI(maximumSI));
}

void SpinBoxWithUnit::slot_setMinimumSI(double val)
{
    setMinimum(m_unit ? m_unit->fromSI(val) : val);
}

void SpinBoxWithUnit::slot_setMaximumSI(double val)
{
    setMaximum(m_unit ? m_unit->fromSI(val) : val);
}

double SpinBoxWithUnit::minimumSI() const
{
    return m_unit ? m_unit->toSI(minimum()) : minimum();
}

double SpinBoxWithUnit::maximumSI() const
{
    return m_unit ? m_unit->toSI(maximum()) : maximum();
}

void SpinBoxWithUnit::slot_setUnit(const Unit* unit)
{
    // Ignoring the present unit also ends the echo between two linked boxes.
    if (!unit || unit == m_unit)
        return;
    // Limits and value are taken in SI while m_unit is still the old unit; after the switch the
    // same numbers would mean something else.
    const double minSI = minimumSI();
    const double maxSI = maximumSI();
    const double keptSI = m_valueSI;

    // A unit outside the list is replaced by the first allowed one. With mm and in allowed and mm
    // shown, a request for cm turns into mm, and the second check then finds nothing to do.
    if (!m_allowedUnits.isEmpty() && !m_allowedUnits.contains(unit->name))
        unit = Units::getUnit(m_quantity, m_allowedUnits.first());
    if (!unit || unit == m_unit)
        return;

    // The unit changes before the range, since setRange may clamp the old number and so run the
    // dispatcher, which converts with m_unit. Going from 50 mm with a limit of 100 mm to metres,
    // the limit becomes 0.1 and the old 50 is clamped to 0.1; setting keptSI afterwards brings
    // back 0.05.
    m_unit = unit;
    setSuffix(QStringLiteral(" ") + unit->name);
    setRange(unit->fromSI(minSI), unit->fromSI(maxSI));
    slot_setValueSI(keptSI);
    emit signal_unitChanged(unit);
}

void SpinBoxWithUnit::setUnitByName(const QString& name)
{
    slot_setUnit(Units::getUnit(m_quantity, name));
}

void SpinBoxWithUnit::slot_setQuantity(Quantity quantity)
{
    if (quantity == m_quantity)
        return;
    // Set first, because slot_setUnit looks up a replacement for a disallowed unit in m_quantity.
    m_quantity = quantity;
    slot_setUnit(Units::defaultUnit(quantity));
}

void SpinBoxWithUnit::setAllowedUnits(const QStringList& names)
{
    // The list has to be stored before slot_setUnit is called, which checks against it.
    m_allowedUnits = names;
    if (!names.isEmpty() && !names.contains(unitName()))
        slot_setUnit(Units::getUnit(m_quantity, names.first()));
}

int SpinBoxWithUnit::fontSize() const
{
    // Qt gives -1 here when the font was set in pixels.
    return font().pointSize();
}

void SpinBoxWithUnit::setFontSize(int pointSize)
{
    QFont f = font();
    f.setPointSize(std::clamp(pointSize, 6, 40));
    setFont(f);
}

void SpinBoxWithUnit::saveToElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("unit"), unitName());
    // Written in SI, so the number does not depend on the unit shown.
    element.setAttribute(QStringLiteral("value"), m_valueSI);
}

void SpinBoxWithUnit::loadFromElement(const QDomElement& element)
{
    // The unit comes first, so that the value is rounded once, in the unit it will be shown in. A
    // missing or unreadable value loads as 0.
    slot_setUnit(Units::getUnit(m_quantity, element.attribute(QStringLiteral("unit"))));
    slot_setValueSI(element.attribute(QStringLiteral("value")).toDouble());
}

// Builds the menu from the enabled parts, runs it and then finds the chosen entry by the menu that
// owns it. Pointers of parts left out stay null, and as chosen is not null by then, their branches
// cannot match.
void SpinBoxWithUnit::contextMenuEvent(QContextMenuEvent* event)
{
    MyMenu menu(this);
    const QList<QAction*> own = actions();
    if (!own.isEmpty()) {
        menu.addActions(own);
        menu.addSeparator();
    }

    const auto allowed
        = [this](const QString& name) { return m_allowedUnits.isEmpty() || m_allowedUnits.contains(name); };
    const QStringList names = Units::unitNames(m_quantity);

    QMenu* unitMenu = nullptr;
    if (m_unitMenuEnabled && m_quantity != QuantityUnitless) {
        unitMenu = menu.addMenu(tr("Unit"));
        unitMenu->setFont(menu.font());
        for (const QString& name : names) {
            if (!allowed(name))
                continue;
            QAction* a = unitMenu->addAction(name);
            a->setCheckable(true);
            a->setChecked(name == unitName());
        }
    }

    QMenu* otherUnitMenu = nullptr;
    // Offered even when changing the unit is disabled, since it only converts an entry and leaves
    // the shown unit alone.
    if (m_quantity != QuantityUnitless) {
        otherUnitMenu = menu.addMenu(tr("Enter value in another unit"));
        otherUnitMenu->setFont(menu.font());
        for (const QString& name : names) {
            if (allowed(name) && name != unitName())
                otherUnitMenu->addAction(name);
        }
    }

    QMenu* fontMenu = nullptr;
    QMenu* stepMenu = nullptr;
    QAction* adaptiveAction = nullptr;
    QAction* customAction = nullptr;
    QAction* binsAction = nullptr;
    QAction* customStepAction = nullptr;
    QAction* stepBinsAction = nullptr;
    if (m_configMenuEnabled) {
        fontMenu = menu.addMenu(tr("Font size"));
        fontMenu->setFont(menu.font());
        for (int size : fontSizes) {
            QAction* a = fontMenu->addAction(QString::number(size));
            a->setCheckable(true);
            a->setChecked(size == font().pointSize());
        }
        stepMenu = menu.addMenu(tr("Step type"));
        stepMenu->setFont(menu.font());
        adaptiveAction = stepMenu->addAction(tr("Adaptive"));
        customAction = stepMenu->addAction(tr("Custom"));
        binsAction = stepMenu->addAction(tr("Bins"));
        for (QAction* a : {adaptiveAction, customAction, binsAction})
            a->setCheckable(true);
        adaptiveAction->setChecked(m_stepType == StepAdaptive);
        customAction->setChecked(m_stepType == StepCustom);
        binsAction->setChecked(m_stepType == StepBins);
        customStepAction
            = menu.addAction(tr("Set custom step ") + QStringLiteral("(%1)").arg(singleStep(), 0, 'g', -1));
        stepBinsAction = menu.addAction(tr("Set step bins"));
    }

    QAction* chosen = menu.exec(event->globalPos());
    if (!chosen)
        return;
    // An action made by QMenu::addAction(text) is a child of that menu, so the parent tells equal
    // texts in different submenus apart.
    QObject* owner = chosen->parent();

    if (unitMenu && owner == unitMenu) {
        slot_setUnit(Units::getUnit(m_quantity, chosen->text()));
    } else if (otherUnitMenu && owner == otherUnitMenu) {
        const Unit* u = Units::getUnit(m_quantity, chosen->text());
        bool ok = false;
        // The dialog starts from the current value in the chosen unit. Entering 2 for inches in a
        // millimetre box gives 0.0508 in SI, and the box shows 50.8 mm.
        const double x
            = QInputDialog::getDouble(this, tr("Set value"), tr("Set value in") + QStringLiteral(" ") + u->name,
                                      u->fromSI(m_valueSI), -inf, inf, 10, &ok, Qt::WindowFlags(), 1);
        if (ok)
            slot_setValueSI(u->toSI(x));
    } else if (fontMenu && owner == fontMenu) {
        QFont f = font();
        f.setPointSize(chosen->text().toInt());
        setFont(f);
        emit signal_configurationChanged();
    } else if (stepMenu && owner == stepMenu) {
        writeStepType(chosen == adaptiveAction ? StepAdaptive : chosen == customAction ? StepCustom : StepBins);
        emit signal_configurationChanged();
    } else if (chosen == customStepAction) {
        bool ok = false;
        // The smallest step accepted is one unit of the last shown decimal, 0.01 with two
        // decimals; a finer one could be lost in rounding.
        const double x
            = QInputDialog::getDouble(this, tr("Set custom step"), tr("Custom step"), singleStep(),
                                      std::pow(10.0, -decimals()), inf, decimals(), &ok, Qt::WindowFlags(), 1);
        if (ok) {
            setSingleStep(x);
            writeStepType(StepCustom);
            // Sent after both changes, so a listener reads the new step and the new step type
            // together.
            emit signal_configurationChanged();
        }
    } else if (chosen == stepBinsAction) {
        if (BinsEditorHook::edit(m_bins, this)) {
            writeStepType(StepBins);
            emit signal_configurationChanged();
        }
    }
    // Own actions run through their triggered signal.
}

// Each direction ends by itself: a box that already has the unit or the number sends nothing
// further.
void linkSpinBoxesWithUnit(SpinBoxWithUnit* a, SpinBoxWithUnit* b)
{
    if (!a || !b)
        return;
    QObject::connect(a, &SpinBoxWithUnit::signal_valueChangedSI, b, &SpinBoxWithUnit::slot_setValueSI);
    QObject::connect(a, &SpinBoxWithUnit::signal_unitChanged, b, &SpinBoxWithUnit::slot_setUnit);
    QObject::connect(b, &SpinBoxWithUnit::signal_valueChangedSI, a, &SpinBoxWithUnit::slot_setValueSI);
    QObject::connect(b, &SpinBoxWithUnit::signal_unitChanged, a, &SpinBoxWithUnit::slot_setUnit);
    // While blocked, b takes the unit and then the value without sending half-finished states to a
    // or to other listeners.
    const bool wasBlocked = b->blockSignals(true);
    b->slot_setUnit(a->getUnit());
    b->slot_setValueSI(a->getValueSI());
    b->blockSignals(wasBlocked);
    // Announced by hand because the block swallowed the signals. They also reach a, which takes
    // over the value as b rounded or clamped it.
    emit b->signal_unitChanged(b->getUnit());
    emit b->signal_valueChangedSI(b->getValueSI());
}
