/*
 * Builds the map editor out of labels, table, model and crosshair and wires them to one map. Axis
 * changes reach the labels and the model by signal, while a new operand position goes into the
 * model first and is then painted by the crosshair.
 */
#include "functions/Map2DEditor.h"

#include "functions/Map2D.h"
#include "functions/Map2DTableCrosshair.h"
#include "functions/Map2DTableModel.h"
#include "lib/ui/AppFonts.h"
#include "widgets/buttons/VerticalLabel.h"
#include "widgets/delegates/EditableHeaderView.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

Map2DEditor::Map2DEditor(QWidget* parent, Map2D* map)
    : QWidget(parent)
    , editedMap(map)
{
    // In the order of the map's axes array: Y, X, C.
    Map2DEditorAxis* editorAxes[3] = {&yAxis, &xAxis, &cAxis};
    for (int i = 0; i < 3; ++i) {
        editorAxes[i]->axis = &map->axes[i];
        connect(&map->axes[i], &Map2DAxis::signal_setupChanged, editorAxes[i], &Map2DEditorAxis::slot_updateLabel);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    outer->addWidget(frame, 0);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 0);

    auto* xLabel = new QLabel(QStringLiteral("X LABEL"), frame);
    auto* yLabel = new VerticalLabel(QStringLiteral("Y LABEL"), frame);
    auto* cLabel = new VerticalLabel(QStringLiteral("C LABEL"), frame);
    // Cast to the common base, as the list needs one element type.
    for (QLabel* label : {static_cast<QLabel*>(xLabel), static_cast<QLabel*>(yLabel), static_cast<QLabel*>(cLabel)}) {
        label->setFont(AppFonts::baseSizeFont);
        label->setAlignment(Qt::AlignCenter);
    }
    yLabel->setVertical(true);
    cLabel->setVertical(true);
    yAxis.label = yLabel;
    xAxis.label = xLabel;
    cAxis.label = cLabel;

    table = new QTableView(frame);
    // The table has to exist by now: the model's constructor asks the editor for it to set the
    // item delegate.
    model = new Map2DTableModel(this, map);
    table->setHorizontalHeader(new EditableHeaderView(Qt::Horizontal, table));
    table->setVerticalHeader(new EditableHeaderView(Qt::Vertical, table));
    table->setModel(model);
    // setModel gives the view a new selection model, so it can be handed over only after that
    // call.
    model->setSelectionModel(table->selectionModel());
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Return starts editing through the model's key handling.
    table->setEditTriggers(QAbstractItemView::SelectedClicked);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The filter sits on the editor, so it gets the key and menu events that the table leaves
    // unhandled.
    installEventFilter(model);
    crosshair = new Map2DTableCrosshair(table, model);

    grid->addWidget(xLabel, 0, 1);
    grid->addWidget(yLabel, 1, 0);
    grid->addWidget(table, 1, 1);
    grid->addWidget(cLabel, 1, 2);
}

void Map2DEditor::setCrosshairPosition(double x, double y)
{
    model->setCrosshairPosition(x, y);
    crosshair->show();
    crosshair->update();
}
