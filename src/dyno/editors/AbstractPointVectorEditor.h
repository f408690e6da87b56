#pragma once
// Editor of one characteristic: a list of (x, y) points in SI units with two axes
// (0 the value y, 1 the argument x). The dyno configuration creates it through
// DynoSettingEditorFactory; the user-function code registers the full editor.
// The settings store binds it through its meta-object (the user property, getAxis,
// signal_setupChanged), by the names in app/binding/EditorContract.h.

#include "dyno/editors/AbstractPointVectorEditorAxis.h"

#include <QList>
#include <QPointF>
#include <QWidget>

class QDomElement;

class AbstractPointVectorEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<QPointF> vector READ getVector WRITE slot_setVector NOTIFY signal_vectorChanged USER true)
public:
    explicit AbstractPointVectorEditor(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    virtual QList<QPointF> getVector() const = 0;
    // Axis 0 or 1; null for any other number.
    Q_INVOKABLE virtual QObject* getAxis(int axis) const = 0;
    AbstractPointVectorEditorAxis* axis(int n) const
    {
        return qobject_cast<AbstractPointVectorEditorAxis*>(getAxis(n));
    }
    // The axes by role: the value (y) is axis 0, the argument (x) axis 1.
    enum AxisRole : int {
        ValueAxis = 0,
        ArgumentAxis = 1
    };
    AbstractPointVectorEditorAxis* valueAxis() const { return axis(ValueAxis); }
    AbstractPointVectorEditorAxis* argumentAxis() const { return axis(ArgumentAxis); }
    virtual void enableTracker() = 0;
    // Child elements "axis_0", "axis_1" with the axes' options and the attribute "vector".
    virtual void saveToElement(QDomElement& element) const = 0;
    virtual void loadFromElement(const QDomElement& element) = 0;

    // Links both editors both ways, copies first's points into second and lets second announce them.
    static void synchronizeWith(AbstractPointVectorEditor* first, AbstractPointVectorEditor* second);

public slots:
    // A list equal to the current one (relative or absolute difference 1e-12) changes nothing.
    virtual void slot_setVector(const QList<QPointF>& points) = 0;

signals:
    void signal_vectorChanged(QList<QPointF> points);
    void signal_setupChanged();
};
