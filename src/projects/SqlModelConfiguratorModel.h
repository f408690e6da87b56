#pragma once
// One row per field of a field-described table model, seven columns: the
// visibilities, the default value and the two display units with their
// decimals. Every accepted change goes into the field's descriptor and is
// written to the table's customisation file at once.

#include <QAbstractTableModel>

class CustomSqlTableModel;
class QFile;
struct TableModelFieldDescriptor;

class SqlModelConfiguratorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnVisibleInTable = 0,
        ColumnVisibleInEditor,
        ColumnDefaultValue,
        ColumnUnit,
        ColumnDecimals,
        ColumnUnit2,
        ColumnDecimals2,
        ColumnCount
    };
    // The decimals the editors offer (negative: exponent notation).
    static constexpr int MaxDecimals = 10;

    SqlModelConfiguratorModel(QObject* parent, CustomSqlTableModel* tableModel);

    // Reads path when a file exists there, else defaultPath; later saves go to path.
    // A user file that does not read is moved aside (the user is told where) and
    // the registered field settings stay.
    void loadConfigurationFromFile(const QString& path, const QString& defaultPath);
    // Whether the cell may be changed on the page.
    bool isCellEnabled(const QModelIndex& index) const;
    CustomSqlTableModel* getTableModel() const { return tableModel; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void slot_saveConfigurationToFile();

private:
    void setAsideUnreadable(const QString& path, QString error);
    TableModelFieldDescriptor* descriptorOf(int row) const;
    QVariant editValue(const QModelIndex& index, const TableModelFieldDescriptor* d) const;

    CustomSqlTableModel* tableModel = nullptr;
    QFile* file = nullptr;
};
