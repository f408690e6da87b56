#pragma once
// Stand-in for the project database's field-described table model: a plain
// QSqlTableModel over an in-memory SQLite table, answering the descriptor
// questions the SQL table view asks and recording the calls of its slots.

#include "widgets/sqlview/AbstractSqlViewModel.h"

#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>

class SqlViewTestModel : public AbstractSqlViewModel
{
    Q_OBJECT

public:
    enum Column {
        Id = 0,
        Name = 1,
        Power = 2,
        Flag = 3,
        ColumnCount = 4
    };

    struct Row
    {
        QString name;
        double power;
        bool flag;
    };

    // Opens its own in-memory database and fills the table "items" with rows
    // (id 1, 2, ... in this order).
    explicit SqlViewTestModel(const QList<Row>& rows, QObject* parent = nullptr);
    ~SqlViewTestModel() override;

    static QList<Row> sampleRows();

    bool isFieldHiddenInTable(int fieldId) const override;
    bool isFieldInternal(int fieldId) const override;

    // Changes a descriptor the way the real model does and announces it.
    void setHiddenInTable(int fieldId, bool hidden);
    void setInternal(int fieldId, bool internal);

    // Flag cells read "⚑"/"⚐" and the flag header is "⚑"; the user role is the
    // stored value, as the real model answers them.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    struct ContextMenuCall
    {
        QList<int> rows;
        int column;
        QPoint position;
    };
    QList<ContextMenuCall> contextMenuCalls;
    QList<QPair<QList<int>, int>> keyCalls;
    QList<QPair<int, QPoint>> tooltipCalls;
    int mouseLeaveCalls = 0;

public slots:
    void slot_contextMenuEvent(QList<int> rows, int column, QPoint position) override;
    void slot_keyEvent(QList<int> rows, int key) override;
    void slot_tooltipEvent(int row, QPoint position) override;
    void slot_mouseLeaveEvent() override;

private:
    QString m_connectionName;
    QList<bool> m_hidden;
    QList<bool> m_internal;
};
