#pragma once
// A point list as a table of two rows and one column per point: row 0 y, row 1
// x, each shown in its row's unit with its row's decimals. Edits of x keep the
// list in x order by moving the edited point. The list belongs to the editor;
// the model edits it in place and takes no lock (the editor holds its mutex
// around every change).

#include <QAbstractTableModel>
#include <QList>
#include <QPointF>
#include <QStringList>

class Unit;

class PointVectorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Row : int {
        RowY = 0,
        RowX = 1
    };

    PointVectorModel(QObject* parent, QList<QPointF>* points);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Copies of a neighbour (or (0, 0) into an empty list, or at column -1), so
    // the list stays in x order. A column beyond the end is refused.
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    // A range that does not lie within the list is refused.
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

    // No clamping here; the editor's axes keep it in range.
    void setDecimals(int row, int decimals);
    int decimalsOf(int row) const { return row == RowX || row == RowY ? decimals[row] : 0; }
    // A change of units: every cell shows another value.
    void announceAllChanged();

    // The text form of a point list: "x,y " per point, SI values, %g with six
    // significant digits in the C locale ("0,0 1500,12.5 ").
    static QString toText(const QList<QPointF>& points);
    // Reads pairs of numbers with any one separator between them, pairs apart by
    // white space, until a pair can't be read; keeps the pairs before it.
    static QList<QPointF> fromText(const QString& text);

    // Written directly by the editor's axes, which announce the change themselves.
    const Unit* units[2];

private:
    double shownValue(int row, int column) const;

    int decimals[2] = {2, 2};
    QList<QPointF>* points; // not owned
    QStringList rowLabels{QStringLiteral("y"), QStringLiteral("x")};
};
