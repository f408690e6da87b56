#pragma once
// The global function list as a table that drives the list's live work: setup
// loads the list, binds the header layout to the settings, and starts the
// 10 ms evaluation and the 500 ms value refresh. Both timers are children of
// the manager, so the live work stops with it; the list lives on.

#include <QWidget>

class QTableView;

class FunctionManager : public QWidget
{
    Q_OBJECT
public:
    explicit FunctionManager(QWidget* parent = nullptr);

    // Run once after construction.
    void setup();

    QTableView* tableView = nullptr;
};
