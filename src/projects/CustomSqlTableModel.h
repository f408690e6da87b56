#pragma once
// Table model of one table of the project database, declared by a catalogue of
// field descriptors: field id = column position = index into `descriptors`.
// The catalogue creates the table and the columns later versions appended,
// formats every value and heads the columns. Views never edit cells: every write
// goes through setDataRawByRowAndId, which reaches the database at once.
//
// Values are read normalised by the field's kind: SQL NULL, and the empty text
// that a column added with DEFAULT '' holds in old rows of a numeric column,
// read as a null variant.

#include "projects/TableModelFieldDescriptor.h"
#include "widgets/sqlview/AbstractSqlViewModel.h"

#include <QBitArray>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

class QAction;
class QMenu;

class CustomSqlTableModel : public AbstractSqlViewModel
{
    Q_OBJECT

public:
    CustomSqlTableModel(QObject* parent, const QSqlDatabase& database);
    ~CustomSqlTableModel() override;

    // ---- lookups --------------------------------------------------------------
    int fieldCount() const { return int(descriptors.size()); }
    // Null for an id outside the catalogue.
    TableModelFieldDescriptor* descriptor(int fieldId) const;
    const QList<TableModelFieldDescriptor*>& getDescriptors() const { return descriptors; }
    const QList<TableFieldGroup_t*>& getGroups() const { return groups; }
    int getFieldIdByKey(const QString& key) const;
    QString getFieldHeader(int fieldId) const;
    QList<TableModelFieldDescriptor*> getUserFieldDescriptors() const;
    bool isFieldHideable(int fieldId) const;
    static QString fieldValueToString(const QVariant& value, const TableModelFieldDescriptor* descriptor,
                                      bool withUnit);
    // The value as it is compared and shown: null for SQL NULL and for an empty
    // text in a numeric column.
    static QVariant normalizedValue(const QVariant& value, SQLiteDataType dataType);
    // Longest text a cell shows (then "…"); the stored value and every raw read stay whole.
    static constexpr qsizetype MaxShownTextLength = 1000;
    // Cells of one column read one by one since the last select before the rest of
    // the column is read in one statement (a filter or sort reads every row).
    static constexpr int BulkReadAfterMisses = 256;
    // False when the table's columns do not follow the catalogue; writes are refused then.
    bool isSchemaValid() const { return schemaValid; }

    // What the SQL field delegates need of a field (by field id).
    int fieldDataType(int fieldId) const override;
    QStringList fieldEnumLabels(int fieldId) const override;
    int fieldDecimals(int fieldId) const override;

    // AbstractSqlViewModel
    bool isFieldHiddenInTable(int fieldId) const override;
    bool isFieldInternal(int fieldId) const override;

    // ---- visibility decided by the program --------------------------------------
    void hideField(int fieldId);
    void showFieldInEditor(int fieldId);

    // ---- visibility chosen by the user ------------------------------------------
    // The column entries of a context menu opened on a column.
    struct ColumnActions_t
    {
        int column = -1;
        QAction* hide = nullptr;
        QMap<QAction*, int> restore; // action -> field id
    };
    // "Hide column" (after a separator) when the column may be hidden, and the
    // "Restore column" submenu of the hidden columns when there are any.
    ColumnActions_t addColumnActions(QMenu* menu, int column);
    // True when chosen is one of those entries: the column is hidden or shown
    // again and the configuration saved.
    bool applyColumnAction(const ColumnActions_t& actions, QAction* chosen);

    // ---- raw access -----------------------------------------------------------
    QVariant dataRawByRowAndId(int row, int fieldId) const;
    bool setDataRawByRowAndId(int row, int fieldId, const QVariant& value);

    // ---- Qt -------------------------------------------------------------------
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    bool select() override;
    void slot_tooltipEvent(int row, QPoint position) override;
    void slot_mouseLeaveEvent() override;

signals:
    void signal_requestModelConfigurationSave();

protected:
    // ---- declaration, derived constructors only ----------------------------------
    void registerField(int group, int fieldId, const QString& key, const QString& title, const QString& header,
                       const QString& description, SQLiteDataType dataType, int length, Quantity quantity, int flags,
                       const QVariant& defaultValue, int decimals);
    // Key, kind, length, quantity and flags from the shared catalogue entry.
    void registerField(int group, int fieldId, const FieldCatalogueEntry_t* entry, const QString& title,
                       const QString& header, const QString& description, const QVariant& defaultValue, int decimals);
    void registerGroup(int groupId, const QString& title);
    bool createTableIfMissing(QSqlDatabase database, const QString& tableName);
    // defaultText comes only from the derived catalogues' constants.
    void addColumn(int fieldId, const QString& defaultText);
    void dropColumn(const QString& columnName);
    void openTable(const QString& tableName);
    // Logs a failed statement: its error, then its text.
    static void logQueryError(const char* function, const class QSqlQuery& query);

    static QString getColumnDefString(const TableModelFieldDescriptor* descriptor);
    // The rows select() reads before it returns, -1 for all of them; the rest
    // come with fetchMore.
    virtual int rowsReadBySelect() const { return -1; }
    // Rows in id order unless a sort is set: the one-column reads of fillColumnTexts
    // rely on the same order as the model's own statement.
    QString orderByClause() const override;

    bool rawWriteInProgress = false;
    QList<TableModelFieldDescriptor*> descriptors;
    QList<TableFieldGroup_t*> groups;
    QMap<int, QStringList*> enumLabelLists;

private:
    void checkSchema(const QString& tableName);
    QString displayText(const QModelIndex& index, const TableModelFieldDescriptor* d) const;
    static QString shownText(const QVariant& stored, const TableModelFieldDescriptor* d);
    // The texts of the column's rows not yet known, from one statement over the
    // table; false (nothing filled) when the rows may differ from the model's own.
    bool fillColumnTexts(int column, const TableModelFieldDescriptor* d) const;
    void forgetDisplayTexts(int firstColumn, int lastColumn, int firstRow = 0, int lastRow = -1);

    bool schemaValid = true;
    // Display texts formatted so far, per column and row: the filter row reads a
    // column's text for every row at each keystroke. Emptied by every select and
    // by every change of rows, values or a field's unit.
    mutable QList<QList<QString>> displayTexts;
    mutable QList<QBitArray> displayTextKnown;
    // Cells formatted one by one per column since its texts were last forgotten.
    mutable QList<int> displayTextMisses;
};
