#pragma once
// One row of a field-described table as a form: a label and an editor for every
// user field, arranged in the table's field groups. Edits go straight into the
// model; model changes of the shown row reload the editors without writing back.

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QMultiMap>
#include <QScrollArea>

class CustomSqlTableModel;
class QAction;
class QFormLayout;

class TableEditor : public QScrollArea
{
    Q_OBJECT

public:
    explicit TableEditor(QWidget* parent = nullptr);

    void setModel(CustomSqlTableModel* model);
    CustomSqlTableModel* getModel() const { return model; }
    // Offered in the context menu of the field's editor; not owned.
    void addFieldAction(int fieldId, QAction* action);
    void setEditingEnabled(bool enabled);
    void highlightEssentialFields(const QList<int>& fieldIds);
    void reloadField(int fieldId);

    int getRow() const { return row; }
    QWidget* fieldEditor(int fieldId) const { return fieldEditors.value(fieldId); }
    const QMap<int, QWidget*>& getFieldEditors() const { return fieldEditors; }
    QWidget* contentWidget() const { return content; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_setRow(int row);
    void slot_dataChanged(QModelIndex topLeft, QModelIndex bottomRight, QList<int> roles);
    void slot_descriptorChanged(int fieldId);
    void slot_valueChangedDispatcherInt(int value);
    void slot_valueChangedDispatcherReal(double value);
    void slot_valueChangedDispatcherText(QString string);

private:
    bool hasEditor(int fieldId) const;
    QWidget* buildEditor(int fieldId, const QVariant& value);
    void writeValue(const QVariant& value);
    void writeField(int fieldId, const QVariant& value);

    CustomSqlTableModel* model = nullptr;
    int row = -1;
    QFormLayout* form = nullptr;
    QWidget* content = nullptr;
    QMap<int, QWidget*> fieldEditors;
    QMultiMap<int, QAction*> fieldActions;
};
