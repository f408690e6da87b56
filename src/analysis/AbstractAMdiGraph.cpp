/*
 * Draws the loaded runs on one ComparePlot, with one AbstractAMdiGraphItem per model row, so
 * graphItems[i] belongs to row i. The plot does not exist until buildPlot creates it and connects
 * the model, selection, tracking line and mouse; finishAttach then adds items for the rows already
 * loaded. A setup read before that waits in pendingSetup until applyPendingSetup hands it on.
 * Later model signals add, remove or restyle items, while updateContent refreshes the whole graph.
 * Tracking line moves go the other way, from the items' values into the model's axis texts, and
 * the context menu edits the axes and curve widths.
 */
#include "analysis/AbstractAMdiGraph.h"

#include "analysis/AbstractAMdiGraphItem.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/TrackingLine.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "lib/Globals.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"
#include "tables/SelectionDialog.h"
#include "widgets/branding/BrandingImagePreview.h"
#include "widgets/menu/MyMenu.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace amdiGraph {

// These strings serve twice: as the object name of the control in the main window and, behind
// "UserSetting/", as the key of its saved value. Renaming one breaks both lookups.
const QString fontSizeControl = QStringLiteral("spinBox_analyzeGraphValueFontSize");
const QString headerNamesControl = QStringLiteral("checkBox_analyzeTableTrackingLineHeaderNames");

// Searches the main window's children by type and object name at each call. Null when there is no
// main window or no such control, so callers need a fallback.
template<typename T> T* settingsControl(const QString& name)
{
    return mainWindow ? mainWindow->findChild<T*>(name) : nullptr;
}

// The live control wins over the stored setting, so a size just changed in the dialog counts at
// once. A stored text that is no number gives 0, which slot_updateValueFontSize takes as "keep the
// font's size".
int valueFontSize()
{
    if (auto* box = settingsControl<QSpinBox>(fontSizeControl))
        return box->value();
    return MySettings::instance().value("UserSetting/" + fontSizeControl, AppFonts::basePointSize).toInt();
}

bool trackingHeaderNames()
{
    if (auto* box = settingsControl<QCheckBox>(headerNamesControl))
        return box->isChecked();
    return MySettings::instance().value("UserSetting/" + headerNamesControl, false).toBool();
}

// Found by its type alone, without an object name; null when the main window or the preview does
// not exist.
BrandingImagePreview* brandingPreview()
{
    return mainWindow ? mainWindow->findChild<BrandingImagePreview*>() : nullptr;
}

} // namespace amdiGraph

AbstractAMdiGraph::AbstractAMdiGraph(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(300, 200);
}

// The graph owns its items. They are deleted here, before the base class destructors remove the
// child widgets, so the plot still exists while the items go.
AbstractAMdiGraph::~AbstractAMdiGraph()
{
    qDeleteAll(graphItems);
    graphItems.clear();
}

// Two kinds of bad input end differently: an absent attribute gives the caller's default, but one
// that is present and not a decimal integer gives 0. For boldCurveThickness with default 2, no
// attribute gives 2, "5" gives 5 and "abc" gives 0.
int AbstractAMdiGraph::setupInt(const QDomElement& element, const QString& name, int missing)
{
    if (!element.hasAttribute(name))
        return missing;
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

// Dereferences plot without a check, so callers must know that buildPlot has run.
ComparePlotAxis& AbstractAMdiGraph::axis(PlotAxis which) const
{
    return plot->plotAxis(which);
}

// The form for callers with a plain index: null before the plot exists or outside 0 to 4, and
// otherwise whatever the axis holds, which callers must also test for null.
ChannelSetup* AbstractAMdiGraph::axisChannelSetup(int axisIndex) const
{
    if (!plot || axisIndex < 0 || axisIndex > 4)
        return nullptr;
    return axis(PlotAxis(axisIndex)).getChannelSetup();
}

// Must run before finishAttach, which needs the plot and its axes. The selection may be null, and
// then bold curves follow only the rows' Bold state; loadedRuns must not be null, as it is used in
// connections right away.
void AbstractAMdiGraph::buildPlot(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    selectionModel = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &AbstractAMdiGraph::slot_updateCurveSelectedStatus);
    model = loadedRuns;
    connect(loadedRuns, &QAbstractItemModel::rowsInserted, this, &AbstractAMdiGraph::slot_rowsInserted);
    connect(loadedRuns, &QAbstractItemModel::rowsRemoved, this, &AbstractAMdiGraph::slot_rowsRemoved);
    connect(loadedRuns, &QAbstractItemModel::dataChanged, this, &AbstractAMdiGraph::slot_dataChanged);

    auto* layout = new QVBoxLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);
    plot = new ComparePlot(this);
    plot->setBackground(QBrush(AppColors::baseColor));

    TrackingLine* line = plot->getTrackingLine();
    connect(line, &TrackingLine::signal_newXValue, this, &AbstractAMdiGraph::slot_newTrackingLineXValue);
    // The synchronisation goes through a signal of the shared model rather than from graph to
    // graph: a line's signal is passed on by the model and reaches the line of each graph
    // connected to it, this one included.
    connect(line, &TrackingLine::signal_syncTrackingLines, loadedRuns, &LoadedRunListModel::signal_trackingLineSync);
    connect(loadedRuns, &LoadedRunListModel::signal_trackingLineSync, line, &TrackingLine::slot_syncTrackingLines);

    layout->addWidget(plot);
    connect(plot, &QCustomPlot::mousePress, this, &AbstractAMdiGraph::slot_mousePress);
    connect(plot, &QCustomPlot::mouseMove, this, &AbstractAMdiGraph::slot_mouseMove);
    connect(plot, &QCustomPlot::mouseRelease, this, &AbstractAMdiGraph::slot_mouseRelease);

    // A new channel on any of the five axes asks for an update through the base class instead of
    // recomputing curves on the spot.
    for (int a = 0; a < 5; ++a)
        connect(&axis(PlotAxis(a)), &ComparePlotAxis::signal_channelSetupChanged, this,
                &AbstractAMdiWidget::requestUpdate);

    // Both widgets need the custom policy and the connection, because a click may land on the plot
    // or on the part of this widget around it. slot_showContextMenu tells them apart by the
    // sender.
    setContextMenuPolicy(Qt::CustomContextMenu);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AbstractAMdiGraph::slot_showContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &AbstractAMdiGraph::slot_showContextMenu);
}

void AbstractAMdiGraph::finishAttach(LoadedRunListModel* loadedRuns)
{
    if (auto* box = amdiGraph::settingsControl<QSpinBox>(amdiGraph::fontSizeControl))
        connect(box, &QSpinBox::textChanged, this, &AbstractAMdiGraph::slot_updateValueFontSize);
    // The connection reports later changes only, so the current size is applied once by hand. The
    // branding picture below is handled the same way.
    slot_updateValueFontSize();

    if (BrandingImagePreview* preview = amdiGraph::brandingPreview()) {
        connect(preview, &BrandingImagePreview::signal_pixmapChanged, this, &AbstractAMdiGraph::slot_brandingChanged);
        slot_brandingChanged(preview->enhancedBackground());
    }

    // rowsInserted does not report rows that were loaded before buildPlot connected it, so they
    // get their items here, in row order to keep the list index equal to the row.
    for (int row = 0; row < loadedRuns->rowCount(); ++row)
        addItem(row);
    requestUpdate();
}

void AbstractAMdiGraph::applyPendingSetup()
{
    if (pendingSetup.documentElement().isNull())
        return;
    // QDomDocument is a shared handle, so this copy keeps the elements alive while the member is
    // emptied. Emptying it before the load means a second call finds nothing and returns.
    const QDomDocument setup = pendingSetup;
    pendingSetup = QDomDocument();
    loadWidgetSetup(setup.documentElement());
}

// The three numbers are stored at once, with or without a plot. The axis elements need real axes,
// so without a plot the whole element is kept for applyPendingSetup; with one, an axis whose
// element is missing keeps its present state.
void AbstractAMdiGraph::readGraphSetup(const QDomElement& setup)
{
    axisSync = setupInt(setup, "axisSync", 0);
    normalCurveThickness = setupInt(setup, "normalCurveThickness", 0);
    boldCurveThickness = setupInt(setup, "boldCurveThickness", 2);
    if (!plot) {
        pendingSetup = QDomDocument();
        // importNode with true makes a deep copy owned by the new document, so the caller's
        // document may go away before the setup is applied.
        pendingSetup.appendChild(pendingSetup.importNode(setup, true));
    } else {
        for (int a = 0; a < 5; ++a) {
            ComparePlotAxis& target = axis(PlotAxis(a));
            const QDomElement element = setup.firstChildElement(target.name);
            if (!element.isNull())
                target.readXml(element);
        }
        // Comes after the loop because the link between axes needs the state of all five, not of a
        // half-read setup.
        relinkFixedAxes();
    }
    requestUpdate();
}

void AbstractAMdiGraph::writeGraphSetup(QDomElement& setup)
{
    setup.setAttribute("axisSync", axisSync);
    setup.setAttribute("normalCurveThickness", normalCurveThickness);
    setup.setAttribute("boldCurveThickness", boldCurveThickness);
    QDomDocument document = setup.ownerDocument();
    // Saving before the plot exists writes the waiting axis elements back unchanged; otherwise a
    // setup loaded but not yet applied would lose its axes. The numbers above already come from
    // the members, which readGraphSetup fills in either case.
    if (!plot) {
        const QDomElement pending = pendingSetup.documentElement();
        for (QDomElement e = pending.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            setup.appendChild(document.importNode(e, true));
        return;
    }
    for (PlotAxis a :
         {PlotAxis::LeftInner, PlotAxis::RightInner, PlotAxis::Bottom, PlotAxis::LeftOuter, PlotAxis::RightOuter}) {
        ComparePlotAxis& source = axis(a);
        QDomElement element = document.createElement(source.name);
        source.writeXml(element);
        setup.appendChild(element);
    }
}

void AbstractAMdiGraph::updateContent()
{
    if (!plot)
        return;
    // Curve data comes first, because the rescaling below has to see the new values.
    for (AbstractAMdiGraphItem* item : std::as_const(graphItems))
        item->updateCurveData();
    updatePens();
    rescale();
    updateAxesStyle();
    slot_updateCurvesVisibility();
    slot_updateCurveSelectedStatus();
}

// The item is appended, while pens, visibility and tracking texts pair graphItems[i] with row i.
// This therefore relies on rows being added in order at the end of the model.
void AbstractAMdiGraph::addItem(int row)
{
    AbstractAMdiGraphItem* item = createItem(model->runAt(row));
    item->updateCurveData();
    item->applyVisibility(model, row);
    graphItems.append(item);
    updateAxesStyle();
    updatePens();
    rescale();
    slot_updateCurveSelectedStatus();
}

// An index outside the list is ignored. The item is taken out before the styles and the scale are
// renewed, so they no longer count its curves.
void AbstractAMdiGraph::removeItem(int index)
{
    if (index < 0 || index >= graphItems.size())
        return;
    delete graphItems.takeAt(index);
    updateAxesStyle();
    rescale();
}

void AbstractAMdiGraph::slot_rowsInserted(const QModelIndex&, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addItem(row);
}

void AbstractAMdiGraph::slot_rowsRemoved(const QModelIndex&, int first, int last)
{
    // Each removal shifts the later items down by one, so the same index is removed again: for
    // rows 2 to 4, index 2 is removed three times.
    for (int i = first; i <= last; ++i)
        removeItem(first);
    // The remaining items may now stand at other rows, and their pens are chosen with the row
    // number.
    updatePens();
}

void AbstractAMdiGraph::updatePens()
{
    if (!plot || !model)
        return;
    for (int i = 0; i < graphItems.size(); ++i)
        graphItems[i]->updatePens(model, i);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractAMdiGraph::slot_updateCurvesVisibility()
{
    if (!plot || !model)
        return;
    for (int i = 0; i < graphItems.size(); ++i)
        graphItems[i]->applyVisibility(model, i);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Does the least work the changed columns call for. A background change renews pens and
// visibility; otherwise the column range decides for each row between reloading the data, renewing
// the visibility and renewing the bold state.
void AbstractAMdiGraph::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles)
{
    if (!model || !plot || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const int left = topLeft.column();
    const int right = bottomRight.column();
    // The tracking texts a graph writes itself.
    if (left == int(LoadedRunListField::LeftInnerAxis) && right == int(LoadedRunListField::RightOuterAxis))
        return;
    const int top = topLeft.row();
    // The model may report rows that have no item yet. With 3 items and a last changed row of 5,
    // bottom is 2; with no items it is -1 and the loops do not run.
    const int bottom = std::min(bottomRight.row(), int(graphItems.size()) - 1);
    if (roles.contains(Qt::BackgroundRole)) {
        for (int r = top; r <= bottom; ++r) {
            graphItems[r]->updatePens(model, r);
            graphItems[r]->applyVisibility(model, r);
        }
        plot->replot(QCustomPlot::rpQueuedReplot);
        rescale();
        return;
    }
    const int runObject = int(LoadedRunListField::RunObject);
    const int bold = int(LoadedRunListField::Bold);
    for (int r = top; r <= bottom; ++r) {
        // True when the changed range includes the RunObject column, as for integers right >
        // runObject - 1 means right >= runObject. This test comes first, so a range that covers
        // both RunObject and Bold reloads the data. The next test holds when the range misses
        // Bold, which leaves the last branch for ranges that include Bold but not RunObject.
        if (left <= runObject && right > runObject - 1)
            graphItems[r]->updateCurveData();
        else if (left >= bold + 1 || right < bold)
            graphItems[r]->applyVisibility(model, r);
        else
            slot_updateCurveSelectedStatus();
    }
    rescale();
}

void AbstractAMdiGraph::slot_updateCurveSelectedStatus()
{
    if (!plot || !model)
        return;
    // The two counts differ while rows are being added: after an insertion of three rows, the
    // first addItem gets here with one new item while the model already has all three.
    const int n = std::min(int(graphItems.size()), model->rowCount());
    for (int r = 0; r < n; ++r) {
        const bool rowBold
            = model->data(model->index(r, int(LoadedRunListField::Bold)), LoadedRunListModel::StateRole).toBool();
        // Relies on the fields from LeftInnerAxis to EngineTorque being consecutive in the enum. A
        // curve is bold when its own cell is selected or when its whole row is marked bold, so a
        // marked row needs no selection.
        for (int field = int(LoadedRunListField::LeftInnerAxis); field <= int(LoadedRunListField::EngineTorque);
             ++field) {
            const bool selected = selectionModel && selectionModel->isSelected(model->index(r, field));
            graphItems[r]->setCurveBold(field, selected || rowBold);
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractAMdiGraph::slot_newTrackingLineXValue(double xValue)
{
    if (!model)
        return;
    // The texts of the rows are set first and announced once by notifyAxisTextsChanged at the end,
    // so a move of the line does not cause one notification per row.
    for (int i = 0; i < graphItems.size(); ++i)
        model->setRowAxisTexts(i, graphItems[i]->getYValuesForXValue(xValue));
    if (amdiGraph::trackingHeaderNames()) {
        QStringList names;
        for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::LeftOuter, PlotAxis::RightInner, PlotAxis::RightOuter}) {
            ChannelSetup* setup = axisChannelSetup(int(a));
            // An axis without a channel still adds an empty name, so the four names keep their
            // places: left inner, left outer, right inner, right outer.
            names << (setup ? setup->getDisplayName() : QString());
        }
        model->setAxisMarkers(names);
    }
    model->notifyAxisTextsChanged();
}

void AbstractAMdiGraph::slot_updateValueFontSize()
{
    if (!plot)
        return;
    const int size = amdiGraph::valueFontSize();
    for (int a = 0; a < 5; ++a) {
        QCPAxis* target = axis(PlotAxis(a)).getAxis();
        if (!target)
            continue;
        QFont font = target->tickLabelFont();
        // QFont accepts only point sizes above 0; with 0 or less, the tick labels keep the size
        // they have.
        if (size > 0)
            font.setPointSize(size);
        target->setTickLabelFont(font);
    }
    updateItemFonts();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractAMdiGraph::slot_brandingChanged(EnhancedPixmap pixmap)
{
    if (plot)
        plot->slot_setEnhancedBackground(pixmap);
}

// Decides whether the base class's mouse handling gets an event. That is so without a plot,
// outside the axis rectangle, and also inside it while Shift or Ctrl is held, so the widget can be
// handled from anywhere on the graph with a key down.
bool AbstractAMdiGraph::isOutsidePlotArea(QMouseEvent* event) const
{
    if (!plot)
        return true;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return true;
    return !plot->axisRect()->rect().contains(event->position().toPoint());
}

void AbstractAMdiGraph::slot_mousePress(QMouseEvent* event)
{
    // The decision made at the press is kept for the release. A drag that begins on the margin and
    // ends over the curves still gets its release forwarded, and one that begins in the plot area
    // does not send a release without its press.
    forwardingMouse = isOutsidePlotArea(event);
    if (forwardingMouse)
        handleMousePress(plot, event);
}

void AbstractAMdiGraph::slot_mouseMove(QMouseEvent* event)
{
    if (isOutsidePlotArea(event))
        handleMouseMove(plot, event);
}

void AbstractAMdiGraph::slot_mouseRelease(QMouseEvent* event)
{
    if (forwardingMouse)
        handleMouseRelease(plot, event);
}

void AbstractAMdiGraph::editTickCount(ComparePlotAxis& target, bool innerPair)
{
    bool ok = false;
    const int count = QInputDialog::getInt(this, tr("Enter tick count hint"), tr("Tick count hint"), target.tickCount(),
                                           1, ComparePlotAxis::MaxTickCount, 1, &ok);
    if (!ok)
        return;
    // In synchronisation mode 2 the two inner axes share one tick count, so both are set and both
    // ask to be saved, whichever one the menu was opened for. In other modes only the target
    // changes.
    if (axisSync == 2 && innerPair) {
        for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::RightInner}) {
            axis(a).setTickCount(count);
            emit axis(a).signal_requestSettingsSave();
        }
    } else {
        target.setTickCount(count);
        emit target.signal_requestSettingsSave();
    }
    rescale();
}

// Cancelling, or accepting with nothing selected, leaves the axis as it is. No update is requested
// here, since buildPlot ties the axis's signal_channelSetupChanged to requestUpdate.
void AbstractAMdiGraph::chooseChannel(ComparePlotAxis& target)
{
    SelectionDialog dialog(plot, tr("Select Item"));
    dialog.setChannels(model ? model->availableChannelSetups() : QList<ChannelSetup*>());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (ChannelSetup* chosen = dialog.selectedChannel())
        target.setChannelSetup(chosen);
}

void AbstractAMdiGraph::editThickness(bool bold)
{
    bool ok = false;
    // Bold starts at 2 and normal at 1. A normal thickness of 0, the default of a setup without
    // the attribute, is below that range, so the dialog shows 1; cancelling keeps the 0.
    const int value = bold
        ? QInputDialog::getInt(this, tr("Bold curve thickness"), tr("Enter bold curve thickness"), boldCurveThickness,
                               2, 10, 1, &ok)
        : QInputDialog::getInt(this, tr("Normal curve thickness"),
                               tr("Enter normal curve thickness.\nCurves thicker than 1 take longer time to draw."),
                               normalCurveThickness, 1, 10, 1, &ok);
    if (!ok)
        return;
    (bold ? boldCurveThickness : normalCurveThickness) = value;
    // Goes over the curves again with setCurveBold, so the new width reaches those already drawn.
    slot_updateCurveSelectedStatus();
}

void AbstractAMdiGraph::addTickAndGridActions(MyMenu* menu, ComparePlotAxis* target, bool innerPair)
{
    menu->addAction(QIcon::fromTheme("preferences-system"), target->menuSymbol + tr("Set tick count hint"), this,
                    [this, target, innerPair] { editTickCount(*target, innerPair); });
    // The text is chosen when the menu is built, but the action toggles the state at the time of
    // the click. The target is captured by pointer and must outlive the menu.
    menu->addAction(target->menuSymbol + (target->isGridWished() ? tr("Hide grid") : tr("Show grid")), this,
                    [this, target, innerPair] {
                        target->toggleGrid();
                        // Synchronised inner axes draw their grids on the same lines: one alone changes nothing seen.
                        const bool inner
                            = target == &axis(PlotAxis::LeftInner) || target == &axis(PlotAxis::RightInner);
                        // The toggle has already happened, so isGridWished gives the new state.
                        // With axisSync 1 and the left inner grid just switched on, the right
                        // inner grid is switched on and saved too; with axisSync 0 it stays as it
                        // was.
                        if (innerPair && inner && axisSync != 0)
                            for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::RightInner})
                                if (&axis(a) != target) {
                                    axis(a).setShowGrid(target->isGridWished());
                                    emit axis(a).signal_requestSettingsSave();
                                }
                        plot->replot(QCustomPlot::rpQueuedReplot);
                    });
}

void AbstractAMdiGraph::addSaveImageAction(MyMenu* menu)
{
    menu->addAction(QIcon::fromTheme("image-x-generic"), tr("Save graph as image"), this, [this] {
        // Read when the action is triggered, not when the menu is built, so the file name follows
        // the first run loaded at that moment, or is "graph" when there is none.
        RunData* first = graphItems.isEmpty() ? nullptr : graphItems.first()->runData();
        PathSaver::saveWidgetImage(plot, first ? first->getExportFileName() : QStringLiteral("graph"));
    });
}

void AbstractAMdiGraph::addMenuTail(MyMenu* menu, const QPoint& pos, const QStringList& syncNames)
{
    menu->addAction(QIcon::fromTheme("zoom-fit-best"), tr("Rescale"), this, &AbstractAMdiGraph::rescale);
    // The position is turned into an axis value while the menu is built and captured by value. The
    // cut therefore lands where the menu was opened, not where the pointer is when the entry is
    // clicked.
    const double x = axis(PlotAxis::Bottom).getAxis()->pixelToCoord(pos.x());
    menu->addAction(QIcon::fromTheme("go-last"), tr("Cut right"), this, [this, x] {
        axis(PlotAxis::Bottom).getAxis()->setRangeUpper(x);
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->addAction(QIcon::fromTheme("go-first"), tr("Cut left"), this, [this, x] {
        axis(PlotAxis::Bottom).getAxis()->setRangeLower(x);
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->addSeparator();
    // QT_TR_NOOP only marks the texts for translation; the tr call in the loop translates them.
    // The two flags are passed on to addMarkerAt in the same order.
    const struct
    {
        const char* text;
        bool allRuns, singleChannel;
    } markers[4] = {{QT_TR_NOOP("Add marker SINGLE RUN / ALL CHANNELS"), false, false},
                    {QT_TR_NOOP("Add marker SINGLE RUN / SINGLE CHANNEL"), false, true},
                    {QT_TR_NOOP("Add marker ALL RUNS / ALL CHANNELS"), true, false},
                    {QT_TR_NOOP("Add marker ALL RUNS / SINGLE CHANNEL"), true, true}};
    for (const auto& m : markers) {
        const bool allRuns = m.allRuns, single = m.singleChannel;
        menu->addAction(QIcon::fromTheme("bookmark-new"), tr(m.text), this,
                        [this, pos, allRuns, single] { plot->addMarkerAt(pos, allRuns, single); });
    }
    // Only runs that have markers now are collected, and the submenu is left out when there are
    // none.
    QList<RunData*> markedRuns;
    for (AbstractAMdiGraphItem* item : std::as_const(graphItems)) {
        if (item->runData() && !item->runData()->getMarkerTimes().isEmpty())
            markedRuns << item->runData();
    }
    if (!markedRuns.isEmpty()) {
        QMenu* clear = menu->addMenu(tr("Clear markers"));
        clear->setFont(menu->font());
        clear->addAction(tr("All runs"), this, [markedRuns] {
            for (RunData* run : markedRuns)
                run->slot_clearMarkers();
        });
        for (RunData* run : markedRuns)
            clear->addAction(tr("Run ") + run->getTimestampString(), run, &RunData::slot_clearMarkers);
    }
    menu->addSeparator();
    menu->addAction(tr("Set normal curve thickness"), this, [this] { editThickness(false); });
    menu->addAction(tr("Set bold curve thickness"), this, [this] { editThickness(true); });
    QMenu* sync = menu->addMenu(tr("Axis synchronization"));
    sync->setFont(menu->font());
    auto* group = new QActionGroup(sync);
    // The position of a name in syncNames becomes the value of axisSync, so the order of the list
    // matters: 0 leaves the inner grids independent, and 2 also shares the tick count of the inner
    // axes.
    for (int mode = 0; mode < syncNames.size(); ++mode) {
        QAction* action = sync->addAction(syncNames[mode], this, [this, mode] {
            axisSync = mode;
            rescale();
        });
        action->setCheckable(true);
        action->setChecked(axisSync == mode);
        // An action group is exclusive by default, so checking one mode unchecks the others.
        group->addAction(action);
    }
    addPrintIdAction(menu);
    if (copyAction())
        menu->addAction(copyAction());
    menu->addSeparator();
    if (closeAction())
        menu->addAction(closeAction());
}

void AbstractAMdiGraph::slot_showContextMenu(QPoint pos)
{
    if (!plot)
        return;
    // The position is relative to the widget that sent the signal, which may be this one or the
    // plot, so that widget must also map it to the screen. Without a sender, as in a direct call,
    // the plot is used.
    QWidget* source = qobject_cast<QWidget*>(sender());
    if (!source)
        source = plot;
    if (isSelected()) {
        showSelectionContextMenu(plot->mapToGlobal(pos));
        return;
    }
    MyMenu* menu = buildContextMenu(pos);
    // popup returns at once while the menu stays open, so the menu cannot be deleted here and
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(source->mapToGlobal(pos));
}
