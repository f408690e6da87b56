#include "analysis/AMdiMainGraph.h"

#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/TrackingLine.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/Globals.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"
#include "widgets/branding/BrandingImagePreview.h"
#include "widgets/menu/MyMenu.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDomDocument>
#include <QFrame>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace mainGraph {

const QString powerSetupKey = QStringLiteral("mainCompareGraph_power");
const QString torqueSetupKey = QStringLiteral("mainCompareGraph_torque");
const QString engineSpeedSetupKey = QStringLiteral("mainCompareGraph_engineSpeed");
const QString fontSizeControl = QStringLiteral("spinBox_analyzeGraphValueFontSize");
const QString headerNamesControl = QStringLiteral("checkBox_analyzeTableTrackingLineHeaderNames");

int xmlInt(const QDomElement& element, const QString& name, int missing)
{
    if (!element.hasAttribute(name))
        return missing;
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

// The ANALYZE tab's compare-graph setup of that key (made there at start-up).
ChannelSetup* compareSetupByKey(const QString& key)
{
    return analyzeSetupModel->getSetup(key);
}

const char* const masterSetupKeys[3]
    = {"mainCompareGraph_engineSpeed", "mainCompareGraph_dynoSpeed", "mainCompareGraph_time"};

template<typename T> T* settingsControl(const QString& name)
{
    return mainWindow ? mainWindow->findChild<T*>(name) : nullptr;
}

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

BrandingImagePreview* brandingPreview()
{
    return mainWindow ? mainWindow->findChild<BrandingImagePreview*>() : nullptr;
}

} // namespace mainGraph

AMdiMainGraph::AMdiMainGraph(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(300, 200);
}

AMdiMainGraph::~AMdiMainGraph()
{
    qDeleteAll(items);
    items.clear();
}

ComparePlotAxis& AMdiMainGraph::axis(PlotAxis which) const
{
    return plot->plotAxis(which);
}

ChannelSetup* AMdiMainGraph::axisChannelSetup(int axisIndex) const
{
    if (!plot || axisIndex < 0 || axisIndex > 4)
        return nullptr;
    return axis(PlotAxis(axisIndex)).getChannelSetup();
}

void AMdiMainGraph::attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    selectionModel = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &AMdiMainGraph::slot_updateCurveSelectedStatus);
    model = loadedRuns;
    connect(loadedRuns, &QAbstractItemModel::rowsInserted, this, &AMdiMainGraph::slot_rowsInserted);
    connect(loadedRuns, &QAbstractItemModel::rowsRemoved, this, &AMdiMainGraph::slot_rowsRemoved);
    connect(loadedRuns, &QAbstractItemModel::dataChanged, this, &AMdiMainGraph::slot_dataChanged);

    auto* layout = new QVBoxLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);
    plot = new ComparePlot(this);
    plot->setBackground(QBrush(AppColors::baseColor));

    TrackingLine* line = plot->getTrackingLine();
    connect(line, &TrackingLine::signal_newXValue, this, &AMdiMainGraph::slot_newTrackingLineXValue);
    connect(line, &TrackingLine::signal_syncTrackingLines, loadedRuns, &LoadedRunListModel::signal_trackingLineSync);
    connect(loadedRuns, &LoadedRunListModel::signal_trackingLineSync, line, &TrackingLine::slot_syncTrackingLines);

    layout->addWidget(plot);
    connect(plot, &QCustomPlot::mousePress, this, &AMdiMainGraph::slot_mousePress);
    connect(plot, &QCustomPlot::mouseMove, this, &AMdiMainGraph::slot_mouseMove);
    connect(plot, &QCustomPlot::mouseRelease, this, &AMdiMainGraph::slot_mouseRelease);

    for (int a = 0; a < 5; ++a)
        connect(&axis(PlotAxis(a)), &ComparePlotAxis::signal_channelSetupChanged, this,
                &AbstractAMdiWidget::requestUpdate);

    setContextMenuPolicy(Qt::CustomContextMenu);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AMdiMainGraph::slot_showContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &AMdiMainGraph::slot_showContextMenu);

    axis(PlotAxis::RightInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::powerSetupKey));
    axis(PlotAxis::LeftInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::torqueSetupKey));
    axis(PlotAxis::Bottom).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::engineSpeedSetupKey));
    if (!pendingSetup.documentElement().isNull()) {
        const QDomDocument setup = pendingSetup;
        pendingSetup = QDomDocument();
        loadWidgetSetup(setup.documentElement());
    }

    if (auto* box = mainGraph::settingsControl<QSpinBox>(mainGraph::fontSizeControl))
        connect(box, &QSpinBox::textChanged, this, &AMdiMainGraph::slot_updateValueFontSize);
    slot_updateValueFontSize();

    if (BrandingImagePreview* preview = mainGraph::brandingPreview()) {
        connect(preview, &BrandingImagePreview::signal_pixmapChanged, this, &AMdiMainGraph::slot_brandingChanged);
        plot->slot_setEnhancedBackground(preview->enhancedBackground());
    }

    for (int row = 0; row < loadedRuns->rowCount(); ++row)
        addItem(row);
    requestUpdate();

    axis(PlotAxis::RightInner).setAttentionStyle();
    axis(PlotAxis::LeftInner).setAttentionStyle();
    axis(PlotAxis::Bottom).setAttentionStyle();
}

void AMdiMainGraph::updateContent()
{
    if (!plot)
        return;
    for (AMdiMainGraphItem* item : std::as_const(items))
        item->updateCurveData();
    updatePens();
    rescale();
    updateOuterAxesStyle();
    slot_updateCurvesVisibility();
    slot_updateCurveSelectedStatus();
}

QStringList AMdiMainGraph::displayedChannelKeys()
{
    QStringList keys;
    if (!plot || !model)
        return keys;
    keys << AnalyzeWidget::compareGraphVectorKey(axis(PlotAxis::Bottom).channelKey());
    auto builtInKey = [](int id) {
        const RunChannel* channel = channels.getChannel(ChannelId(id), 0);
        return channel ? channel->getVectorKey(-1, QString(), -1) : QString();
    };
    if (model->isColumnVisible(int(LoadedRunListField::EnginePower)))
        keys << builtInKey(50);
    if (model->isColumnVisible(int(LoadedRunListField::WheelPower)))
        keys << builtInKey(28);
    if (model->isColumnVisible(int(LoadedRunListField::EngineTorque)))
        keys << builtInKey(52);
    keys << axis(PlotAxis::LeftOuter).channelKey() << axis(PlotAxis::RightOuter).channelKey();
    keys.removeAll(QString());
    keys.removeDuplicates();
    return keys;
}

void AMdiMainGraph::loadWidgetSetup(const QDomElement& setup)
{
    showPeakLabels = mainGraph::xmlInt(setup, "showPeakLabels", 0) != 0;
    axisSync = mainGraph::xmlInt(setup, "axisSync", 0);
    normalCurveThickness = mainGraph::xmlInt(setup, "normalCurveThickness", 0);
    boldCurveThickness = mainGraph::xmlInt(setup, "boldCurveThickness", 2);
    if (!plot) {
        pendingSetup = QDomDocument();
        pendingSetup.appendChild(pendingSetup.importNode(setup, true));
    } else {
        for (int a = 0; a < 5; ++a) {
            ComparePlotAxis& target = axis(PlotAxis(a));
            const QDomElement element = setup.firstChildElement(target.name);
            if (!element.isNull())
                target.readXml(element);
        }
        axis(PlotAxis::RightInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::powerSetupKey));
        axis(PlotAxis::LeftInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::torqueSetupKey));
    }
    requestUpdate();
}

void AMdiMainGraph::saveWidgetSetup(QDomElement& setup)
{
    setup.setAttribute("showPeakLabels", showPeakLabels ? 1 : 0);
    setup.setAttribute("axisSync", axisSync);
    setup.setAttribute("normalCurveThickness", normalCurveThickness);
    setup.setAttribute("boldCurveThickness", boldCurveThickness);
    QDomDocument document = setup.ownerDocument();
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

void AMdiMainGraph::addItem(int row)
{
    auto* item = new AMdiMainGraphItem(model->runAt(row), plot, this);
    item->updateCurveData();
    item->updateVisibility(model, row, showPeakLabels);
    items.append(item);
    updateOuterAxesStyle();
    updatePens();
    rescale();
    slot_updateCurveSelectedStatus();
}

void AMdiMainGraph::removeItem(int index)
{
    if (index < 0 || index >= items.size())
        return;
    delete items.takeAt(index);
    updateOuterAxesStyle();
    rescale();
}

void AMdiMainGraph::slot_rowsInserted(const QModelIndex&, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addItem(row);
}

void AMdiMainGraph::slot_rowsRemoved(const QModelIndex&, int first, int last)
{
    for (int i = first; i <= last; ++i)
        removeItem(first);
    updatePens();
}

void AMdiMainGraph::updatePens()
{
    if (!plot || !model)
        return;
    for (int i = 0; i < items.size(); ++i)
        items[i]->updatePens(model, i);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::slot_updateCurvesVisibility()
{
    if (!plot || !model)
        return;
    for (int i = 0; i < items.size(); ++i)
        items[i]->updateVisibility(model, i, showPeakLabels);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::updateOuterAxesStyle()
{
    if (!plot)
        return;
    const struct
    {
        PlotAxis axis;
        int curve;
    } outer[2] = {{PlotAxis::LeftOuter, 4}, {PlotAxis::RightOuter, 5}};
    for (const auto& o : outer) {
        axis(o.axis).setAttentionStyle();
        for (AMdiMainGraphItem* item : std::as_const(items)) {
            if (item->hasChannel(o.curve)) {
                axis(o.axis).setNormalStyle();
                break;
            }
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    if (!model || !plot || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const int left = topLeft.column();
    const int right = bottomRight.column();
    if (left == int(LoadedRunListField::LeftInnerAxis) && right == int(LoadedRunListField::RightOuterAxis))
        return;
    const int top = topLeft.row();
    const int bottom = std::min(bottomRight.row(), int(items.size()) - 1);
    if (roles.contains(Qt::BackgroundRole)) {
        for (int r = top; r <= bottom; ++r) {
            items[r]->updatePens(model, r);
            items[r]->updateVisibility(model, r, showPeakLabels);
        }
        plot->replot(QCustomPlot::rpQueuedReplot);
        rescale();
        return;
    }
    const int runObject = int(LoadedRunListField::RunObject);
    const int bold = int(LoadedRunListField::Bold);
    for (int r = top; r <= bottom; ++r) {
        if (left <= runObject && right > runObject - 1)
            items[r]->updateCurveData();
        else if (left >= bold + 1 || right < bold)
            items[r]->updateVisibility(model, r, showPeakLabels);
        else
            slot_updateCurveSelectedStatus();
    }
    rescale();
}

void AMdiMainGraph::slot_updateCurveSelectedStatus()
{
    if (!plot || !model)
        return;
    const int n = std::min(int(items.size()), model->rowCount());
    for (int r = 0; r < n; ++r) {
        const bool rowBold
            = model->data(model->index(r, int(LoadedRunListField::Bold)), LoadedRunListModel::StateRole).toBool();
        for (int field = int(LoadedRunListField::LeftInnerAxis); field <= int(LoadedRunListField::EngineTorque);
             ++field) {
            const bool selected = selectionModel && selectionModel->isSelected(model->index(r, field));
            items[r]->setCurveBold(field, selected || rowBold);
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::rescale()
{
    if (!plot)
        return;
    if (items.isEmpty() || !model) {
        plot->arrangeTextItems();
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        PlotAxis axis;
        int field, curve;
    } outer[2] = {{PlotAxis::LeftOuter, int(LoadedRunListField::LeftOuterAxis), 4},
                  {PlotAxis::RightOuter, int(LoadedRunListField::RightOuterAxis), 5}};
    for (const auto& o : outer) {
        double low = inf, high = -inf;
        for (int r = 0; r < items.size(); ++r) {
            if (!model->isCellShown(r, o.field))
                continue;
            const double* range = items[r]->curveRange[o.curve];
            if (!std::isnan(range[0]))
                low = std::min(low, range[0]);
            if (!std::isnan(range[1]))
                high = std::max(high, range[1]);
        }
        axis(o.axis).setRange(low, high, false);
    }

    double xMin = inf, xMax = -inf, torqueMax = -inf, powerMax = -inf;
    auto raise = [](double& target, double value) {
        if (!std::isnan(value))
            target = std::max(target, value);
    };
    for (int r = 0; r < items.size(); ++r) {
        const AMdiMainGraphItem* item = items[r];
        if (model->isRunVisible(r)) {
            xMin = std::min(xMin, item->masterMin);
            xMax = std::max(xMax, item->masterMax);
        }
        if (model->isCellShown(r, int(LoadedRunListField::EngineTorque)))
            raise(torqueMax, item->torqueRange[1]);
        if (model->isCellShown(r, int(LoadedRunListField::EnginePower)))
            raise(powerMax, item->enginePowerRange[1]);
        else if (model->isCellShown(r, int(LoadedRunListField::WheelPower)))
            raise(powerMax, item->wheelPowerRange[1]);
        else if (model->isCellShown(r, int(LoadedRunListField::LossPower)))
            raise(powerMax, item->lossPowerRange[1]);
    }
    axis(PlotAxis::Bottom).setRange(xMin, xMax, false);
    axis(PlotAxis::RightInner).setRange(0.0, powerMax, true);
    axis(PlotAxis::LeftInner).setRange(0.0, torqueMax, true);
    axis(PlotAxis::RightInner).applyTicker();
    axis(PlotAxis::LeftInner).applyTicker();

    ComparePlotAxis& power = axis(PlotAxis::RightInner);
    ComparePlotAxis& torque = axis(PlotAxis::LeftInner);
    if (axisSync == 1) {
        AbstractPlotAxis::syncTicks(power, torque);
    } else if (axisSync == 2) {
        const double upper = std::max(power.getAxis()->range().upper, torque.getAxis()->range().upper);
        power.getAxis()->setRange(0.0, upper);
        torque.getAxis()->setRange(0.0, upper);
        const int ticks = std::max(power.tickCount(), torque.tickCount());
        power.setTickCount(ticks);
        torque.setTickCount(ticks);
    }
    plot->arrangeTextItems();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::slot_newTrackingLineXValue(double xValue)
{
    if (!model)
        return;
    for (int i = 0; i < items.size(); ++i)
        model->setRowAxisTexts(i, items[i]->getYValuesForXValue(xValue));
    if (mainGraph::trackingHeaderNames()) {
        QStringList names;
        for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::LeftOuter, PlotAxis::RightInner, PlotAxis::RightOuter}) {
            ChannelSetup* setup = axisChannelSetup(int(a));
            names << (setup ? setup->getDisplayName() : QString());
        }
        model->setAxisMarkers(names);
    }
    model->notifyAxisTextsChanged();
}

void AMdiMainGraph::slot_updateValueFontSize()
{
    if (!plot)
        return;
    const int size = mainGraph::valueFontSize();
    for (int a = 0; a < 5; ++a) {
        QCPAxis* target = axis(PlotAxis(a)).getAxis();
        if (!target)
            continue;
        QFont font = target->tickLabelFont();
        if (size > 0)
            font.setPointSize(size);
        target->setTickLabelFont(font);
    }
    for (AMdiMainGraphItem* item : std::as_const(items))
        item->updatePeakLabelFonts();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::slot_brandingChanged(EnhancedPixmap pixmap)
{
    if (plot)
        plot->slot_setEnhancedBackground(pixmap);
}

bool AMdiMainGraph::isOutsidePlotArea(QMouseEvent* event) const
{
    if (!plot)
        return true;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return true;
    return !plot->axisRect()->rect().contains(event->position().toPoint());
}

void AMdiMainGraph::slot_mousePress(QMouseEvent* event)
{
    forwardingMouse = isOutsidePlotArea(event);
    if (forwardingMouse)
        handleMousePress(plot, event);
}

void AMdiMainGraph::slot_mouseMove(QMouseEvent* event)
{
    if (isOutsidePlotArea(event))
        handleMouseMove(plot, event);
}

void AMdiMainGraph::slot_mouseRelease(QMouseEvent* event)
{
    if (forwardingMouse)
        handleMouseRelease(plot, event);
}

void AMdiMainGraph::editTickCount(ComparePlotAxis& target, bool clickedInner)
{
    bool ok = false;
    const int count = QInputDialog::getInt(this, tr("Enter tick count hint"), tr("Tick count hint"), target.tickCount(),
                                           1, 100, 1, &ok);
    if (!ok)
        return;
    if (axisSync == 2 && clickedInner) {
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

void AMdiMainGraph::chooseOuterChannel(ComparePlotAxis& outer)
{
    const QList<ChannelSetup*> setups = model ? model->availableChannelSetups() : QList<ChannelSetup*>();
    QStringList names;
    for (ChannelSetup* setup : setups)
        names << setup->getDisplayNameWithUnit();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(plot, tr("Select Item"), QString(), names, 0, false, &ok);
    const int index = names.indexOf(chosen);
    if (ok && index >= 0)
        outer.setChannelSetup(setups[index]);
}

void AMdiMainGraph::editThickness(bool bold)
{
    bool ok = false;
    const int value = bold
        ? QInputDialog::getInt(this, tr("Bold curve thickness"), tr("Enter bold curve thickness"), boldCurveThickness,
                               2, 10, 1, &ok)
        : QInputDialog::getInt(this, tr("Normal curve thickness"),
                               tr("Enter normal curve thickness.\nCurves thicker than 1 take longer time to draw."),
                               normalCurveThickness, 1, 10, 1, &ok);
    if (!ok)
        return;
    (bold ? boldCurveThickness : normalCurveThickness) = value;
    slot_updateCurveSelectedStatus();
}

MyMenu* AMdiMainGraph::buildContextMenu(const QPoint& pos)
{
    auto* menu = new MyMenu(this);
    ComparePlotAxis* clicked = plot->plotAxisAt(pos);
    ComparePlotAxis* outer = nullptr;
    if (clicked == &axis(PlotAxis::LeftInner))
        outer = &axis(PlotAxis::LeftOuter);
    else if (clicked == &axis(PlotAxis::RightInner))
        outer = &axis(PlotAxis::RightOuter);
    const bool clickedBottom = clicked == &axis(PlotAxis::Bottom);

    const QString prefix = clicked->menuSymbol;
    ChannelSetup* clickedSetup = clicked->getChannelSetup();
    menu->addAction(QIcon::fromTheme("preferences-desktop"),
                    prefix + tr("Configure channel: ")
                        + (clickedSetup ? clickedSetup->getDisplayNameWithUnit() : QString()),
                    clicked, &ComparePlotAxis::editChannelSetup);
    if (clickedBottom) {
        QMenu* choose = menu->addMenu(QIcon::fromTheme("list-add"), prefix + tr("Choose channel"));
        choose->setFont(menu->font());
        const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
        for (int kind = 0; kind < 3; ++kind) {
            choose->addAction(names[kind], this, [this, kind] {
                axis(PlotAxis::Bottom)
                    .setChannelSetup(
                        mainGraph::compareSetupByKey(QString::fromLatin1(mainGraph::masterSetupKeys[kind])));
            });
        }
    }
    auto addTickAndGrid = [this, menu](ComparePlotAxis* target, bool clickedInner) {
        menu->addAction(QIcon::fromTheme("preferences-system"), target->menuSymbol + tr("Set tick count hint"), this,
                        [this, target, clickedInner] { editTickCount(*target, clickedInner); });
        menu->addAction(target->menuSymbol + (target->isGridWished() ? tr("Hide grid") : tr("Show grid")), this,
                        [this, target] {
                            target->toggleGrid();
                            plot->replot(QCustomPlot::rpQueuedReplot);
                        });
    };
    addTickAndGrid(clicked, !clickedBottom);
    menu->addSeparator();
    if (outer) {
        menu->addSeparator();
        if (ChannelSetup* setup = outer->getChannelSetup()) {
            menu->addAction(QIcon::fromTheme("preferences-desktop"),
                            outer->menuSymbol + tr("Configure channel: ") + setup->getDisplayNameWithUnit(), outer,
                            &ComparePlotAxis::editChannelSetup);
            menu->addAction(QIcon::fromTheme("list-remove"), outer->menuSymbol + tr("Hide channel"), this,
                            [outer] { outer->setChannelSetup(nullptr); });
        }
        menu->addAction(QIcon::fromTheme("list-add"), outer->menuSymbol + tr("Choose channel"), this,
                        [this, outer] { chooseOuterChannel(*outer); });
        if (outer->getChannelSetup())
            addTickAndGrid(outer, false);
    }
    menu->addSeparator();
    menu->addAction(showPeakLabels ? tr("Hide peak labels") : tr("Show peak labels"), this, [this] {
        showPeakLabels = !showPeakLabels;
        slot_updateCurvesVisibility();
        emit signal_requestSetupSave();
    });
    menu->addAction(QIcon::fromTheme("image-x-generic"), tr("Save graph as image"), this, [this] {
        const QString name = items.isEmpty() || !items.first()->runData()
            ? QStringLiteral("graph")
            : items.first()->runData()->getExportFileName();
        PathSaver::saveWidgetImage(plot, name);
    });
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme("zoom-fit-best"), tr("Rescale"), this, &AMdiMainGraph::rescale);
    const double x = axis(PlotAxis::Bottom).getAxis()->pixelToCoord(pos.x());
    menu->addAction(QIcon::fromTheme("go-last"), tr("Cut right"), this, [this, x] {
        QCPAxis* bottom = axis(PlotAxis::Bottom).getAxis();
        bottom->setRangeUpper(x);
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->addAction(QIcon::fromTheme("go-first"), tr("Cut left"), this, [this, x] {
        QCPAxis* bottom = axis(PlotAxis::Bottom).getAxis();
        bottom->setRangeLower(x);
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->addSeparator();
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
    QList<RunData*> markedRuns;
    for (AMdiMainGraphItem* item : std::as_const(items)) {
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
    const QString syncNames[3] = {tr("none"), tr("align power and torque ticks"), tr("sync power and torque scale")};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* action = sync->addAction(syncNames[mode], this, [this, mode] {
            axisSync = mode;
            rescale();
        });
        action->setCheckable(true);
        action->setChecked(axisSync == mode);
        group->addAction(action);
    }
    addPrintIdAction(menu);
    if (copyAction())
        menu->addAction(copyAction());
    menu->addSeparator();
    if (closeAction())
        menu->addAction(closeAction());
    return menu;
}

void AMdiMainGraph::slot_showContextMenu(QPoint pos)
{
    if (!plot)
        return;
    QWidget* source = qobject_cast<QWidget*>(sender());
    if (!source)
        source = plot;
    if (isSelected()) {
        showSelectionContextMenu(plot->mapToGlobal(pos));
        return;
    }
    MyMenu* menu = buildContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(source->mapToGlobal(pos));
}
