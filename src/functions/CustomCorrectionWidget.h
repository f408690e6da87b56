#pragma once
// A correction curve over a live channel: a point-vector editor whose x axis
// follows the channel, with the tracker on and the x channel selectable from
// the plot menu. Its object name is its settings key, so a stored curve and
// axis set-up replace the ones it was built with.

#include "functions/PointVectorEditor.h"

#include <QList>
#include <QPointF>
#include <QString>

class RunChannel;

class CustomCorrectionWidget : public PointVectorEditor
{
    Q_OBJECT
public:
    CustomCorrectionWidget(QWidget* parent, const QString& objectName, RunChannel* xChannel,
                           const QList<QPointF>& vector);

    // The curve at the x channel's current value; NaN without a channel or
    // while the channel has no valid value (its filter settling).
    double currentValue();
};
