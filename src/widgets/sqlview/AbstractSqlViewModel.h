#pragma once
// What MySQLTableView needs of the SQL table model it shows. The field-described
// table model of the project database derives from this class (it cannot be
// named here, it lives in a later library): it answers the two descriptor
// questions, emits signal_descriptorChanged after a field's visibility changed,
// and decides in its slots what a key, a context menu or a tool tip does.
// Rows and columns are the model's own; a field's id is its column.

#include <QList>
#include <QPoint>
#include <QSqlTableModel>
#include <QStringList>

class AbstractSqlViewModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit AbstractSqlViewModel(QObject* parent = nullptr, const QSqlDatabase& database = QSqlDatabase());

    // The descriptor of the field says the column is not shown in table views.
    virtual bool isFieldHiddenInTable(int fieldId) const = 0;
    // Bookkeeping field (id, projectId, filename ...), never shown in table views.
    virtual bool isFieldInternal(int fieldId) const = 0;
    // The field's storage kind as its number (1 flag, 2 int, 3 enum, 4 timestamp,
    // 5 real, 6 text); 0 when there is no such field.
    virtual int fieldDataType(int fieldId) const;
    // The labels of an enumeration field, in order.
    virtual QStringList fieldEnumLabels(int fieldId) const;
    virtual int fieldDecimals(int fieldId) const;

signals:
    void signal_descriptorChanged(int fieldId);

public slots:
    // rows: the selected model rows; empty when the click was outside the selection.
    virtual void slot_contextMenuEvent(QList<int> rows, int column, QPoint position) = 0;
    virtual void slot_keyEvent(QList<int> rows, int key) = 0;
    // Nothing by default.
    virtual void slot_tooltipEvent(int row, QPoint position);
    virtual void slot_mouseLeaveEvent();
};
