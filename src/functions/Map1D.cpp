/*
 * Copies a one-dimensional map and carries it to and from XML: each axis becomes a child element
 * with decimals and unit name, the points become one text attribute. Both directions rely on the
 * same names, axis_0 for the output and axis_1 for the input, so they must change together.
 */
#include "functions/Map1D.h"

#include "lib/Units.h"
#include "lib/ValueLists.h"

#include <QDomElement>
#include <QIODevice>
#include <QTextStream>

// The member initialisers run first and tie the interpolator to this map's own points; the
// assignment then fills them.
Map1D::Map1D(const Map1D& other)
{
    *this = other;
}

Map1D& Map1D::operator=(const Map1D& other)
{
    if (this == &other)
        return *this;
    for (int i = 0; i < 2; ++i)
        axes[i] = other.axes[i];
    points = other.points;
    return *this;
}

void Map1D::writeXml(QDomElement& element) const
{
    QDomDocument doc = element.ownerDocument();
    for (int i = 0; i < 2; ++i) {
        QDomElement axis = doc.createElement(QStringLiteral("axis_%1").arg(i));
        axis.setAttribute(QStringLiteral("decimals"), QString::number(axes[i].decimals));
        if (axes[i].unit)
            axis.setAttribute(QStringLiteral("unit"), axes[i].unit->name);
        element.appendChild(axis);
    }
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    stream << points;
    stream.flush();
    element.setAttribute(QStringLiteral("vector"), text);
}

void Map1D::readXml(const QDomElement& element, const QList<Quantity>& quantities)
{
    for (int i = 0; i < 2; ++i) {
        const QDomElement axis = element.firstChildElement(QStringLiteral("axis_%1").arg(i));
        if (axis.isNull())
            continue;
        // The unit name is looked up within the quantity at the same index; a list too short for
        // it counts as unitless.
        axes[i].unit = Units::getUnit(quantities.value(i, QuantityUnitless), axis.attribute(QStringLiteral("unit")));
        bool ok = false;
        const int decimals = axis.attribute(QStringLiteral("decimals")).toInt(&ok, 10);
        axes[i].decimals = ok ? decimals : 0;
    }
    points.append(pointsFromString(element.attribute(QStringLiteral("vector"))));
}
