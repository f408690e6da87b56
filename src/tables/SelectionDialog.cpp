/*
 * Shows a two-column list, lets the user narrow it by typing and remembers the row that was
 * accepted. Each fill call puts rows into the source model and keeps a parallel list of the
 * objects; the view shows the model through a filter proxy. On acceptance the proxy index is
 * stored, and the getters map it back to a source row and use that as an index into the parallel
 * list. Rows and list entries must therefore be added and removed together.
 */
#include "tables/SelectionDialog.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/ui/AppColors.h"
#include "widgets/tableview/FilterBoxKeys.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

SelectionDialog::SelectionDialog(QWidget* parent, const QString& title)
    : QDialog(parent)
    , proxy(new QSortFilterProxyModel(this))
{
    setSizeGripEnabled(true);
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterEdit = new QLineEdit(this);
    filterEdit->setPlaceholderText(tr("Filter"));
    hideUnavailableBox = new QCheckBox(tr("Hide unavailable channels"), this);
    filterRow->addWidget(filterEdit);
    filterRow->addWidget(hideUnavailableBox);
    layout->addLayout(filterRow);
    view = new QTableView(this);
    layout->addWidget(view);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttonBox);

    setFocusProxy(filterEdit);
    // Keys typed in the filter field pass through eventFilter() first, so the list can be moved
    // through without leaving the field.
    filterEdit->installEventFilter(this);

    hideUnavailableBox->setObjectName(QStringLiteral("channelSelection/hideUnavailableChannels"));
    MySettings::instance().bindCheckBox(hideUnavailableBox);
    // Connected after the binding, so restoring the state rebuilds nothing.
    connect(hideUnavailableBox, &QCheckBox::toggled, this, &SelectionDialog::slot_updateUnavailableChannelsVisibility);

    model = new QStandardItemModel(0, 2, this);
    proxy->setSourceModel(model);
    // Column -1 makes the proxy test both columns; a row stays when either one matches the whole
    // expression.
    proxy->setFilterKeyColumn(-1);
    proxy->setFilterRole(Qt::DisplayRole);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    view->setModel(proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SelectionDialog::slot_acceptDialog);
    connect(view, &QTableView::activated, this, &SelectionDialog::slot_activated);
    connect(filterEdit, &QLineEdit::textChanged, this, &SelectionDialog::slot_setFilter);

    resize(800, 600);
    filterEdit->setFocus(Qt::OtherFocusReason);
}

// Keeps the full list, so that toggling the box can rebuild the rows later without the caller's
// help.
void SelectionDialog::setChannelIds(const QList<RunChannel*>& channelList)
{
    channels = channelList;
    slot_updateUnavailableChannelsVisibility(hideUnavailableBox->isChecked());
    raise();
}

RunChannel* SelectionDialog::selectedChannelId() const
{
    const int row = selectedRow();
    // The row counts shown channels, not those handed in: with A, B and C given and B hidden, row
    // 1 is C.
    return row >= 0 && row < shownChannels.size() ? shownChannels.at(row) : nullptr;
}

void SelectionDialog::setChannels(const QList<ChannelSetup*>& setupList)
{
    // Toggling the box rebuilds the model from the run channels, which would wipe the rows of this
    // fill, so it is taken out of reach.
    hideUnavailableBox->hide();
    setups = setupList;
    for (ChannelSetup* setup : setupList) {
        // A null setup still gets a row, an empty one, because skipping it would shift the later
        // rows against the setups list.
        const QString key = setup ? setup->key : QString();
        const QString name = setup ? setup->displayName : QString();
        model->appendRow({new QStandardItem(key), new QStandardItem(name)});
    }
}

ChannelSetup* SelectionDialog::selectedChannel() const
{
    const int row = selectedRow();
    return row >= 0 && row < setups.size() ? setups.at(row) : nullptr;
}

void SelectionDialog::setNamedItems(const QList<QPair<QString, QString>>& items)
{
    hideUnavailableBox->hide();
    namedItems = items;
    for (const auto& item : items)
        model->appendRow({new QStandardItem(item.first), new QStandardItem(item.first)});
}

QString SelectionDialog::selectedName() const
{
    const int row = selectedRow();
    return row >= 0 && row < namedItems.size() ? namedItems.at(row).first : QString();
}

int SelectionDialog::selectedRow() const
{
    // The index stays invalid until a row is accepted, and mapToSource() accepts only indexes of
    // this proxy. It is a plain QModelIndex, so read the getter before the filter or the rows
    // change.
    if (!selectedIndex.isValid() || selectedIndex.model() != proxy)
        return -1;
    return proxy->mapToSource(selectedIndex).row();
}

void SelectionDialog::slot_acceptDialog()
{
    // OK without a current row ends as a rejection, so an Accepted result comes with a valid
    // index.
    selectedIndex = view->currentIndex();
    if (selectedIndex.isValid())
        accept();
    else
        reject();
}

void SelectionDialog::slot_setFilter(const QString& pattern)
{
    // Every word must occur somewhere in the same column, in any order.
    QString text = QStringLiteral("(?=.*") + pattern + QStringLiteral(")");
    text.replace(QStringLiteral(" "), QStringLiteral(")(?=.*"));
    const QRegularExpression expression(text, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        // A half-typed pattern such as "(" does not compile. A run of 42 x's stands in as a text
        // no item is expected to contain, which empties the list until the pattern is valid again.
        proxy->setFilterFixedString(QString(42, QLatin1Char('x')));
        return;
    }
    proxy->setFilterRegularExpression(expression);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Makes the first match current, so that OK can take it straight after typing; a row that is
    // already current is kept.
    if (proxy->rowCount() > 0 && !view->currentIndex().isValid())
        view->setCurrentIndex(proxy->index(0, 0));
}

// Activating a row accepts it at once, without the OK button.
void SelectionDialog::slot_activated(const QModelIndex& index)
{
    selectedIndex = index;
    accept();
}

void SelectionDialog::slot_updateUnavailableChannelsVisibility(bool hideUnavailable)
{
    shownChannels.clear();
    // removeRows() keeps the two columns. The model and shownChannels are emptied together and
    // refilled in step, so that their indexes agree.
    model->removeRows(0, model->rowCount());
    for (RunChannel* channel : std::as_const(channels)) {
        if (!channel)
            continue;
        if (hideUnavailable && !channel->available)
            continue;
        shownChannels.append(channel);
        auto* keyItem = new QStandardItem(channel->setup ? channel->setup->key : QString());
        auto* nameItem = new QStandardItem(channel->setup ? channel->setup->displayName : QString());
        if (!channel->available) {
            // The fixed grey is used when the application colour has not been set.
            const QBrush grey(AppColors::grayColor.isValid() ? AppColors::grayColor : QColor(128, 128, 128));
            keyItem->setBackground(grey);
            nameItem->setBackground(grey);
        }
        model->appendRow({keyItem, nameItem});
    }
    // No row is current after a rebuild, so the user has to pick one or type a filter before OK
    // accepts anything.
    view->setCurrentIndex(QModelIndex());
}

bool SelectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filterEdit) {
        if (event->type() == QEvent::KeyPress) {
            // A key used for moving the row is consumed here; other keys go on to the line edit as
            // usual.
            if (FilterBoxKeys::moveCurrentRow(view, static_cast<QKeyEvent*>(event), FilterBoxKeys::NoCurrentRow::Stay))
                return true;
        } else if (event->type() == QEvent::FocusIn) {
            // Focus gained by keyboard or by code selects the whole text, so typing replaces the
            // old filter. A mouse click is left alone to place the cursor.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
                filterEdit->selectAll();
                filterEdit->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
