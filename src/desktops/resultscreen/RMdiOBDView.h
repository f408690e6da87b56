#pragma once
// A compact list of the OBD/UDS request channels polled at the top priority
// that answer: name and last value, live from the program-wide UDS table.
// Bound to no channel, no settings; its menu holds only copy and close.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

class MultipleSortFilterProxyModel;
class QFrame;
class QTableView;

class RMdiOBDView : public AbstractRMdiWidget
{
public:
    explicit RMdiOBDView(AbstractMdi* mdi);

    void selectItem() override { }

    QTableView* tableView() const { return view; }
    MultipleSortFilterProxyModel* proxyModel() const { return proxy; }

private:
    MultipleSortFilterProxyModel* proxy = nullptr;
    QFrame* frame = nullptr;
    QTableView* view = nullptr;
};
