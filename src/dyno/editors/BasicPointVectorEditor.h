#pragma once
// The built-in characteristic editor: a table of the points, one row per point with
// x (axis 1) and y (axis 0) shown in the axes' units. It stands in until the
// user-function code registers its table-and-plot editor; it has no plot, so it
// draws no tracker.
//
// XML form: children "axis_0" and "axis_1" with the attributes "unit", "decimals"
// and (when set) "channel"; the element's attribute "vector" holds the points in SI
// as "x,y " per point (every pair followed by one blank), numbers in the shortest
// form that reads back to the same double, C locale: "0,0 2.5,10 ".

#include "dyno/editors/AbstractPointVectorEditor.h"

class BasicPointVectorEditorAxis;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

class BasicPointVectorEditor : public AbstractPointVectorEditor
{
    Q_OBJECT
public:
    BasicPointVectorEditor(QWidget* parent, const QString& xName, const QString& yName);

    QList<QPointF> getVector() const override { return points; }
    QObject* getAxis(int axis) const override;
    // No plot, so nothing to track.
    void enableTracker() override { }
    void saveToElement(QDomElement& element) const override;
    void loadFromElement(const QDomElement& element) override;

    BasicPointVectorEditorAxis* yAxis() const { return axes[0]; }
    BasicPointVectorEditorAxis* xAxis() const { return axes[1]; }

    // The text form of the "vector" attribute, and back; reading stops at the first
    // text that is no "number,number" pair.
    static QString pointsToText(const QList<QPointF>& points);
    static QList<QPointF> pointsFromText(const QString& text);
    // Same length and every coordinate within 1e-12 (relative, or absolute near zero).
    static bool samePoints(const QList<QPointF>& a, const QList<QPointF>& b);

public slots:
    void slot_setVector(const QList<QPointF>& points) override;

private slots:
    void slot_itemChanged(QTableWidgetItem* item);
    void slot_addPoint();
    void slot_removePoints();

private:
    void refillTable();
    void updateHeaders();
    void changePoints(const QList<QPointF>& changed);

    QList<QPointF> points;
    BasicPointVectorEditorAxis* axes[2] = {nullptr, nullptr};
    QTableWidget* table = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    bool filling = false;
};
