/*
 * Puts the process-wide function list into a table view and keeps it moving: setup fills the list
 * if it has no file path yet, builds the view on it, then starts two timers that call the list's
 * evaluation and display slots. The constructor leaves the widget empty, so nothing is shown or
 * evaluated until setup is called.
 */
#include "tables/FunctionManager.h"

#include "app/MySettings.h"
#include "lib/ui/AppFonts.h"
#include "tables/FunctionsModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

FunctionManager::FunctionManager(QWidget* parent)
    : QWidget(parent)
{ }

void FunctionManager::setup()
{
    // A set tableView marks the setup as done, so a second call adds no second view and no second
    // pair of timers.
    if (tableView)
        return;
    FunctionsModel& list = FunctionsModel::global();
    // The list is process-wide: a second manager shows it, loading it again would double it.
    if (list.filePath().isEmpty())
        FunctionsModel::loadGlobalList();

    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);

    tableView = new QTableView(this);
    tableView->setModel(&list);
    // The list is also the view's event filter and sees the view's events before the view does.
    tableView->installEventFilter(&list);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = tableView->horizontalHeader();
    header->setObjectName(QStringLiteral("functionManager_header"));
    MySettings::instance().bindHeaderView(header);
    header->setStretchLastSection(true);
    tableView->setFont(AppFonts::fixedFont);
    layout->addWidget(tableView);
    connect(tableView, &QAbstractItemView::doubleClicked, &list, &AbstractItemTableCommon::slot_doubleClicked);

    auto* evaluation = new QTimer(this);
    connect(evaluation, &QTimer::timeout, &list, &FunctionsModel::slot_evaluateFunctions);
    evaluation->start(FunctionsModel::LiveCycleMs);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, &list, &FunctionsModel::slot_updateValueDisplay);
    refresh->start(FunctionsModel::ValueDisplayMs);

    setLayout(layout);
}
