#include "analysis/LoadedRunListHtmlWriter.h"

#include "analysis/LoadedRunListModel.h"

#include "runs/RunData.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <qcustomplot.h>

namespace {

const QString runTableStyleElement = QStringLiteral(
    "<style>table.runtable{\tborder-collapse: collapse;\tfont-size: 8pt;}table.runtable td{\twhite-space: "
    "nowrap;\tpadding-left: 7px;\tpadding-right: 7px;\tpadding-top: 4px;\tpadding-bottom: 4px;\tvertical-align: "
    "middle;}table.runtable tr.header td{\tfont-weight: bold;\tpadding: 7px;\tbackground-color: "
    "#F2F2F2;}table.runtable tr.header td.nocurve{\ttext-align: center;\tvertical-align: middle;}</style>");

const QString runTableStart = QStringLiteral("<center><table class='runtable'>");
const QString runTableEnd = QStringLiteral("</table></center>");

// Run names, comments and the other texts come from run files, which may come
// from anywhere: none of them may open markup of its own.
QString runTableEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&#x26;"))
        .replace(QLatin1Char('<'), QLatin1String("&#x3C;"))
        .replace(QLatin1Char('>'), QLatin1String("&#x3E;"));
}

// Whether the graph axis (a PlotAxis number) is shown in the plot: inner axes
// are the first of their side, outer ones the second.
bool runTableAxisVisible(const QCustomPlot* plot, int axis)
{
    if (!plot || !plot->axisRect())
        return false;
    const PlotAxis which = PlotAxis(axis);
    const bool outer = which == PlotAxis::LeftOuter || which == PlotAxis::RightOuter;
    const QCPAxis::AxisType side = which == PlotAxis::Bottom             ? QCPAxis::atBottom
        : (which == PlotAxis::LeftInner || which == PlotAxis::LeftOuter) ? QCPAxis::atLeft
                                                                         : QCPAxis::atRight;
    const int index = outer ? 1 : 0;
    QCPAxisRect* rect = plot->axisRect();
    return index < rect->axisCount(side) && rect->axis(side, index)->visible();
}

} // namespace

LoadedRunListHtmlWriter::LoadedRunListHtmlWriter(const LoadedRunListModel& model, const QTableView* view)
    : model(model)
    , view(view)
{ }

QString LoadedRunListHtmlWriter::cellText(int row, int column) const
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

const QString& LoadedRunListHtmlWriter::runTableStyle()
{
    return runTableStyleElement;
}

QList<int> LoadedRunListHtmlWriter::printColumnList(const QList<int>& excludedColumns) const
{
    QList<int> columns;
    const QHeaderView* header = view ? view->horizontalHeader() : nullptr;
    const int count = header ? header->count() : LoadedRunListFieldCount;
    for (int position = 0; position < count; ++position) {
        const int column = header ? header->logicalIndex(position) : position;
        if (LoadedRunListModel::isColumnPrintable(column) && model.isColumnPrinted(column)
            && !excludedColumns.contains(column))
            columns.append(column);
    }
    return columns;
}

QString LoadedRunListHtmlWriter::headerRowHtml(const QList<int>& columns) const
{
    QString html = QStringLiteral("<tr class='header'>");
    for (int column : columns) {
        QString text = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        html += QStringLiteral("<td class='nocurve'>") + text + QStringLiteral("</td>");
    }
    return html + QStringLiteral("</tr>");
}

QString LoadedRunListHtmlWriter::curveCellHtml(int row, int column, bool landscape) const
{
    if (!model.isCellShown(row, column))
        return QStringLiteral("<td></td>");
    const int style = model.cellLineStyle(row, column);
    const QString border = style == 2 ? QStringLiteral("dashed")
        : style == 3                  ? QStringLiteral("dotted")
                                      : QStringLiteral("solid");
    QString content
        = column <= int(LoadedRunListField::RightOuterAxis) ? QStringLiteral("\u2588\u2588") : cellText(row, column);
    if (!landscape)
        content.replace(QLatin1Char('@'), QLatin1String("<br>@"));
    return QStringLiteral("<td style='font-weight: bold; color: %1; background-color: %2; text-align: center; "
                          "border-bottom-style: %3; border-bottom-color: %1; border-bottom-width: 1px; "
                          "border-left: solid white 1px;'>%4</td>")
        .arg(model.cellColor(row, column).name(), QStringLiteral("white"), border, content);
}

QString LoadedRunListHtmlWriter::runCellsHtml(int row, bool landscape, const QList<int>& columns) const
{
    QString html = QStringLiteral("<tr>");
    const RunData* run = model.runAt(row);
    for (int column : columns) {
        if (column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::EngineTorque)) {
            html += curveCellHtml(row, column, landscape);
        } else if (column == int(LoadedRunListField::Created)) {
            QString text;
            if (run) {
                const QDateTime created
                    = QDateTime::fromMSecsSinceEpoch(run->getRunInfo(RunField_creationTimestamp).toLongLong());
                text = created.toString(QStringLiteral("yyyy-MM-dd"))
                    + (landscape ? QStringLiteral(" ") : QStringLiteral("<br>"))
                    + created.toString(QStringLiteral("hh:mm:ss"));
            }
            html += QStringLiteral("<td style='text-align: center;'>") + text + QStringLiteral("</td>");
        } else if (column == int(LoadedRunListField::RunName) || column == int(LoadedRunListField::Comment)) {
            html += QStringLiteral("<td>") + runTableEscaped(cellText(row, column)) + QStringLiteral("</td>");
        } else {
            html += QStringLiteral("<td style='text-align: center;'>") + runTableEscaped(cellText(row, column))
                + QStringLiteral("</td>");
        }
    }
    return html + QStringLiteral("</tr>");
}

QString LoadedRunListHtmlWriter::runRowHtml(int row, bool landscape, QList<int>& columns,
                                            const QList<int>& excludedColumns) const
{
    if (row < 0 || row >= model.rowCount())
        return QString();
    if (columns.isEmpty())
        columns = printColumnList(excludedColumns);
    return runCellsHtml(row, landscape, columns);
}

QString LoadedRunListHtmlWriter::runTableHtml(bool landscape, const QList<int>& includedCurveColumns) const
{
    QList<int> excluded;
    for (int column = int(LoadedRunListField::LeftInnerAxis); column <= int(LoadedRunListField::RightOuterAxis);
         ++column)
        if (!includedCurveColumns.contains(column))
            excluded.append(column);
    QString html = runTableStyleElement + runTableStart + headerRowHtml(printColumnList(excluded));
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.isRunVisible(row))
            continue;
        QList<int> columns;
        html += runRowHtml(row, landscape, columns, excluded);
    }
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::graphLegendHtml(const QList<int>& columns, const QList<int>& axes, bool landscape,
                                                 const QCustomPlot* plot) const
{
    QList<int> remaining;
    for (int i = 0; i < columns.size(); ++i) {
        const int axis = axes.value(i, -1);
        if (axis >= 0 && !runTableAxisVisible(plot, axis))
            continue;
        if (!model.isColumnVisible(columns.at(i)))
            continue;
        remaining.append(columns.at(i));
    }
    QString html = runTableStyleElement + runTableStart + headerRowHtml(remaining);
    // Every run, visible or not; a legend never falls back to the print columns,
    // even when all of its own columns are gone.
    for (int row = 0; row < model.rowCount(); ++row)
        html += runCellsHtml(row, landscape, remaining);
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::mainGraphLegendHtml(bool landscape, const QCustomPlot* plot) const
{
    using F = LoadedRunListField;
    const auto axis = [](PlotAxis a) { return int(a); };
    return graphLegendHtml({int(F::RunName), int(F::LeftOuterAxis), int(F::EngineTorque), int(F::LossPower),
                            int(F::WheelPower), int(F::EnginePower), int(F::RightOuterAxis)},
                           {-1, axis(PlotAxis::LeftOuter), axis(PlotAxis::LeftInner), axis(PlotAxis::RightInner),
                            axis(PlotAxis::RightInner), axis(PlotAxis::RightInner), axis(PlotAxis::RightOuter)},
                           landscape, plot);
}

QString LoadedRunListHtmlWriter::userGraphLegendHtml(bool landscape, const QCustomPlot* plot) const
{
    using F = LoadedRunListField;
    const auto axis = [](PlotAxis a) { return int(a); };
    return graphLegendHtml(
        {int(F::RunName), int(F::LeftOuterAxis), int(F::LeftInnerAxis), int(F::RightInnerAxis), int(F::RightOuterAxis)},
        {-1, axis(PlotAxis::LeftOuter), axis(PlotAxis::LeftInner), axis(PlotAxis::RightInner),
         axis(PlotAxis::RightOuter)},
        landscape, plot);
}
