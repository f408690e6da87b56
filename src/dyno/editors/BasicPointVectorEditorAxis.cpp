/*
 * Holds the settings of one axis and converts its numbers between SI and the shown unit. Setters
 * store the new value and call changed, which runs the owner's display hook and then, except for a
 * new label, sends signal_axisSetupChanged. Loading from XML holds that signal back and sends it
 * once at the end.
 */
#include "dyno/editors/BasicPointVectorEditorAxis.h"

#include "lib/Units.h"

#include <QDomElement>
#include <QSignalBlocker>
#include <QLocale>
#include <algorithm>
#include <cmath>

BasicPointVectorEditorAxis::BasicPointVectorEditorAxis(const QString& label, QObject* parent)
    : AbstractPointVectorEditorAxis(parent)
    , labelText(label)
    , axisUnit(Units::defaultUnit(QuantityUnitless))
{ }

void BasicPointVectorEditorAxis::setChannelKey(const QString& key)
{
    if (key == channel)
        return;
    channel = key;
    changed(true);
}

QString BasicPointVectorEditorAxis::unitName() const
{
    return axisUnit ? axisUnit->name : QString();
}

void BasicPointVectorEditorAxis::setUnitName(const QString& name)
{
    // The name is looked up within the current quantity, so the quantity has to be set before the
    // unit, also before loading from XML.
    const Unit* found = Units::getUnit(axisQuantity, name);
    if (found == axisUnit)
        return;
    axisUnit = found;
    changed(true);
}

void BasicPointVectorEditorAxis::setDecimals(int decimals)
{
    // Clamped before the comparison, so a request beyond the limit is no change when the limit is
    // already in use.
    decimals = std::clamp(decimals, MinDecimals, MaxDecimals);
    if (decimals == decimalCount)
        return;
    decimalCount = decimals;
    changed(true);
}

double BasicPointVectorEditorAxis::toShown(double si) const
{
    return axisUnit ? axisUnit->fromSI(si) : si;
}

double BasicPointVectorEditorAxis::fromShown(double shown) const
{
    return axisUnit ? axisUnit->toSI(shown) : shown;
}

QString BasicPointVectorEditorAxis::headerText() const
{
    return labelText + QStringLiteral(" [") + unitName() + QStringLiteral("]");
}

QString BasicPointVectorEditorAxis::formatShown(double si) const
{
    const double shown = toShown(si);
    if (std::isnan(shown))
        return QStringLiteral("?");
    // A negative count selects scientific notation: 12340 reads 1.234e+04 in the C locale. With a
    // count of 2, 0.5 reads 0.50.
    if (decimalCount < 0)
        return QLocale().toString(shown, 'e', 3);
    return QLocale().toString(shown, 'f', decimalCount);
}

void BasicPointVectorEditorAxis::writeAttributes(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("unit"), unitName());
    element.setAttribute(QStringLiteral("decimals"), QString::number(decimalCount));
    if (!channel.isEmpty())
        element.setAttribute(QStringLiteral("channel"), channel);
}

void BasicPointVectorEditorAxis::readAttributes(const QDomElement& element)
{
    // Spares listeners a half-loaded axis from the setters below. The display hook is a plain
    // call, so it still runs for each change.
    QSignalBlocker blocker(this);
    setUnitName(element.attribute(QStringLiteral("unit")));
    bool ok = false;
    const int decimals = element.attribute(QStringLiteral("decimals")).toInt(&ok);
    setDecimals(ok ? decimals : 0);
    // Without the attribute the current key stays; writeAttributes leaves an empty key out.
    if (element.hasAttribute(QStringLiteral("channel")))
        setChannelKey(element.attribute(QStringLiteral("channel")));
    // Has to come before the emit, which would otherwise be swallowed too.
    blocker.unblock();
    emit signal_axisSetupChanged();
}

void BasicPointVectorEditorAxis::changed(bool setup)
{
    // Runs first, so the display is already redrawn when listeners hear of the change.
    if (displayHook)
        displayHook();
    if (setup)
        emit signal_axisSetupChanged();
}

void BasicPointVectorEditorAxis::slot_setLabel(const QString& label)
{
    if (label == labelText)
        return;
    labelText = label;
    changed(false); // the label is no setup the store keeps
}

void BasicPointVectorEditorAxis::slot_setQuantity(Quantity quantity)
{
    // Keeps a unit chosen earlier: setting the same quantity again does not return it to the
    // default.
    if (quantity == axisQuantity && axisUnit)
        return;
    axisQuantity = quantity;
    axisUnit = Units::defaultUnit(quantity);
    changed(true);
}

void BasicPointVectorEditorAxis::slot_setRangeSI(double minimum, double maximum)
{
    // Points already stored are not clamped to the new range; it limits only later cell edits.
    rangeMin = minimum;
    rangeMax = maximum;
    changed(true);
}
