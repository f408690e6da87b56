#include "analysis/AMdiResultTable.h"

#include "analysis/AMdiResultTableController.h"
#include "analysis/AMdiResultTableModel.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/FrameHtmlLayout.h"
#include "channels/ChannelSetup.h"

#include <QDomElement>
#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

AMdiResultTable::AMdiResultTable(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(220, 220);
}

void AMdiResultTable::updateContent()
{
    if (model)
        model->recalculateAll();
}

void AMdiResultTable::attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    if (view)
        return;
    view = new QTableView(this);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);

    model = new AMdiResultTableModel(this);
    // Hidden columns are the view's own state; the model asks it for the exports and moves them with the runs.
    QPointer<QTableView> shown = view;
    model->setColumnVisibility([shown](int column) { return shown && shown->isColumnHidden(column); },
                               [shown](int column, bool hidden) {
                                   if (shown)
                                       shown->setColumnHidden(column, hidden);
                               });
    connect(model, &AMdiResultTableModel::signal_updateRequested, this, &AbstractAMdiWidget::requestUpdate);
    model->setLoadedRunsModel(loadedRuns, selection);
    view->setModel(model);
    tableController = new AMdiResultTableController(this, view, model);
    view->installEventFilter(tableController);
    installEventFilter(tableController);
    requestUpdate();
    if (!pendingSetup.documentElement().isNull()) {
        const QDomElement setup = pendingSetup.documentElement();
        model->parseDomElement(&setup);
        pendingSetup = QDomDocument();
    }

    contentFrame()->setFrameStyle(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    const QList<QWidget*> children = {view,
                                      view->viewport(),
                                      view->horizontalScrollBar(),
                                      view->verticalScrollBar(),
                                      view->horizontalHeader()->viewport(),
                                      view->verticalHeader()->viewport()};
    for (QWidget* child : children) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

QStringList AMdiResultTable::displayedChannelKeys()
{
    QStringList keys;
    if (!model)
        return keys;
    if (model->masterSetup)
        keys << AnalyzeWidget::compareGraphVectorKey(model->masterSetup->key);
    for (const ChannelSetup* setup : model->channels)
        keys << setup->key;
    return keys;
}

void AMdiResultTable::loadWidgetSetup(const QDomElement& setup)
{
    if (model) {
        model->parseDomElement(&setup);
        return;
    }
    keepPendingSetup(pendingSetup, setup);
}

void AMdiResultTable::saveWidgetSetup(QDomElement& setup)
{
    if (model) {
        model->writeToDomElement(&setup);
        return;
    }
    writePendingSetup(pendingSetup, setup);
}

QString AMdiResultTable::toHtml(QList<int> blockSizes, int firstRow, int lastRow) const
{
    return model ? model->toHtml(blockSizes, firstRow, lastRow) : QString();
}

QString AMdiResultTable::toHtml(const QList<int>& blockSizes, int firstRow, int lastRow, const RunTableFrame_t& frame,
                                bool* fits) const
{
    if (fits)
        *fits = true;
    if (!model)
        return QString();
    const auto tableOf = [&](const QList<int>* blocks) {
        QList<int> sizes = blockSizes;
        return blocks ? model->toHtml(sizes, firstRow, lastRow, *blocks) : model->toHtml(sizes, firstRow, lastRow);
    };
    const auto wider
        = [&frame](const QString& html) { return FrameHtmlLayout::size(html, frame).width() > frame.width; };
    const QString whole = tableOf(nullptr);
    if (frame.width <= 0 || whole.isEmpty() || !wider(whole))
        return whole;
    QString tables;
    QList<int> group;
    QString grouped;
    for (int block : model->shownBlocks()) {
        QList<int> tried = group;
        tried << block;
        QString html = tableOf(&tried);
        if (wider(html)) {
            if (group.isEmpty())
                break;
            tables += grouped;
            tried = {block};
            html = tableOf(&tried);
            if (wider(html)) {
                group.clear();
                break;
            }
        }
        group = tried;
        grouped = html;
    }
    if (group.isEmpty()) {
        if (fits)
            *fits = false;
        return whole;
    }
    return tables + grouped;
}

QString AMdiResultTable::toHtmlTransposed() const
{
    return model ? model->toHtmlTransposed() : QString();
}
