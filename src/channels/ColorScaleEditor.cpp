/*
 * Edits the colour steps of a channel setup in a modal dialog, one table row per step with widgets
 * for type, value and colour. The constructor fills the rows and runs the dialog itself, so it
 * returns only after the dialog, or the installed runner, is done. The rows are the working copy:
 * the setup stays untouched until slot_accept reads them back, and Cancel discards them.
 */
#include "channels/ColorScaleEditor.h"

#include "channels/ChannelSetup.h"
#include "lib/Quantity.h"
#include "lib/Units.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace colorScaleEditor {

ColorScaleEditor::Runner& runner()
{
    static ColorScaleEditor::Runner current;
    return current;
}

} // namespace colorScaleEditor

// Hands back the runner that was set before, so a caller can restore it afterwards. An empty
// runner brings back the normal exec().
ColorScaleEditor::Runner ColorScaleEditor::setRunner(Runner runner)
{
    Runner previous = colorScaleEditor::runner();
    colorScaleEditor::runner() = std::move(runner);
    return previous;
}

ColorScaleEditor::ColorScaleEditor(QWidget* parent, ChannelSetup* channelSetup)
    : QDialog(parent)
    , setup(channelSetup)
{
    setWindowTitle(tr("Color Scale Editor"));
    setMinimumSize(400, 300);

    table = new QTableWidget(0, 3, this);
    table->setHorizontalHeaderLabels({tr("Type"), tr("Value"), tr("Color")});
    table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColorScaleEditor::slot_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);

    if (setup) {
        // Each row goes below the current one, so the steps keep their order.
        for (const ColorStep& step : setup->colorSteps)
            addStepRow(step.type, step.value, step.color);
    }

    if (colorScaleEditor::runner())
        colorScaleEditor::runner()(*this);
    else
        exec();
}

void ColorScaleEditor::addStepRow(int type, double value, QColor color)
{
    // Inserts below the current row. With no current row, currentRow() is -1 and the new row
    // becomes row 0; with row 1 current out of 3, it becomes row 2.
    const int row = qBound(0, table->currentRow() + 1, table->rowCount());
    table->insertRow(row);

    auto* typeBox = new QComboBox(table);
    typeBox->addItems({tr("absolute"), tr("relative")});
    typeBox->setContextMenuPolicy(Qt::NoContextMenu);
    auto* valueBox = new SpinBoxWithUnit(table);
    valueBox->setContextMenuPolicy(Qt::NoContextMenu);
    auto* colorButton = new ColorButton(table);

    // A guarded pointer, because the lambda may run after the setup has been deleted; it then
    // falls back to a unitless quantity with 0 decimals.
    const QPointer<ChannelSetup> edited = setup;
    // Index 0 is absolute and uses the channel's own quantity, unit and decimals without limits;
    // relative is a fraction limited to 0 to 1. The value is reset to 0 because a number from one
    // scale has no meaning on the other.
    const auto applyType = [valueBox, edited](int index) {
        if (index != 0) {
            valueBox->slot_setQuantity(QuantityFraction);
            valueBox->slot_setUnit(Units::defaultUnit(QuantityFraction));
            valueBox->setDecimals(0);
            valueBox->setRangeSI(0.0, 1.0);
        } else {
            const Quantity quantity = edited ? edited->unitType : QuantityUnitless;
            valueBox->slot_setQuantity(quantity);
            if (edited && edited->unit)
                valueBox->slot_setUnit(edited->unit);
            valueBox->setDecimals(edited ? qMax(0, int(edited->decimals)) : 0);
            valueBox->setRangeSI(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
        }
        valueBox->slot_setValueSI(0.0);
    };
    // With valueBox as context, the connection ends when the row's widgets are destroyed.
    connect(typeBox, &QComboBox::currentIndexChanged, valueBox, applyType);
    {
        // The type is set first; the row's value comes after the type's reset.
        const QSignalBlocker blocker(typeBox);
        typeBox->setCurrentIndex(type == 0 ? 0 : 1);
    }
    // The blocked signal did not reach the lambda, so it is called directly to prepare the value
    // box.
    applyType(typeBox->currentIndex());
    valueBox->slot_setValueSI(value);
    colorButton->setColor(color);

    table->setCellWidget(row, 0, typeBox);
    table->setCellWidget(row, 1, valueBox);
    table->setCellWidget(row, 2, colorButton);
    // Making the new row current lets the next call insert below it, which keeps a series of added
    // steps in order.
    table->setCurrentCell(row, 0);
}

void ColorScaleEditor::slot_addNewScaleStep()
{
    addStepRow(0, 0.0, Qt::white);
}

void ColorScaleEditor::slot_addNewScaleStepAtEnd()
{
    // Moves to the last row first, so addStepRow appends: with 3 rows, row 2 becomes current and
    // the new one is row 3.
    if (table->rowCount() > 0)
        table->setCurrentCell(table->rowCount() - 1, 0);
    addStepRow(0, 0.0, Qt::white);
}

void ColorScaleEditor::slot_removeScaleStep()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    table->removeRow(row);
}

void ColorScaleEditor::slot_accept()
{
    if (setup) {
        // Steps are stored in table order, not sorted by value. The combo box index is the stored
        // type, 0 for absolute and 1 for relative.
        QList<ColorStep> steps;
        for (int row = 0; row < table->rowCount(); ++row) {
            auto* typeBox = qobject_cast<QComboBox*>(table->cellWidget(row, 0));
            auto* valueBox = qobject_cast<SpinBoxWithUnit*>(table->cellWidget(row, 1));
            auto* colorButton = qobject_cast<ColorButton*>(table->cellWidget(row, 2));
            ColorStep step;
            step.type = typeBox ? typeBox->currentIndex() : 0;
            step.value = valueBox ? valueBox->getValueSI() : 0.0;
            step.color = colorButton ? colorButton->color() : QColor(Qt::white);
            steps << step;
        }
        setup->colorSteps = steps;
        // The list was assigned directly, so listeners learn of the change only through this
        // signal.
        emit setup->signal_setupChanged();
    }
    accept();
}

void ColorScaleEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // indexAt() expects viewport coordinates, which leave out the headers. A click outside the
    // cells offers only adding at the end.
    const QPoint inViewport = table->viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex hit = table->indexAt(inViewport);
    const bool onCell = table->viewport()->rect().contains(inViewport) && hit.isValid();
    MyMenu menu(this);
    if (onCell) {
        menu.addAction(tr("Add step"), this, &ColorScaleEditor::slot_addNewScaleStep);
        menu.addAction(tr("Remove step"), this, &ColorScaleEditor::slot_removeScaleStep);
    } else {
        menu.addAction(tr("Add step"), this, &ColorScaleEditor::slot_addNewScaleStepAtEnd);
    }
    menu.exec(event->globalPos());
}
