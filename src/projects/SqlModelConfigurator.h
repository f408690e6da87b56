#pragma once
// The configuration table of one field-described table model: one row per
// field, internal fields hidden. Visibility cells toggle on a double click;
// the other cells edit through their column's delegate.

#include <QTableView>

class CustomSqlTableModel;
class MultiSqlDelegate;
class SpinBoxDelegate;
class SqlModelConfiguratorModel;
class UnitDelegate;

class SqlModelConfigurator : public QTableView
{
    Q_OBJECT

public:
    explicit SqlModelConfigurator(QWidget* parent = nullptr);

    void setTableModel(CustomSqlTableModel* model);
    void loadConfigurationFromFile(const QString& path, const QString& defaultPath);
    SqlModelConfiguratorModel* getConfigModel() const { return configModel; }
    UnitDelegate* getUnitDelegate() const { return unitDelegate; }

public slots:
    void slot_currentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    void slot_doubleClickedHandler(const QModelIndex& index);

private:
    CustomSqlTableModel* tableModel = nullptr;
    SqlModelConfiguratorModel* configModel = nullptr;
    MultiSqlDelegate* defaultValueDelegate = nullptr;
    UnitDelegate* unitDelegate = nullptr;
    SpinBoxDelegate* decimalsDelegate = nullptr;
};
