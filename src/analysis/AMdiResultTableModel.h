#pragma once
// The result table: one row per step of the master channel (engine speed,
// road speed or time), the step value in column 0 and one column per chosen
// channel and loaded run, absolute or as differences to the first run. Also
// the table's context menu, clipboard copy, CSV export and report HTML.

#include "analysis/LoadedRunListField.h"
#include "runs/RunFieldCatalogue.h"
#include "lib/LivePointer.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class AMdiResultTable;
class AMdiTableModelItem;
class ChannelSetup;
class LoadedRunListModel;
class MyMenu;
class QDialog;
class QDomElement;
class QItemSelectionModel;
class QTableView;
class SafeSpinBox;

class AMdiResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    AMdiResultTableModel(AMdiResultTable* parent, QTableView* tableView);
    ~AMdiResultTableModel() override;

    void setLoadedRunsModel(LoadedRunListModel* model, QItemSelectionModel* selection);
    void setMasterChannel(int kind);
    double currentStep() const;
    void watchSetup(ChannelSetup* setup);
    void addChannel(ChannelSetup* setup);
    void removeChannel(int position);
    // addChannel inside a model reset, as the menu and the setup do it.
    void addChannelAndReset(ChannelSetup* setup);
    void recalculateAll();
    void updateRowRange();
    void addRun(int row);
    void removeRun(int position);
    // Setup of a column: the master setup for 0, else the column's chosen channel.
    ChannelSetup* columnSetup(int column) const;
    QString runName(int block) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void copyTableSelection(QTableView* tableView);
    void exportCsv();
    QString toHtml(QList<int>& blockSizes, int firstRow, int lastRow) const;
    QString toHtmlTransposed() const;

    Q_INVOKABLE void parseDomElement(const QDomElement* element);
    Q_INVOKABLE void writeToDomElement(QDomElement* element) const;

    AMdiResultTable* widget = nullptr;
    LivePointer<QTableView> view;
    QPointer<LoadedRunListModel> loadedRuns;
    SafeSpinBox* engineSpeedStepBox = nullptr;
    SafeSpinBox* roadSpeedStepBox = nullptr;
    SafeSpinBox* timeStepBox = nullptr;
    QDialog* stepDialog = nullptr;
    QList<ChannelSetup*> channels;
    ChannelSetup* masterSetup = nullptr;
    int masterChannel = 0;
    QList<AMdiTableModelItem*> runs;
    bool diffMode = false;
    int firstStep = 0;
    int lastStep = -1;

public slots:
    void slot_rowsInserted(const QModelIndex& parent, int first, int last);
    void slot_rowsRemoved(const QModelIndex& parent, int first, int last);
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_runInfoChanged(const QString& filename, RunListFieldId fieldId, const QVariant& value);
    void slot_setRunVisible(int run, bool visible);

public:
    // The context menu for a clicked column (-1: none) and cell, not yet shown.
    MyMenu* buildContextMenu(int clickedColumn, const QModelIndex& clickedIndex);

private:
    void showContextMenu(const QPoint& globalPos);
    void toggleDiffMode();
    void chooseChannel();
    void emitAllHeadersChanged();
    QList<int> visibleColumns() const;
    QString cellHtml(int row, int column) const;
};
