#pragma once
// Sortable table of one SQL table model with a row of filter boxes above the
// column headers. Key presses, right clicks, tool-tip requests and the pointer
// leaving the cells become signals carrying model rows (never view rows);
// setSqlModel connects them to the model's slots, so the model decides what
// they do. Columns are hidden or shown as the model's field descriptors say.

#include "widgets/tableview/AbstractFilteredTableView.h"

#include <QList>
#include <QMetaObject>

class AbstractSqlViewModel;

class MySQLTableView : public AbstractFilteredTableView
{
    Q_OBJECT

public:
    explicit MySQLTableView(QWidget* parent = nullptr);

    void setSqlModel(AbstractSqlViewModel* model);
    AbstractSqlViewModel* sqlModel() const { return m_sqlModel; }

    // Replaces the selection by that model row; -1 selects nothing new and
    // announces signal_selectionChanged(-1).
    void selectRow(int modelRow);

signals:
    void signal_keyEvent(QList<int> rows, int key);

protected:
    bool handleKeyPress(QKeyEvent* event) override;

private slots:
    void slot_descriptorChanged(int column);

private:
    // Hides or shows every column as the model's fields say.
    void applyFieldVisibility();

    AbstractSqlViewModel* m_sqlModel = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};
