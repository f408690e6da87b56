/*
 * Builds the tab in stages and keeps the loaded-runs model in step with the master channel. init
 * creates the setups, the model, its controller and a placeholder; ensureRunTable adds the table,
 * and ensureDesktops swaps the placeholder for the real desktops, building the table first. Both
 * are guarded, so they may be called repeatedly, but do nothing before init. The selector and
 * progress widget can be set before or after init, since the setters and init each connect
 * whatever is there by then. A change of master channel goes to the model first and then refreshes
 * the affected table cells.
 */
#include "analysis/AnalyzeWidget.h"

#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/LoadedRunsViewDelegate.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/Globals.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"
#include "widgets/sqlview/HeaderProxyStyle.h"

#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QSpinBox>
#include <QTableView>
#include <utility>

namespace {

// Used twice: as the object name of the spin box searched for in the main window, and behind the
// key prefix as the settings key of the stored size.
const QString tableFontSizeName = QStringLiteral("spinBox_analyzeRunTableContentFontSize");

// One row per hidden compare graph setup. The template channel's setup is handed over when the
// row's own setup is requested, and groupChannels are the built-in channels that join the row's
// setup in its group.
struct CompareGraphSetup_t
{
    const char* key;
    const char* displayName;
    int quantity;
    int templateChannel;
    int group;
    QList<int> groupChannels;
};

// The row order is tied to the member array in initCompareGraphSetups, so a row added, removed or
// moved here needs the same change there.
const QList<CompareGraphSetup_t>& compareGraphSetups()
{
    static const QList<CompareGraphSetup_t> table{
        {"mainCompareGraph_power", QT_TRANSLATE_NOOP("AnalyzeWidget", "Engine Power"), 3, 49, 1, {34, 28, 50}},
        {"mainCompareGraph_torque", QT_TRANSLATE_NOOP("AnalyzeWidget", "Engine Torque"), 4, 51, 2, {52}},
        {"mainCompareGraph_engineSpeed", QT_TRANSLATE_NOOP("AnalyzeWidget", "Engine Speed"), 11, 45, 3, {45}},
        {"mainCompareGraph_dynoSpeed", QT_TRANSLATE_NOOP("AnalyzeWidget", "Road Speed"), 2, 25, 4, {25}},
        {"mainCompareGraph_time", QT_TRANSLATE_NOOP("AnalyzeWidget", "Selected Time"), 1, 2, 5, {2}},
    };
    return table;
}

// The analysis vector key of a built-in channel ("engine_speed_ω" for 45).
QString analyzeBuiltInVectorKey(int channelId)
{
    // An unknown channel gives an empty key rather than a null access.
    const RunChannel* channel = channels.getChannel(ChannelId(channelId), 0);
    return channel ? channel->getVectorKey(-1, QString(), -1) : QString();
}

} // namespace

Hook<QWidget*(AnalyzeWidget*)>& AnalyzeWidget::desktopManagerFactory()
{
    static Hook<QWidget*(AnalyzeWidget*)> hook;
    return hook;
}

AnalyzeWidget::AnalyzeWidget(QWidget* parent)
    : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("splitter_analyze"));
    setChildrenCollapsible(false);
    // The panes are laid out once, when the handle is released, instead of at each step of the
    // drag.
    setOpaqueResize(false);
}

AnalyzeWidget::~AnalyzeWidget() = default;

void AnalyzeWidget::setMasterChannelSelector(QComboBox* selector)
{
    // Connections to the selector exist only once the model does, so before init there is nothing
    // to undo; init connects the selector itself.
    if (masterSelector && loadedRunsModel)
        disconnect(masterSelector, nullptr, this, nullptr);
    masterSelector = selector;
    if (!loadedRunsModel)
        return;
    loadedRunsModel->setMasterChannelKind(masterChannelKind());
    if (masterSelector)
        connect(masterSelector, &QComboBox::currentIndexChanged, this, &AnalyzeWidget::slot_masterChannelChanged);
}

void AnalyzeWidget::setProgressWidget(ProgressWidget* widget)
{
    if (progressWidget && loadedRunsModel)
        disconnect(loadedRunsModel, &LoadedRunListModel::signal_progress, progressWidget, nullptr);
    progressWidget = widget;
    if (progressWidget && loadedRunsModel)
        connect(loadedRunsModel, &LoadedRunListModel::signal_progress, progressWidget,
                &ProgressWidget::slot_setProgress);
}

void AnalyzeWidget::init(bool tableLater)
{
    if (initialized) {
        qDebug() << Q_FUNC_INFO << "called twice";
        return;
    }
    // Set before the rest, because ensureRunTable, called further down, returns at once while this
    // is false.
    initialized = true;
    MySettings& settings = MySettings::instance();

    initCompareGraphSetups();

    loadedRunsModel = new LoadedRunListModel(this);
    runsController = new LoadedRunListController(loadedRunsModel, this, this);
    loadedRunsModel->setMasterChannelKind(masterChannelKind());
    if (progressWidget)
        connect(loadedRunsModel, &LoadedRunListModel::signal_progress, progressWidget,
                &ProgressWidget::slot_setProgress);
    const int size = settings.value(settings.keyPrefix + tableFontSizeName, AppFonts::basePointSize).toInt();
    // Keeps a stored size usable: 4 becomes 6 and 72 becomes 40, and a value that is not a number
    // reads as 0 and also ends at 6.
    tableFontSize = std::clamp(size, 6, 40);
    if (!tableLater)
        ensureRunTable();

    // Building the desktops is a large part of start-up: it waits for its first use.
    desktopManager = new QWidget(this);
    desktopManager->setObjectName(QStringLiteral("analyzeDesktopsPlaceholder"));
    addWidget(desktopManager);

    if (masterSelector) {
        connect(masterSelector, &QComboBox::currentIndexChanged, this, &AnalyzeWidget::slot_masterChannelChanged);
        settings.bindComboBox(masterSelector);
        // Read again after the binding, in case that changed the index without the slot being
        // called.
        loadedRunsModel->setMasterChannelKind(masterChannelKind());
    }
    // The stored splitter sizes are restored once the desktops stand below (ensureDesktops).

    if (mainWindow)
        if (auto* fontSize = mainWindow->findChild<QSpinBox*>(tableFontSizeName))
            connect(fontSize, &QSpinBox::valueChanged, this, &AnalyzeWidget::slot_updateTableValueFontSize);
}

void AnalyzeWidget::ensureRunTable()
{
    if (!initialized || runTableView)
        return;
    MySettings& settings = MySettings::instance();
    // With the table: a style sheet is dear to set up, and the handle shows with it.
    setStyleSheet(QStringLiteral("QSplitter::handle { background-color: #cccccc }"));
    runTableView = new QTableView(this);
    runTableView->setObjectName(QStringLiteral("widget_analyze_loadedRunsTable"));
    runTableView->setModel(loadedRunsModel);

    runTableView->horizontalHeader()->setStretchLastSection(true);
    // One line a run: a long comment in the squeezed last column must not make every row tall.
    runTableView->setWordWrap(false);
    runTableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    runTableView->verticalHeader()->hide();

    runTableView->setItemDelegate(new LoadedRunsViewDelegate(this));

    QHeaderView* header = runTableView->horizontalHeader();
    header->setObjectName(QStringLiteral("widget_analyze_loadedRunsTable/header"));
    header->setSectionsMovable(true);
    settings.bindHeaderView(header);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setDefaultAlignment(Qt::AlignCenter);
    // QWidget::setStyle does not take ownership, so the header is made the parent and the style
    // goes with it.
    auto* headerStyle = new HeaderProxyStyle();
    headerStyle->setParent(header);
    header->setStyle(headerStyle);

    runTableView->setDragEnabled(true);
    runTableView->setAcceptDrops(true);
    runTableView->setDragDropMode(QAbstractItemView::DragDrop);
    runTableView->setDefaultDropAction(Qt::MoveAction);
    // Drops insert between rows instead of overwriting the cells they land on.
    runTableView->setDragDropOverwriteMode(false);
    runTableView->setDropIndicatorShown(true);
    runTableView->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section; column -1 brings back the
    // model's own order and clears the indicator.
    runTableView->sortByColumn(-1, Qt::AscendingOrder);
    connect(loadedRunsModel, &LoadedRunListModel::signal_resetSortOrderIndicator, runTableView,
            [this]() { runTableView->sortByColumn(-1, Qt::AscendingOrder); });

    // Its hidden columns, menus, keys and double clicks.
    runsController->setView(runTableView);
    // Index 0 puts the table above the placeholder or desktops, however late it is built.
    insertWidget(0, runTableView);
    // Applies the size kept by init or by a later change of the spin box while there was no table.
    slot_updateTableValueFontSize(tableFontSize);
}

QWidget* AnalyzeWidget::desktops()
{
    ensureDesktops();
    return desktopManager;
}

void AnalyzeWidget::ensureDesktops()
{
    if (!initialized || desktopsBuilt)
        return;
    // The desktops' widgets follow the table's selection.
    ensureRunTable();
    // Set before the factory runs, so a call back into this method from the desktops' construction
    // returns at once. It also stays set when the factory gives null, so the placeholder then
    // remains for good.
    desktopsBuilt = true;
    if (QWidget* manager = desktopManagerFactory()(this)) {
        // In the placeholder's place; a manager made as our child is in the splitter already and only moves.
        insertWidget(indexOf(desktopManager), manager);
        // The placeholder had to live until here, since its index gave the manager its position;
        // deleting it also takes it out of the splitter.
        delete desktopManager;
        desktopManager = manager;
    }
    // Restored against the real lower widget, whose minimum size takes part.
    MySettings::instance().bindSplitter(this);
}

void AnalyzeWidget::showEvent(QShowEvent* event)
{
    // The desktops come with the loaded-runs table.
    ensureDesktops();
    QSplitter::showEvent(event);
}

// Creates the five compare graph setups and fills their groups. In the power row, for example,
// mainCompareGraph_power is requested with channel 49's setup as template and put into group 1,
// followed by the vector keys of channels 34, 28 and 50.
void AnalyzeWidget::initCompareGraphSetups()
{
    // Parallel to the rows of compareGraphSetups: row 0 fills powerSetup and row 4 timeSetup.
    ChannelSetup** members[] = {&powerSetup, &torqueSetup, &engineSpeedSetup, &roadSpeedSetup, &timeSetup};
    const QList<CompareGraphSetup_t>& table = compareGraphSetups();
    for (int i = 0; i < table.size(); ++i) {
        const CompareGraphSetup_t& row = table.at(i);
        const RunChannel* templateChannel = channels.getChannel(ChannelId(row.templateChannel), 0);
        ChannelSetup* setup
            = analyzeSetupModel->getSetup(QString::fromLatin1(row.key), tr(row.displayName), row.quantity,
                                          templateChannel ? templateChannel->setup : nullptr);
        *members[i] = setup;
        // Without a setup the member stays null and the row's group is left unfilled, while the
        // other rows go on.
        if (!setup)
            continue;
        setup->hide = true;
        analyzeSetupModel->addSetupToGroup(row.group, setup->key, int(setup->unitType));
        for (int channelId : row.groupChannels) {
            const RunChannel* channel = channels.getChannel(ChannelId(channelId), 0);
            // A channel that is missing or has no setup is left out of the group; its setup
            // supplies the name, unit type and template below.
            if (!channel || !channel->setup)
                continue;
            const QString vectorKey = channel->getVectorKey(-1, QString(), -1);
            analyzeSetupModel->getSetup(vectorKey, channel->setup->displayName, int(channel->setup->unitType),
                                        channel->setup);
            analyzeSetupModel->addSetupToGroup(row.group, vectorKey, int(channel->setup->unitType));
        }
    }
}

// Kind 0 is engine speed and 1 road speed; any other value, including the -1 of a selector with no
// current entry, means time. The result is null before init.
ChannelSetup* AnalyzeWidget::masterChannelSetup(int kind) const
{
    switch (kind) {
    case 0:
        return engineSpeedSetup;
    case 1:
        return roadSpeedSetup;
    default:
        return timeSetup;
    }
}

int AnalyzeWidget::masterChannelId(int kind)
{
    return RunData::masterChannelIdOfKind(kind);
}

// Uses the same kinds as masterChannelSetup, but returns the setup stored under the built-in
// channel's own vector key, not the hidden compare graph setup.
ChannelSetup* AnalyzeWidget::masterVectorSetup(int kind)
{
    const int channelId = kind == 0 ? int(ChannelId::engineSpeed)
        : kind == 1                 ? int(ChannelId::dynoSpeed)
                                    : int(ChannelId::selectedTime);
    return analyzeSetupModel->getSetup(analyzeBuiltInVectorKey(channelId));
}

// Only road speed and time have their own answer; every other key falls back to engine speed, so
// mainCompareGraph_torque and an unknown key both give the engine speed key.
QString AnalyzeWidget::compareGraphVectorKey(const QString& setupKey)
{
    if (setupKey == QLatin1String("mainCompareGraph_dynoSpeed"))
        return analyzeBuiltInVectorKey(int(ChannelId::dynoSpeed));
    if (setupKey == QLatin1String("mainCompareGraph_time"))
        return analyzeBuiltInVectorKey(int(ChannelId::selectedTime));
    return analyzeBuiltInVectorKey(int(ChannelId::engineSpeed));
}

int AnalyzeWidget::masterChannelKind() const
{
    // Without a selector, or after it was destroyed, engine speed is assumed.
    return masterSelector ? masterSelector->currentIndex() : 0;
}

void AnalyzeWidget::scrollLoadedRunsToBottom(bool selectLastRun)
{
    ensureRunTable();
    // Before init ensureRunTable builds nothing, so the view can still be null here.
    if (!runTableView || !loadedRunsModel)
        return;
    runTableView->clearSelection();
    if (selectLastRun && loadedRunsModel->rowCount() > 0)
        runTableView->selectRow(loadedRunsModel->rowCount() - 1);
    runTableView->scrollToBottom();
}

// The factory returns a plain QWidget, so the method is found and called by name. Looking it up
// first avoids Qt's warning for a manager that does not offer it.
void AnalyzeWidget::raiseDetachedDesktops()
{
    // The placeholder has nothing to raise.
    if (desktopManager && desktopManager->metaObject()->indexOfMethod("raiseDetachedDesktops()") >= 0)
        QMetaObject::invokeMethod(desktopManager, "raiseDetachedDesktops");
}

void AnalyzeWidget::slot_masterChannelChanged()
{
    if (!loadedRunsModel)
        return;
    // The model must know the new kind before dataChanged goes out, or the view would read the old
    // texts again.
    loadedRunsModel->setMasterChannelKind(masterChannelKind());
    // An empty model has no last row: the lower index below would ask for row -1. With 3 runs the
    // refresh covers rows 0 to 2.
    if (loadedRunsModel->rowCount() == 0)
        return;
    // The peak texts carry the engine speed only with engine speed as master.
    emit loadedRunsModel->dataChanged(
        loadedRunsModel->index(0, int(LoadedRunListField::LossPower)),
        loadedRunsModel->index(loadedRunsModel->rowCount() - 1, int(LoadedRunListField::EngineTorque)));
}

void AnalyzeWidget::slot_updateTableValueFontSize(int size)
{
    // Stored even without a table, so that ensureRunTable can apply it later.
    tableFontSize = size;
    if (!runTableView)
        return;
    QFont font = runTableView->font();
    font.setPointSize(size);
    runTableView->setFont(font);
}
