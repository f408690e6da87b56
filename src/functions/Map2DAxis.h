#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Unit;

// One axis of a 2-D map: breakpoints in SI units plus the unit and decimal count
// used to show and enter them.
class Map2DAxis : public QObject
{
    Q_OBJECT

public:
    Map2DAxis() = default;

    QList<double> bins;         // SI, expected ascending
    const Unit* unit = nullptr; // display and entry unit
    int decimals = 0;           // formatNumber() decimal count

    // Bin i in the axis unit; "?" for an index outside the bins.
    QString binText(int i) const;
    // Sets bin i from a value in the axis unit; false for an index outside the bins.
    bool setBin(int i, double valueInUnit);
    void setUnit(const Unit* newUnit);
    void setDecimals(int newDecimals);
    // Spaces the inner bins evenly between the first and the last.
    void interpolateBins();

signals:
    void signal_setupChanged();
};
