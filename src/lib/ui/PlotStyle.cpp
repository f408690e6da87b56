/*
 * Applies one colour to the parts of an axis, and the theme colours to a whole plot. Neither
 * function replots, so a change shows at the plot's next replot.
 */
#include "lib/ui/PlotStyle.h"

#include "lib/ui/AppColors.h"

#include <qcustomplot.h>

void styleAxis(QCPAxis* axis, const QColor& color)
{
    if (!axis)
        return;
    const QPen pen(color);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    if (QCPGrid* grid = axis->grid()) {
        // Starts from the grid's own pen, so its width and dash pattern stay.
        QPen gridPen = grid->pen();
        gridPen.setColor(color);
        grid->setPen(gridPen);
        grid->setZeroLinePen(gridPen);
    }
    axis->setTickLabelColor(color);
    axis->setLabelColor(color);
}

void stylePlot(QCustomPlot* plot)
{
    if (!plot)
        return;
    plot->setBackground(QBrush(AppColors::windowColor, Qt::SolidPattern));
    styleAxis(plot->xAxis, AppColors::windowTextColor);
    styleAxis(plot->yAxis, AppColors::windowTextColor);
    styleAxis(plot->yAxis2, AppColors::windowTextColor);
}
