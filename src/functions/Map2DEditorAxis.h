#pragma once
// Ties one axis of a 2-D map to the label that names it in the map editor:
// the label reads the axis name and, once the axis has a unit, " [unit]".

#include "lib/Quantity.h"

#include <QObject>
#include <QString>

class Map2DAxis;
class QLabel;

class Map2DEditorAxis : public QObject
{
    Q_OBJECT

public:
    Map2DEditorAxis() = default;

    QString name;              // shown in the label; empty until named
    QLabel* label = nullptr;   // not owned
    Map2DAxis* axis = nullptr; // not owned

public slots:
    void slot_updateLabelName(const QString& label);
    // Gives the axis the quantity's default unit unless its unit already belongs
    // to that quantity.
    void slot_setQuantity(Quantity quantity);
    // Without a unit the label keeps its text.
    void slot_updateLabel();
};
