/*
 * Builds a live, read-only table over the program-wide UDS process table. Rows pass through this
 * widget's own proxy, which filters on the availability and priority columns, and the view hides
 * all columns but name and value. Everything is set up in the constructor; later changes arrive
 * through the model signals.
 */
#include "desktops/resultscreen/RMdiOBDView.h"

#include "can/UDSChannelModel.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

RMdiOBDView::RMdiOBDView(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(220, 50);
    enableStandardContextMenu(0);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground, false);

    proxy = new MultipleSortFilterProxyModel(this);
    // The source table is shared, so filtering happens in the proxy and the table itself stays
    // untouched.
    proxy->setSourceModel(&UDSChannelModel::processTable());
    proxy->setColumnFilter(UDSChannelModel::AvailabilityColumn, QStringLiteral("0"));
    proxy->setColumnFilter(UDSChannelModel::PriorityColumn, QStringLiteral("1/"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setAutoFillBackground(true);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    view = new QTableView(frame);
    view->setModel(proxy);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse events fall through to the frame, which addMouseControl covers below. With scroll bars
    // off too, rows that do not fit are cut off.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int column = 0; column < proxy->columnCount(); ++column)
        view->setColumnHidden(column, column != UDSChannelModel::NameColumn && column != UDSChannelModel::ValueColumn);
    inner->addWidget(view);
    addMouseControl(frame);
    removeEventFilter(this);
}
