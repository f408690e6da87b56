#pragma once
// The result table: one row per step of the master channel (engine speed,
// road speed or time), the step value in column 0 and one column per chosen
// channel and loaded run, absolute or as differences to the first run. Also
// the texts of the table's CSV file and report HTML. No widget: the menu,
// dialogs and clipboard are AMdiResultTableController's, the widget follows
// signal_updateRequested, and the hidden columns are asked of the view.

#include "analysis/LoadedRunListField.h"
#include "runs/RunFieldCatalogue.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include <functional>

class AMdiTableModelItem;
class ChannelSetup;
class LoadedRunListModel;
class QDomElement;
class QItemSelectionModel;

class AMdiResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AMdiResultTableModel(QObject* parent = nullptr);
    ~AMdiResultTableModel() override;

    void setLoadedRunsModel(LoadedRunListModel* model, QItemSelectionModel* selection);
    // How the hidden columns are asked and set: the view's state. Without it no column is hidden.
    void setColumnVisibility(std::function<bool(int)> isHidden, std::function<void(int, bool)> setHidden);
    bool isColumnHidden(int column) const;
    void setMasterChannel(int kind);
    double currentStep() const;
    // The step of a master channel kind (1 road speed, 2 time, any other engine
    // speed), as its box shows it: four decimals, at least minimumStep. A change requests an update.
    double step(int kind) const;
    void setStep(int kind, double value);
    static constexpr double minimumStep = 0.0001;
    void watchSetup(ChannelSetup* setup);
    void addChannel(ChannelSetup* setup);
    void removeChannel(int position);
    // addChannel and removeChannel inside a model reset, as the menu and the setup do it.
    void addChannelAndReset(ChannelSetup* setup);
    void removeChannelAndReset(int position);
    // Absolute values or differences to the first run; every cell changes.
    void toggleDiffMode();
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

    // The columns the view shows, in order.
    QList<int> visibleColumns() const;
    // The CSV line of the header (-1) or of a row over the shown columns; no line end.
    QString csvLine(int row) const;
    QString toHtml(QList<int>& blockSizes, int firstRow, int lastRow) const;
    // Only the master column and the listed run blocks (0-based), in run order.
    QString toHtml(QList<int>& blockSizes, int firstRow, int lastRow, const QList<int>& runBlocks) const;
    // The run blocks with at least one column shown.
    QList<int> shownBlocks() const;
    QString toHtmlTransposed() const;

    Q_INVOKABLE void parseDomElement(const QDomElement* element);
    Q_INVOKABLE void writeToDomElement(QDomElement* element) const;

    QPointer<LoadedRunListModel> loadedRuns;
    QList<ChannelSetup*> channels;
    ChannelSetup* masterSetup = nullptr;
    int masterChannel = 0;
    QList<AMdiTableModelItem*> runs;
    bool diffMode = false;
    int firstStep = 0;
    int lastStep = -1;

signals:
    // The table's inputs changed: the widget computes it again when it is shown.
    void signal_updateRequested();

public slots:
    void slot_rowsInserted(const QModelIndex& parent, int first, int last);
    void slot_rowsRemoved(const QModelIndex& parent, int first, int last);
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_runInfoChanged(const QString& filename, RunListFieldId fieldId, const QVariant& value);
    void slot_setRunVisible(int run, bool visible);

private:
    void emitAllHeadersChanged();
    QString cellHtml(int row, int column) const;

    double engineSpeedStep = 500;
    double roadSpeedStep = 20;
    double timeStep = 1;
    std::function<bool(int)> columnHidden;
    std::function<void(int, bool)> hideColumn;
};
