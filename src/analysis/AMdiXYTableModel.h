#pragma once
// The XY table's data: rows are the bins of a left channel, columns the bins
// of a bottom channel, and each cell the mean of a colour channel over every
// sample of the selected runs that fell into it, tinted by a colour scale. A
// centre filter keeps samples near the middle of a cell only, a transient
// filter those taken after and before the operating point stayed in the cell
// for a while. Also the texts of the table's CSV file and report HTML. No
// widget: the menu, dialogs and clipboard are AMdiXYTableController's, and the
// widget follows signal_updateRequested.

#include <QAbstractTableModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class ChannelSetup;
class LoadedRunListModel;
class QCPColorGradient;
class QDomElement;
class QItemSelectionModel;
class RunData;
struct AxisCursor;

class AMdiXYTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Position {
        Left = 0,
        Bottom = 1,
        Color = 2
    };

    // What the last computation found, for the widget's labels and the exports.
    struct Status_t
    {
        // By Position: the channel's name with its unit, or "Channel not selected".
        QString titles[3];
        // By Position: some selected run has the channel.
        bool found[3] = {false, false, false};
        // What the user must choose first, one line each; empty when nothing.
        QString message;
    };

    explicit AMdiXYTableModel(QObject* parent = nullptr);
    ~AMdiXYTableModel() override;

    void connectSources(LoadedRunListModel* runs, QItemSelectionModel* selection);
    LoadedRunListModel* loadedRunsModel() const { return loadedRuns; }
    void setChannel(int position, ChannelSetup* setup);
    ChannelSetup* channel(int position) const;
    // The cells over the selected runs; then signal_recomputed.
    void recompute();
    const Status_t& status() const { return lastStatus; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void readXml(const QDomElement& setup);
    void writeXml(QDomElement& setup) const;
    QStringList channelKeys() const;

    QString toHtml() const;
    // The CSV file's lines before the cells (the three channel names, then the
    // column header), and the line of a view row; no line ends.
    QStringList csvHeadLines() const;
    QString csvRowLine(int row) const;

    // The bin of v among ascending bins: nearest bin value, borders at the
    // midpoints (a midpoint belongs to the upper bin), -1 outside the first and
    // last bin value. The cursor keeps the last index between calls; q is the
    // centre measure 1 - 2|fraction| (1 at the bin value, 0 on a border).
    static int findBin(const QList<double>& bins, double v, AxisCursor& cursor, float* q);

    // Centre filter in percent (0 to 95) and transient filter in milliseconds
    // (0 to 5000); a value outside is clamped. They take effect at the next computation.
    int centerFilter() const { return centerFilterPercent; }
    int transientFilter() const { return transientFilterMs; }
    void setCenterFilter(int percent);
    void setTransientFilter(int milliseconds);
    static constexpr int maxCenterFilter = 95;
    static constexpr int maxTransientFilter = 5000;

    QString exportName;
    double minValue = 0;
    double maxValue = 0;
    bool invertY = false;
    const QList<double>& getCells() const { return cells; }

signals:
    void signal_recomputed();
    // The table's inputs changed: the widget computes it again when it is shown.
    void signal_updateRequested();

public slots:
    void slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void slot_selectionChanged();

private:
    void requestUpdate();
    QString missingInputs(const QList<int>& rows) const;
    void computeCells(const QList<int>& rows);
    // Adds the run's samples that pass the centre and transient filters to the cells' sums and counts.
    void accumulateRun(RunData* run, const QList<double>& xBins, const QList<double>& yBins, QList<qint64>& counts);
    // Sums to means (NaN where no sample fell) and the range of the means.
    void finishCells(const QList<qint64>& counts);
    // The colour range of the means and the gradient over it.
    void updateGradient();
    QList<int> selectedRows() const;
    // Cell mean at a view index; NaN for an empty cell or one past the list.
    double cellValue(const QModelIndex& index) const;
    static QString csvField(const QString& text);

    QPointer<LoadedRunListModel> loadedRuns;
    QPointer<QItemSelectionModel> runSelection;
    QPointer<ChannelSetup> leftSetup;
    QPointer<ChannelSetup> bottomSetup;
    QPointer<ChannelSetup> colorSetup;
    QMetaObject::Connection setupConnections[3];
    Status_t lastStatus;
    int centerFilterPercent = 0;
    int transientFilterMs = 0;
    QList<double> cells;
    QStringList selectedRunFiles;
    QCPColorGradient* gradient = nullptr;
};
