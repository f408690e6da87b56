/*
 * Puts the table view, three channel labels and an info line around a model and a controller, and
 * passes setups and update requests between them and the desktop. The model's update signal goes
 * to requestUpdate, updateContent makes the model compute, and the model's signal_recomputed then
 * repaints the labels. The parts are created in attachRuns; until then the pointers are null, and
 * a setup that is loaded or saved goes through pendingSetup.
 */
#include "analysis/AMdiXYTable.h"

#include "analysis/AMdiXYTableController.h"
#include "analysis/AMdiXYTableModel.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "widgets/buttons/VerticalLabel.h"

#include <QDomElement>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

namespace xyTableWidget {

// Mouse tracking makes the label receive move events with no button held, which Qt leaves off by
// default.
template<typename L> L* makeLabel(QWidget* parent, const QString& text)
{
    auto* label = new L(parent);
    label->setText(text);
    label->setFont(AppFonts::baseSizeFont);
    label->setAlignment(Qt::AlignCenter);
    label->setMouseTracking(true);
    return label;
}

} // namespace xyTableWidget

AMdiXYTable::AMdiXYTable(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(220, 200);
}

void AMdiXYTable::updateContent()
{
    if (model)
        model->recompute();
}

void AMdiXYTable::paintLabels()
{
    const AMdiXYTableModel::Status_t& status = model->status();
    QLabel* labels[3] = {y, x, c}; // by AMdiXYTableModel::Position
    const QColor alert = AppColors::darkTheme ? AppColors::brightRed : AppColors::darkRed;
    for (int position = 0; position < 3; ++position) {
        labels[position]->setText(status.titles[position]);
        QPalette palette = labels[position]->palette();
        // A title takes the alert colour when found is false for its position, which covers both a
        // position without a channel and a channel that none of the selected runs has.
        palette.setColor(QPalette::WindowText, status.found[position] ? AppColors::windowTextColor : alert);
        labels[position]->setPalette(palette);
    }
    info->setText(status.message);
    info->setVisible(!status.message.isEmpty());
}

void AMdiXYTable::attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    // A second call changes nothing; going on would create another model, controller and set of
    // widgets over the first.
    if (model)
        return;
    contentFrame()->setFrameStyle(QFrame::NoFrame);
    auto* layout = new QGridLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);

    model = new AMdiXYTableModel(this);
    // Connected before connectSources, which ends by requesting an update; a later connection
    // would miss that first request.
    connect(model, &AMdiXYTableModel::signal_updateRequested, this, &AbstractAMdiWidget::requestUpdate);
    tableController = new AMdiXYTableController(this, model);
    // Before the first computation the status holds the placeholder titles set in the model's
    // constructor, and the labels start with those.
    const AMdiXYTableModel::Status_t& status = model->status();
    info = xyTableWidget::makeLabel<QLabel>(this, QStringLiteral("Info text"));
    x = xyTableWidget::makeLabel<QLabel>(this, status.titles[AMdiXYTableModel::Bottom]);
    y = xyTableWidget::makeLabel<VerticalLabel>(this, status.titles[AMdiXYTableModel::Left]);
    y->setVertical(true);
    c = xyTableWidget::makeLabel<VerticalLabel>(this, status.titles[AMdiXYTableModel::Color]);
    c->setVertical(true);

    tableView = new QTableView(this);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // paintLabels uses the three labels and the info line without null checks, so it is connected
    // after they exist.
    connect(model, &AMdiXYTableModel::signal_recomputed, this, &AMdiXYTable::paintLabels);
    model->connectSources(loadedRuns, selection);
    tableView->setModel(model);
    if (!pendingSetup.documentElement().isNull()) {
        // The local handle keeps the document's tree alive while the member is cleared. From here
        // on the model holds the setup, and saving asks the model instead of pendingSetup.
        const QDomDocument setup = pendingSetup;
        pendingSetup = QDomDocument();
        model->readXml(setup.documentElement());
    }

    tableView->installEventFilter(tableController);
    installEventFilter(tableController);

    layout->addWidget(info, 0, 0, 1, 3);
    layout->addWidget(x, 1, 1);
    layout->addWidget(y, 2, 0);
    layout->addWidget(tableView, 2, 1);
    layout->addWidget(c, 2, 2);

    // The desktop moves, resizes and selects the widget over the table too.
    const QList<QWidget*> children = {tableView,
                                      tableView->viewport(),
                                      tableView->horizontalHeader()->viewport(),
                                      tableView->verticalHeader()->viewport(),
                                      tableView->horizontalScrollBar(),
                                      tableView->verticalScrollBar()};
    for (QWidget* child : children) {
        child->setMouseTracking(true);
        // Qt runs the filter installed last first. For the table view this widget therefore sees
        // an event before the controller does, and a key press or context menu request reaches the
        // controller when this filter returns false.
        child->installEventFilter(this);
    }
}

bool AMdiXYTable::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the widget itself go straight to the base class; the cases below are for the
    // children registered in attachRuns.
    if (watched != this && tableView && watched->isWidgetType()) {
        // Only mouse events are QMouseEvents: cast after the type is known.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return handleMousePress(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return handleMouseMove(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // The release of another button falls through to the base class, while presses and
            // moves are handed on whatever the button.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                return handleMouseRelease(watched, static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    return AbstractAMdiWidget::eventFilter(watched, event);
}

QStringList AMdiXYTable::displayedChannelKeys()
{
    return model ? model->channelKeys() : QStringList();
}

void AMdiXYTable::loadWidgetSetup(const QDomElement& setup)
{
    if (model) {
        model->readXml(setup);
        return;
    }
    keepPendingSetup(pendingSetup, setup);
}

void AMdiXYTable::saveWidgetSetup(QDomElement& setup)
{
    if (model) {
        model->writeXml(setup);
        return;
    }
    writePendingSetup(pendingSetup, setup);
}

QString AMdiXYTable::toHtml() const
{
    return model ? model->toHtml() : QString();
}
