/*
 * Drives the color scale editor against a ChannelSetup without a user at the screen. Each test
 * fills a setup and passes colorScaleEditorRun() a callback that plays the user: it works on the
 * cell widgets and the editor's slots, then ends with slot_accept() or reject(). The checks after
 * the run read the setup itself, so they cover what was written back and not just what the widgets
 * showed. Units::init() has to run first because the setups look up their unit by name.
 */
#include "TestMain.h"
#include "channels/ChannelSetup.h"
#include "channels/ColorScaleEditor.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <functional>

namespace {

// Runs the editor with `answer` in place of the modal loop; restores exec() after.
void colorScaleEditorRun(ChannelSetup& setup, const std::function<void(ColorScaleEditor&)>& answer)
{
    // The runner goes in before the editor is built because the editor's constructor is what calls
    // it; by the next statement the callback has already finished. Both captures are by reference,
    // which holds since the previous runner is back before this function returns.
    const ColorScaleEditor::Runner previous = ColorScaleEditor::setRunner([&](ColorScaleEditor& editor) {
        answer(editor);
        return editor.result();
    });
    ColorScaleEditor editor(nullptr, &setup);
    ColorScaleEditor::setRunner(previous);
}

// The three helpers fix the column layout: type in 0, value in 1, color in 2. qobject_cast gives
// null for a missing or different widget and callers use the pointer unchecked, so the row must
// exist.
QComboBox* typeBoxAt(ColorScaleEditor& editor, int row)
{
    return qobject_cast<QComboBox*>(editor.getTable()->cellWidget(row, 0));
}

SpinBoxWithUnit* valueBoxAt(ColorScaleEditor& editor, int row)
{
    return qobject_cast<SpinBoxWithUnit*>(editor.getTable()->cellWidget(row, 1));
}

ColorButton* colorButtonAt(ColorScaleEditor& editor, int row)
{
    return qobject_cast<ColorButton*>(editor.getTable()->cellWidget(row, 2));
}

} // namespace

class TstColorScaleEditor : public QObject
{
    Q_OBJECT

private:
    // Covers both kinds of step: type 0 holds an absolute value in SI, type 1 a fraction, so 0.5
    // is shown as "50 %". The unit has to be set before the steps, as setup.unit converts 1000 and
    // 3000 RPM.
    static void speedSetup(ChannelSetup& setup)
    {
        setup.key = QStringLiteral("engine_speed");
        setup.unitType = QuantityRotationalSpeed;
        setup.setUnitByName(QStringLiteral("RPM"));
        setup.decimals = 1;
        setup.colorSteps = {{0, setup.unit->toSI(1000), QColor(Qt::red)},
                            {1, 0.5, QColor(Qt::green)},
                            {0, setup.unit->toSI(3000), QColor(Qt::blue)}};
    }

private slots:
    void initTestCase() { Units::init(); }

    void okWritesRowsBack()
    {
        ChannelSetup setup;
        speedSetup(setup);
        const QList<ColorStep> before = setup.colorSteps;
        QSignalSpy changed(&setup, &ChannelSetup::signal_setupChanged);
        QStringList rows;
        colorScaleEditorRun(setup, [&](ColorScaleEditor& editor) {
            // A failed QCOMPARE in here returns from the lambda only. The test is still marked as
            // failed, but the code after the run goes on.
            QCOMPARE(editor.windowTitle(), QStringLiteral("Color Scale Editor"));
            QCOMPARE(editor.getTable()->rowCount(), 3);
            for (int r = 0; r < 3; ++r)
                rows << typeBoxAt(editor, r)->currentText() + " " + valueBoxAt(editor, r)->text() + " "
                        + colorButtonAt(editor, r)->color().name();
            editor.slot_accept();
        });
        QCOMPARE(rows,
                 QStringList({"absolute 1000.0 RPM #ff0000", "relative 50 % #00ff00", "absolute 3000.0 RPM #0000ff"}));
        // Accepting three rows gives one change signal, not one per row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(setup.colorSteps.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(setup.colorSteps[i].type, before[i].type);
            QCOMPARE(setup.colorSteps[i].value, before[i].value);
            QCOMPARE(setup.colorSteps[i].color, before[i].color);
        }
    }

    void typeSwitchResetsValue()
    {
        ChannelSetup setup;
        speedSetup(setup);
        colorScaleEditorRun(setup, [&](ColorScaleEditor& editor) {
            // Fetched once and used across both type switches, so the editor must reconfigure this
            // box instead of putting a new one in the cell.
            SpinBoxWithUnit* value = valueBoxAt(editor, 0);
            // The old 1000 RPM are dropped and not reread as a fraction, which would lie far
            // outside 0 .. 1.
            typeBoxAt(editor, 0)->setCurrentIndex(1);
            QCOMPARE(value->getValueSI(), 0.0);
            QCOMPARE(value->decimals(), 0);
            QCOMPARE(value->getQuantity(), QuantityFraction);
            value->slot_setValueSI(3.0);
            QCOMPARE(value->getValueSI(), 1.0); // limited to 0 .. 1
            typeBoxAt(editor, 0)->setCurrentIndex(0);
            QCOMPARE(value->getValueSI(), 0.0);
            QCOMPARE(value->unitName(), QStringLiteral("RPM"));
            QCOMPARE(value->decimals(), 1);
            // A negative value shows that the fraction's limits are gone again, and one decimal is
            // just enough to keep -250.5 unrounded.
            value->slot_setValueSI(setup.unit->toSI(-250.5));
            QCOMPARE(value->value(), -250.5);
            editor.slot_accept();
        });
        QCOMPARE(setup.colorSteps.first().type, 0);
        QCOMPARE(setup.unit->fromSI(setup.colorSteps.first().value), -250.5);
    }

    void addAndRemoveRows()
    {
        ChannelSetup setup;
        setup.colorSteps = {{1, 0.25, QColor(Qt::red)}};
        colorScaleEditorRun(setup, [&](ColorScaleEditor& editor) {
            QTableWidget* table = editor.getTable();
            table->setCurrentCell(-1, -1);
            editor.slot_addNewScaleStep(); // no current row: the top
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(colorButtonAt(editor, 0)->color(), QColor(Qt::white));
            QCOMPARE(colorButtonAt(editor, 1)->color(), QColor(Qt::red));
            // Row 0 is made current to show that adding at the end ignores the current row; the
            // new row then becomes current itself.
            table->setCurrentCell(0, 0);
            editor.slot_addNewScaleStepAtEnd();
            QCOMPARE(table->rowCount(), 3);
            QCOMPARE(table->currentRow(), 2);
            QCOMPARE(colorButtonAt(editor, 1)->color(), QColor(Qt::red));
            // Row 1 is the original red step, so the white row from the top and the one from the
            // end remain.
            table->setCurrentCell(1, 0);
            editor.slot_removeScaleStep();
            QCOMPARE(table->rowCount(), 2);
            table->setCurrentCell(-1, -1);
            editor.slot_removeScaleStep(); // nothing current: nothing removed
            QCOMPARE(table->rowCount(), 2);
            editor.slot_accept();
        });
        QCOMPARE(setup.colorSteps.size(), 2);
        QCOMPARE(setup.colorSteps[0].color, QColor(Qt::white));
        QCOMPARE(setup.colorSteps[0].type, 0);
        QCOMPARE(setup.colorSteps[0].value, 0.0);
    }

    void cancelKeepsSteps()
    {
        ChannelSetup setup;
        speedSetup(setup);
        const QList<ColorStep> before = setup.colorSteps;
        QSignalSpy changed(&setup, &ChannelSetup::signal_setupChanged);
        colorScaleEditorRun(setup, [&](ColorScaleEditor& editor) {
            editor.slot_addNewScaleStep();
            editor.getTable()->setCurrentCell(0, 0);
            editor.slot_removeScaleStep();
            editor.reject();
        });
        // Edits stay in the table until accept, so after reject() the setup equals the copy taken
        // before.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(setup.colorSteps, before);
    }
};

VARNIX_TEST_MAIN(TstColorScaleEditor)
#include "tst_colorscaleeditor.moc"
