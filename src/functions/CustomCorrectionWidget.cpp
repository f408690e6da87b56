/*
 * Evaluates a point curve at the present value of the channel bound to its x axis.
 */
#include "functions/CustomCorrectionWidget.h"

#include "app/MySettings.h"
#include "channels/RunChannel.h"
#include "functions/PointVectorEditorAxis.h"

#include <limits>

CustomCorrectionWidget::CustomCorrectionWidget(QWidget* parent, const QString& objectName, RunChannel* xChannel,
                                               const QList<QPointF>& vector)
    : PointVectorEditor(parent, QStringLiteral("x"), QStringLiteral("y"))
{
    setObjectName(objectName);
    slot_setVector(vector);
    xAxis->bindChannel(xChannel);
    // Comes after the name, curve and channel are set: the name is the settings key, and stored
    // values replace these defaults.
    MySettings::instance().bindPointVectorEditor(this);
    enableTracker();
    xChannelSelectable = true;
}

double CustomCorrectionWidget::currentValue()
{
    const RunChannel* channel = xAxis->boundChannel();
    if (!channel)
        return std::numeric_limits<double>::quiet_NaN();
    return getValueAt(channel->getValue());
}
