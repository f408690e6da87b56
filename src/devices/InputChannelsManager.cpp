/*
 * Builds, on demand, a table view over the program-wide input-channel model and drives that model
 * from a timer. The constructor leaves the widget empty; setupView loads the channels from their
 * file, builds the view and then starts the ticking.
 */
#include "devices/InputChannelsManager.h"

#include "app/MySettings.h"
#include "devices/InputChannelsModel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

InputChannelsManager::InputChannelsManager(QWidget* parent)
    : QWidget(parent)
{ }

InputChannelsManager::~InputChannelsManager() = default;

void InputChannelsManager::setupView()
{
    // The view doubles as the mark that the setup is done: a second call neither loads the file
    // again nor adds a second timer, which would tick the channels twice as often.
    if (tableView)
        return;
    InputChannelsModel* model = InputChannelsModel::programWide();
    model->loadFromFile();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new QTableView(this);
    layout->addWidget(tableView);
    tableView->setModel(model);
    tableView->installEventFilter(model);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);

    QHeaderView* header = tableView->horizontalHeader();
    header->setObjectName(QStringLiteral("inputChannelsManager_header"));
    MySettings::instance().bindHeaderView(header);
    header->setStretchLastSection(true);

    connect(tableView, &QAbstractItemView::doubleClicked, model, &AbstractItemTableCommon::slot_doubleClicked);

    timer = new QTimer(this);
    timer->setInterval(TickMs);
    connect(timer, &QTimer::timeout, model, &InputChannelsModel::slot_tickInputs);
    timer->start();
}
