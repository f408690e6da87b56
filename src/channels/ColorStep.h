#pragma once

#include <QColor>
#include <QtGlobal>

// One stop of a colour scale drawn for a channel. Type 1: value is a fraction
// 0..1 of the displayed range; any other type: value is an SI value.
struct ColorStep
{
    qint32 type = 0;
    double value = 0.0;
    QColor color;

    bool operator==(const ColorStep& other) const
    {
        return type == other.type && value == other.value && color == other.color;
    }
};
