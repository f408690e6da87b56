/*
 * Builds the widget's content in init(): the empty-list button, the two filters, the proxy and the
 * table view, all over one UDSChannelModel that is either passed in or the process-wide one. Model
 * signals drive the button's visibility, the filter widgets set column filters on the proxy, and a
 * timer lets the model refresh the shown values. init() has to run before the filter slots,
 * because they use the proxy it creates. Within init() the order of creating, connecting and
 * loading matters.
 */
#include "can/UDSChannelsManager.h"

#include "app/MySettings.h"
#include "can/UDSChannelModel.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

UDSChannelsManager::UDSChannelsManager(QWidget* parent)
    : QWidget(parent)
{ }

void UDSChannelsManager::init(UDSChannelModel* table)
{
    model = table ? table : &UDSChannelModel::processTable();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* filterRow = new QHBoxLayout;

    emptyListButton = new QPushButton(tr("OBD channel list is empty. Add channels or import them from server."), this);
    QFont font = emptyListButton->font();
    font.setPointSize(16);
    font.setWeight(QFont::Bold);
    emptyListButton->setFont(font);
    setButtonTextColor(emptyListButton, AppColors::redForeground);
    // Without download addresses the import has nowhere to go.
    emptyListButton->setEnabled(model->canImportFromServer());
    layout->addWidget(emptyListButton);
    // The lambda takes a copy of the pointer and does not touch this widget. With the model as
    // context object, the connection also ends when the model is destroyed.
    UDSChannelModel* const source = model;
    connect(emptyListButton, &QPushButton::clicked, model, [source] { source->importFromServer(); });

    // Deleting and undoing an addition reset the model rather than remove rows.
    connect(model, &QAbstractItemModel::rowsInserted, this, &UDSChannelsManager::slot_updateEmptyListWarningVisibility);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &UDSChannelsManager::slot_updateEmptyListWarningVisibility);
    connect(model, &QAbstractItemModel::modelReset, this, &UDSChannelsManager::slot_updateEmptyListWarningVisibility);
    connect(model, &QAbstractItemModel::layoutChanged, this,
            &UDSChannelsManager::slot_updateEmptyListWarningVisibility);
    // The visibility connections are already in place, so changes made by the load reach the
    // button. The direct call after it covers a load that emits none of those signals.
    model->loadFromFile();
    slot_updateEmptyListWarningVisibility();

    filterLineEdit = new QLineEdit(this);
    filterLineEdit->setPlaceholderText(tr("Filter"));
    connect(filterLineEdit, &QLineEdit::textChanged, this, &UDSChannelsManager::slot_filterTextChanged);
    filterRow->addWidget(filterLineEdit);

    availabilityFilterComboBox = new QComboBox(this);
    // The items go in before the connection below: adding the first one moves the index from -1 to
    // 0, which would call the filter slot while proxyModel is still null.
    availabilityFilterComboBox->addItems({tr("All"), tr("Available"), tr("Selected")});
    availabilityFilterComboBox->setObjectName(QStringLiteral("OBDChannelAvailabilityFilter"));
    connect(availabilityFilterComboBox, &QComboBox::currentIndexChanged, this,
            &UDSChannelsManager::slot_availabilityFilterChanged);
    filterRow->addWidget(availabilityFilterComboBox);
    layout->addLayout(filterRow);

    // The list owns its proxy; the table finds it through the view.
    proxyModel = new MultipleSortFilterProxyModel(this);
    proxyModel->setSourceModel(model);

    tableView = new QTableView(this);
    tableView->setModel(proxyModel);
    tableView->installEventFilter(model);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Hidden from the user, yet still filtered by slot_availabilityFilterChanged().
    tableView->setColumnHidden(UDSChannelModel::AvailabilityColumn, true);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(tableView);
    connect(tableView, &QTableView::doubleClicked, model, &UDSChannelModel::slot_action_doubleClicked);

    // Bound only after the proxy exists, because an index change made here runs the filter slot at
    // once.
    MySettings::instance().bindComboBox(availabilityFilterComboBox);

    // The worker only marks values as pending, so however many answers arrive within half a
    // second, the display is updated once.
    auto* valueTimer = new QTimer(this);
    valueTimer->setInterval(500);
    connect(valueTimer, &QTimer::timeout, model, &UDSChannelModel::slot_updateValueDisplay);
    valueTimer->start();
}

void UDSChannelsManager::slot_filterTextChanged(const QString& text)
{
    proxyModel->setColumnFilter(UDSChannelModel::NameColumn, text);
}

void UDSChannelsManager::slot_availabilityFilterChanged(int index)
{
    // The two choices filter different columns, so both are emptied first. Otherwise switching
    // from "Available" to "Selected" would leave both conditions active. Priority labels read like
    // "0/1" and "1/1"; the text "1/" occurs in the second but not in the first.
    proxyModel->setColumnFilter(UDSChannelModel::AvailabilityColumn, QString());
    proxyModel->setColumnFilter(UDSChannelModel::PriorityColumn, QString());
    if (index == 1)
        proxyModel->setColumnFilter(UDSChannelModel::AvailabilityColumn, QStringLiteral("0"));
    else if (index == 2)
        proxyModel->setColumnFilter(UDSChannelModel::PriorityColumn, QStringLiteral("1/"));
}

void UDSChannelsManager::slot_updateEmptyListWarningVisibility()
{
    // Counts rows of the source table, not of the proxy, so a filter that hides every channel does
    // not bring up the button.
    if (emptyListButton && model)
        emptyListButton->setVisible(model->rowCount() == 0);
}
