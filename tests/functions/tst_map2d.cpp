/*
 * Drives a map editor through its table model, keyboard, context menus and crosshair, and checks
 * the result in the map underneath. MapFixture_t owns a small map and opens an editor that works
 * on it by pointer, so a test can change either side and look at the other. Menu positions are
 * computed on screen from the table's geometry, which is why the fixture shows the editor before
 * anything else happens. Units, colours and fonts are set up once, before the first editor is
 * built.
 */
#include "TestMain.h"

#include "functions/Map2D.h"
#include "functions/Map2DEditor.h"
#include "functions/Map2DTableCrosshair.h"
#include "functions/Map2DTableModel.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/DoubleSpinBoxDelegate.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const double kMapNaN = std::numeric_limits<double>::quiet_NaN();

// A map of the given bins and cells (row by row) with an editor shown over it.
struct MapFixture_t
{
    // Declared before the editor so that it is destroyed after it; the editor keeps working on
    // this very object.
    Map2D map;
    std::unique_ptr<Map2DEditor> editor;

    MapFixture_t(const QList<double>& xs, const QList<double>& ys, const QList<double>& values)
    {
        map.axes[Map2D::AxisX].bins = xs;
        map.axes[Map2D::AxisY].bins = ys;
        // Cells are stored at row * xs.size() + column: with two x bins, row 2, column 1 is
        // values[5]. Callers must pass xs.size() * ys.size() numbers.
        map.values = values;
        editor = std::make_unique<Map2DEditor>(nullptr, &map);
        editor->resize(600, 400);
        editor->show();
        // Cell positions, header positions and grabs need a window that is laid out and on screen.
        // A timeout only prints a warning, and the test carries on.
        if (!QTest::qWaitForWindowExposed(editor.get()))
            qWarning() << "map editor not exposed";
    }

    Map2DTableModel* model() const { return editor->tableModel(); }
    QTableView* table() const { return editor->tableView(); }
    QItemSelectionModel* selection() const { return table()->selectionModel(); }
    QModelIndex at(int row, int column) const { return model()->index(row, column); }

    // Replaces the selection with exactly these cells and makes the first one current, which
    // decides where insert commands act. NoUpdate keeps that last step from changing the
    // selection. An empty list clears the selection and leaves the current cell as it was.
    void selectCells(const QList<QPair<int, int>>& cells)
    {
        selection()->clearSelection();
        for (const auto& cell : cells)
            selection()->select(at(cell.first, cell.second), QItemSelectionModel::Select);
        if (!cells.isEmpty())
            selection()->setCurrentIndex(at(cells.first().first, cells.first().second), QItemSelectionModel::NoUpdate);
    }

    QPoint cellGlobal(int row, int column) const
    {
        const QRect r = table()->visualRect(at(row, column));
        return table()->viewport()->mapToGlobal(r.center());
    }
    // Aims 2 pixels below the section's top edge, so the point still hits the row when its lower
    // part is out of view. sectionViewportPosition already accounts for scrolling.
    QPoint rowHeaderGlobal(int row) const
    {
        QHeaderView* h = table()->verticalHeader();
        return h->viewport()->mapToGlobal(QPoint(h->width() / 2, h->sectionViewportPosition(row) + 2));
    }
    QPoint columnHeaderGlobal(int column) const
    {
        QHeaderView* h = table()->horizontalHeader();
        return h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(column) + 2, h->height() / 2));
    }
    // Three pixels up and left of the first visible cell area, where the two headers meet and
    // neither a cell nor a header section lies.
    QPoint cornerGlobal() const { return table()->viewport()->mapToGlobal(QPoint(-3, -3)); }

    // Entry texts, a submenu as its title followed by its entries in brackets, "|" for a separator.
    QStringList menuAt(const QPoint& globalPos) const
    {
        // The caller owns the menu that contextMenuAt builds. It is read without being shown, so
        // no event loop blocks here. Asking for the menu can already change the selection, as the
        // menus test checks.
        std::unique_ptr<MyMenu> menu(model()->contextMenuAt(globalPos));
        return menuTexts(menu.get());
    }
    // Static, so that a menu the editor opened by itself can be read too, as
    // contextMenuEventRunsEntry does.
    static QStringList menuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                texts << QStringLiteral("|");
            else if (action->menu())
                texts << action->text() + QStringLiteral(" [") + menuTexts(action->menu()).join(QStringLiteral(","))
                        + QStringLiteral("]");
            else
                texts << action->text();
        }
        return texts;
    }
    // Opens the menu at the position and runs the entry with that text (also inside a submenu).
    bool chooseAt(const QPoint& globalPos, const QString& text) const
    {
        std::unique_ptr<MyMenu> menu(model()->contextMenuAt(globalPos));
        QAction* found = findAction(menu.get(), text);
        // The entry is handed to the model directly instead of being clicked. It belongs to the
        // menu, so the menu has to stay alive until runMenuEntry returns.
        if (found)
            model()->runMenuEntry(found);
        return found != nullptr;
    }
    // Searches depth first and returns the first match, or null. The title of a submenu is never
    // matched itself, only the entries inside it, so "K" finds the unit within the unit submenu.
    static QAction* findAction(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                if (QAction* inner = findAction(action->menu(), text))
                    return inner;
            } else if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

// Delivers a single key press to the given object, whatever has the focus. That way a command can
// reach the editor window while a cell editor is open. Returns whether the press was accepted.
bool map2dSendKey(QObject* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(receiver, &press);
    return press.isAccepted();
}

} // namespace

class TestMap2D : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Units::init();
        AppColors::init(false);
        AppFonts::init();
    }

    void cellColours()
    {
        MapFixture_t f({0, 1}, {0, 1}, {10, 20, 30, 40});
        Map2DTableModel* m = f.model();
        // 35 is 1 + 2 + 32 in Qt::ItemFlag: selectable, editable and enabled.
        QCOMPARE(int(m->flags(f.at(0, 0))), 35);
        // The colour scale spans the map's own values: 10, the smallest, gets the dark blue end
        // and 40, the largest, the dark red one.
        QCOMPARE(m->data(f.at(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 100));
        QCOMPARE(m->data(f.at(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(100, 0, 0));
        // Dark cells get white text; the yellow-ish middle of the gradient black.
        QCOMPARE(m->data(f.at(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
        const QColor middle = m->data(f.at(1, 0), Qt::BackgroundRole).value<QColor>();
        QCOMPARE(m->data(f.at(1, 0), Qt::ForegroundRole).value<QBrush>().color(), AppColors::textColorFor(middle));

        // A NaN cell, and every cell of a flat map, get the window colour.
        QVERIFY(m->setData(f.at(0, 1), kMapNaN));
        QCOMPARE(m->data(f.at(0, 1), Qt::BackgroundRole).value<QBrush>().color(), AppColors::windowColor);
        QCOMPARE(m->data(f.at(0, 1), Qt::DisplayRole).toString(), QStringLiteral("??"));
        // An infinite cell shows "??" too and leaves the others coloured over the finite range.
        QVERIFY(m->setData(f.at(0, 1), std::numeric_limits<double>::infinity()));
        QCOMPARE(m->data(f.at(0, 1), Qt::DisplayRole).toString(), QStringLiteral("??"));
        QCOMPARE(m->data(f.at(0, 1), Qt::BackgroundRole).value<QBrush>().color(), AppColors::windowColor);
        QCOMPARE(m->maximumValue(), 40.0);
        QCOMPARE(m->data(f.at(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(100, 0, 0));
        // An edit goes to the whole selection, so it is emptied first and the loop writes the
        // cells one by one. With all four at 7, the range has no width left to spread colours
        // over.
        f.selectCells({});
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                m->setData(f.at(r, c), 7.0);
        QCOMPARE(m->minimumValue(), 7.0);
        QCOMPARE(m->maximumValue(), 7.0);
        QCOMPARE(m->data(f.at(1, 1), Qt::BackgroundRole).value<QBrush>().color(), AppColors::windowColor);
    }

    void texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // 300 K - 273.15 = 26.85 °C, shown as 26.9 with one decimal.
        QTest::newRow("kelvin as celsius") << 300.0 << "°C" << 1 << "26.9";
        QTest::newRow("kelvin") << 300.0 << "K" << 0 << "300";
        // A decimal count of -1 stands for exponent notation with one decimal, not for a rounding
        // position.
        QTest::newRow("exponent") << 300.0 << "K" << -1 << "3.0e+02";
        QTest::newRow("nan") << kMapNaN << "K" << 1 << "??";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "K" << 1 << "??";
    }
    void texts()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        MapFixture_t f({0}, {0}, {value});
        // Unit and decimals are changed on the map after the editor was built. No signal is sent
        // by the test, so data() has to read them afresh.
        f.map.axes[Map2D::AxisC].setUnit(Units::getUnit(QuantityTemperature, unit));
        f.map.axes[Map2D::AxisC].setDecimals(decimals);
        QCOMPARE(f.model()->data(f.at(0, 0), Qt::DisplayRole).toString(), text);
        // The edit text is rounded like the displayed one: a cell of 300 K offers 26.9 for
        // editing, not 26.85.
        QCOMPARE(f.model()->data(f.at(0, 0), Qt::EditRole).toString(), text);
    }

    void headers()
    {
        // Bins are stored in m/s, so 2000 / 3.6 = 555.6 is what the header shows as 2000.0 km/h.
        MapFixture_t f({1000.0 / 3.6, 2000.0 / 3.6}, {0.5}, {1, 2});
        Map2DAxis& x = f.map.axes[Map2D::AxisX];
        x.setUnit(Units::getUnit(QuantitySpeed, QStringLiteral("km/h")));
        x.setDecimals(1);
        Map2DTableModel* m = f.model();
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("2000.0"));
        // Section 2 lies past the two bins and gives a placeholder instead of reading beyond the
        // list.
        QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("?"));
        QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::UserRole).toInt(), 1);
        QVERIFY(!m->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // Entered in the axis unit, stored SI; text that is no number gives 0.
        QSignalSpy changed(m, &QAbstractItemModel::headerDataChanged);
        // 36 km/h / 3.6 = 10 m/s. The comparison has a tolerance because the conversion runs in
        // floating point.
        QVERIFY(m->setHeaderData(0, Qt::Horizontal, QStringLiteral("36")));
        QVERIFY(qAbs(x.bins[0] - 10.0) < 1e-9);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m->setHeaderData(0, Qt::Vertical, QStringLiteral("abc")));
        QCOMPARE(f.map.axes[Map2D::AxisY].bins[0], 0.0);
        // There is no bin 5, so the edit is refused, whereas the unreadable text above still
        // counted as a successful edit.
        QVERIFY(!m->setHeaderData(5, Qt::Horizontal, 1.0));
    }

    void entryFillsSelection()
    {
        MapFixture_t f({0, 1, 2}, {0, 1, 2}, QList<double>(9, 300.0));
        f.map.axes[Map2D::AxisC].setUnit(Units::getUnit(QuantityTemperature, QStringLiteral("°C")));
        f.selectCells({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
        // The entry is 5 °C, stored as 5 + 273.15 = 278.15 K. It is written to all four selected
        // cells, not just to the one named by the index; the five others keep 300.
        QVERIFY(f.model()->setData(f.at(1, 1), 5.0, Qt::EditRole));
        const QList<double> expected{278.15, 278.15, 300, 278.15, 278.15, 300, 300, 300, 300};
        for (int i = 0; i < 9; ++i)
            QVERIFY2(qAbs(f.map.values[i] - expected[i]) < 1e-9, qPrintable(QString::number(i)));
        // Only the edit role writes. In a map of three columns, index(0, 3) is an invalid index
        // and is refused as well.
        QVERIFY(!f.model()->setData(f.at(0, 0), 1.0, Qt::DisplayRole));
        QVERIFY(!f.model()->setData(f.model()->index(0, 3), 1.0, Qt::EditRole));
    }

    void invertedY()
    {
        MapFixture_t f({0}, {10, 20, 30}, {1, 2, 3});
        // Inverting changes the view and not the storage: with three bins, view row r shows stored
        // row 2 - r. View row 0 therefore has bin 30 and value 3, while the bins stay in rising
        // order.
        f.map.invertY = true;
        Map2DTableModel* m = f.model();
        QCOMPARE(m->headerData(0, Qt::Vertical).toString(), QStringLiteral("30"));
        QCOMPARE(m->data(f.at(0, 0)).toString(), QStringLiteral("3"));
        QSignalSpy changed(m, &QAbstractItemModel::headerDataChanged);
        QVERIFY(m->setHeaderData(0, Qt::Vertical, 35.0));
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({10, 20, 35}));
        QCOMPARE(changed.count(), 1);
        // The signal's second argument is the first changed section. It must be view row 0, since
        // a view knows nothing of stored row 2.
        QCOMPARE(changed.first().at(1).toInt(), 0);
        // Entries are found by their full text, so the run of spaces before the shortcut has to
        // match exactly. Deleting view row 0 removes the last stored row, the one with bin 35.
        QVERIFY(f.chooseAt(f.rowHeaderGlobal(0), QStringLiteral("← Delete row     -  Ctrl+Shift+DEL")));
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({10, 20}));
        QCOMPARE(f.map.values, QList<double>({1, 2}));
    }

    void insertRows()
    {
        MapFixture_t f({0, 1}, {0, 1, 2, 3}, {0, 1, 10, 11, 20, 21, 30, 31});
        // Row 2 is current, so its bin 2 and its cells 20, 21 are copied next to it. Two equal
        // bins in a row are a normal state after an insert.
        f.selectCells({{2, 1}});
        f.model()->insertRowAtCurrent();
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({0, 1, 2, 2, 3}));
        QCOMPARE(f.map.values, QList<double>({0, 1, 10, 11, 20, 21, 20, 21, 30, 31}));
        QCOMPARE(f.model()->rowCount(), 5);

        // A new map gets its first cell from an inserted row and column.
        MapFixture_t empty({}, {}, {});
        QCOMPARE(empty.model()->rowCount(), 0);
        // A row without columns adds only the Y bin. The first cell, with value 0, appears once
        // the column is there too.
        empty.model()->insertRowAtCurrent();
        QCOMPARE(empty.map.axes[Map2D::AxisY].bins, QList<double>({0}));
        empty.model()->insertColumnAtCurrent();
        QCOMPARE(empty.map.axes[Map2D::AxisX].bins, QList<double>({0}));
        QCOMPARE(empty.map.values, QList<double>({0}));
        QCOMPARE(empty.model()->columnCount(), 1);
        QCOMPARE(empty.model()->data(empty.at(0, 0)).toString(), QStringLiteral("0"));
    }

    void keys()
    {
        MapFixture_t f({0, 1, 2, 3}, {0, 1, 2}, QList<double>(12, 1.0));
        // Ctrl+Delete removes the touched columns, the last first.
        f.selectCells({{0, 1}, {2, 3}});
        QTest::keyClick(f.table(), Qt::Key_Delete, Qt::ControlModifier);
        // Removing column 3 and then column 1 leaves bins 0 and 2. The other way round, index 3
        // would lie past the end after the first removal.
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, QList<double>({0, 2}));
        QCOMPARE(f.map.values.size(), 6);
        f.selectCells({{0, 0}, {2, 1}});
        QTest::keyClick(f.table(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        // With Shift the same keys act on rows: the selection touches rows 0 and 2, so only the
        // middle bin remains.
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({1}));
        f.selectCells({{0, 0}});
        QTest::keyClick(f.table(), Qt::Key_I, Qt::ControlModifier);
        // Like the row insert, this copies the current column, so bin 0 appears twice.
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, QList<double>({0, 0, 2}));
        QTest::keyClick(f.table(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({1, 1}));

        // Plain I and Delete reaching the editor are swallowed and do nothing.
        const Map2D before = f.map;
        for (int key : {int(Qt::Key_I), int(Qt::Key_Delete)})
            QVERIFY(f.model()->eventFilter(f.editor.get(),
                                           std::make_unique<QKeyEvent>(QEvent::KeyPress, key, Qt::NoModifier).get()));
        QCOMPARE(f.map.values, before.values);
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, before.axes[Map2D::AxisX].bins);
        // A filter that returns false passes the key on, so the arrow keys keep moving through the
        // table.
        QVERIFY(!f.model()->eventFilter(
            f.editor.get(), std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier).get()));

        // Return edits the current cell; with a cell editor open no command acts.
        f.selectCells({{0, 0}});
        QTest::keyClick(f.table(), Qt::Key_Return);
        QVERIFY(f.model()->itemDelegate()->isEditorOpen());
        // Sent to the editor window itself, past the open cell editor that has the focus. Together
        // with the direct removeSelectedRows call, this covers the keyboard and the programmatic
        // way in; the bins must stay as they were.
        map2dSendKey(f.editor.get(), Qt::Key_Delete, Qt::ControlModifier);
        map2dSendKey(f.editor.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        f.model()->removeSelectedRows();
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, before.axes[Map2D::AxisX].bins);
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, before.axes[Map2D::AxisY].bins);
        // While a cell is being edited, indexWidget returns its editor widget. Escape closes it,
        // possibly only after further events, so the check below polls.
        QWidget* cellEditor = f.table()->indexWidget(f.at(0, 0));
        QVERIFY(cellEditor);
        QTest::keyClick(cellEditor, Qt::Key_Escape);
        QTRY_VERIFY(!f.model()->itemDelegate()->isEditorOpen());
        // The keypad's Enter is not handled.
        QVERIFY(!f.model()->eventFilter(
            f.editor.get(), std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier).get()));
    }

    void returnWhileEditingHeader()
    {
        MapFixture_t f({0, 1}, {0, 1}, {1, 2, 3, 4});
        f.map.axes[Map2D::AxisX].setDecimals(1);
        // Key clicks further down go to the focus widget, and there is none unless the window is
        // active.
        QApplication::setActiveWindow(f.editor.get());
        f.selectCells({{0, 0}});
        QHeaderView* header = f.table()->horizontalHeader();
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(header->sectionViewportPosition(1) + 3, header->height() / 2));
        // The double click opens the header's line editor, but focus may arrive later, so its
        // object name is polled. The fallback string covers the time without any focus widget.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     QStringLiteral("headerEditor"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return normally starts editing the current cell, which is why cell (0, 0) was selected
        // above. Here it may only finish the header entry, moving bin 1 to 0.5, and must not open
        // a cell editor as well.
        QVERIFY(!f.model()->itemDelegate()->isEditorOpen());
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, QList<double>({0, 0.5}));
    }

    void menus_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("entries");
        const QString units = QStringLiteral("K,°C,°F,°R");
        QTest::newRow("row header") << "row"
                                    << QStringList{"← Set decimal count",
                                                   "← Select unit [" + units + "]",
                                                   "← Insert row     -  Ctrl+Shift+I",
                                                   "← Delete row     -  Ctrl+Shift+DEL",
                                                   "▤ Interpolate horizontally",
                                                   "Interpolate bins",
                                                   "Invert Y axis",
                                                   "|"};
        QTest::newRow("column header") << "column"
                                       << QStringList{"↑ Set decimal count",
                                                      "↑ Select unit [" + units + "]",
                                                      "↑ Insert column  -  Ctrl+I",
                                                      "↑ Delete column  -  Ctrl+DEL",
                                                      "▥ Interpolate vertically",
                                                      "Interpolate bins",
                                                      "|"};
        QTest::newRow("cell") << "cell"
                              << QStringList{"→ Set decimal count",
                                             "→ Select unit [" + units + "]",
                                             "↑ Insert column  -  Ctrl+I",
                                             "↑ Delete column  -  Ctrl+DEL",
                                             "← Insert row     -  Ctrl+Shift+I",
                                             "← Delete row     -  Ctrl+Shift+DEL",
                                             "|"};
        QTest::newRow("corner") << "corner" << QStringList{};
    }
    void menus()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, entries);
        MapFixture_t f({0, 1, 2}, {0, 1, 2, 3, 4}, QList<double>(15, 1.0));
        // All three axes get a temperature unit, so one list of units fits the submenu at each
        // position.
        for (int i = 0; i < 3; ++i)
            f.map.axes[i].setUnit(Units::defaultUnit(QuantityTemperature));
        f.selectCells({{1, 1}});
        QPoint at;
        if (where == "row")
            at = f.rowHeaderGlobal(4);
        else if (where == "column")
            at = f.columnHeaderGlobal(2);
        else if (where == "cell")
            at = f.cellGlobal(1, 1);
        else
            at = f.cornerGlobal();
        QCOMPARE(f.menuAt(at), entries);
        // A menu on a header first selects its whole row or column in place of cell (1, 1); row 4
        // has three cells, one for each x bin. A menu on the selected cell leaves the selection
        // alone.
        if (where == "row") {
            QCOMPARE(f.selection()->selectedIndexes().size(), 3);
            QVERIFY(f.selection()->isRowSelected(4, QModelIndex()));
        } else if (where == "column") {
            QVERIFY(f.selection()->isColumnSelected(2, QModelIndex()));
        } else if (where == "cell") {
            QCOMPARE(f.selection()->selectedIndexes(), QModelIndexList{f.at(1, 1)});
        }
    }

    void menuOfEmptyMap()
    {
        MapFixture_t f({}, {}, {});
        // With no cells or header sections to aim at, any point inside the table's viewport will
        // do.
        const QStringList texts = f.menuAt(f.table()->viewport()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(texts.contains(QStringLiteral("↑ Insert column  -  Ctrl+I")));
        QVERIFY(texts.contains(QStringLiteral("← Insert row     -  Ctrl+Shift+I")));
        // An axis without a unit offers the unitless unit and converts as it.
        QVERIFY(f.chooseAt(f.table()->viewport()->mapToGlobal(QPoint(20, 20)),
                           QStringLiteral("← Insert row     -  Ctrl+Shift+I")));
        QVERIFY(f.chooseAt(f.table()->viewport()->mapToGlobal(QPoint(20, 20)),
                           QStringLiteral("↑ Insert column  -  Ctrl+I")));
        QCOMPARE(f.map.values, QList<double>({0}));
        QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("0"));
    }

    void interpolationFromMenu()
    {
        MapFixture_t f({0, 10, 20}, {0}, {0, 99, 20});
        QVERIFY(f.chooseAt(f.rowHeaderGlobal(0), QStringLiteral("▤ Interpolate horizontally")));
        // Only the end cells count, and the 99 is overwritten: at bin 10 the line from 0 to 20
        // gives 0 + 20 * (10 - 0) / (20 - 0) = 10.
        QCOMPARE(f.map.values, QList<double>({0, 10, 20}));

        // Copies of one column make the end bins equal: the cells stay as they are.
        MapFixture_t g({5}, {0}, {2});
        g.selectCells({{0, 0}});
        g.model()->insertColumnAtCurrent();
        g.model()->insertColumnAtCurrent();
        QCOMPARE(g.map.axes[Map2D::AxisX].bins, QList<double>({5, 5, 5}));
        g.selectCells({{0, 1}});
        // The middle cell is made different from its neighbours so that an interpolation would
        // show. The span between the end bins is 5 - 5 = 0, which leaves nothing to divide by.
        g.model()->setData(g.at(0, 1), 9.0);
        QVERIFY(g.chooseAt(g.rowHeaderGlobal(0), QStringLiteral("▤ Interpolate horizontally")));
        QCOMPARE(g.map.values, QList<double>({2, 9, 2}));
    }

    void binsAndInversionFromMenu()
    {
        MapFixture_t f({0, 1, 8}, {0, 5, 6}, QList<double>(9, 1.0));
        // The end bins stay and the inner ones are spread evenly: 0 and 8 give 4 in the middle,
        // and for the rows below, 0 and 6 give 3.
        QVERIFY(f.chooseAt(f.columnHeaderGlobal(0), QStringLiteral("Interpolate bins")));
        QCOMPARE(f.map.axes[Map2D::AxisX].bins, QList<double>({0, 4, 8}));
        QVERIFY(f.chooseAt(f.rowHeaderGlobal(0), QStringLiteral("Interpolate bins")));
        QCOMPARE(f.map.axes[Map2D::AxisY].bins, QList<double>({0, 3, 6}));
        QVERIFY(f.chooseAt(f.rowHeaderGlobal(0), QStringLiteral("Invert Y axis")));
        QVERIFY(f.map.invertY);
        QCOMPARE(f.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("6"));
    }

    void unitAndDecimalsFromMenu()
    {
        MapFixture_t f({0}, {0}, {300});
        f.editor->cAxis.slot_updateLabelName(QStringLiteral("Temp"));
        f.editor->cAxis.slot_setQuantity(QuantityTemperature);
        QCOMPARE(f.editor->cAxis.label->text(), QStringLiteral("Temp [°C]"));
        // The unit sits inside the submenu. Choosing it has to change the map's axis and the label
        // text together.
        QVERIFY(f.chooseAt(f.cellGlobal(0, 0), QStringLiteral("K")));
        QCOMPARE(f.map.axes[Map2D::AxisC].unit, Units::getUnit(QuantityTemperature, QStringLiteral("K")));
        QCOMPARE(f.editor->cAxis.label->text(), QStringLiteral("Temp [K]"));

        int minimum = 0;
        int maximum = 0;
        // The menu entry opens a modal dialog that blocks chooseAt, so the answer is queued
        // beforehand and runs in the dialog's own event loop. If no dialog appears, minimum and
        // maximum stay 0 and the comparisons below fail.
        QTimer::singleShot(0, [&]() {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            minimum = dialog->intMinimum();
            maximum = dialog->intMaximum();
            dialog->setIntValue(-1);
            dialog->accept();
        });
        QVERIFY(f.chooseAt(f.cellGlobal(0, 0), QStringLiteral("→ Set decimal count")));
        QCOMPARE(minimum, -1);
        QCOMPARE(maximum, 10);
        QCOMPARE(f.map.axes[Map2D::AxisC].decimals, -1);
        QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("3.0e+02"));
    }

    void contextMenuEventRunsEntry()
    {
        MapFixture_t f({0, 1}, {0, 1}, {1, 2, 3, 4});
        QStringList shown;
        // Sending the context menu event blocks while the popup is open, so the choice is queued
        // first. This covers the path a user takes, with the entry chosen by keyboard instead of
        // through runMenuEntry.
        QTimer::singleShot(0, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = MapFixture_t::menuTexts(menu);
            if (QAction* invert = MapFixture_t::findAction(menu, QStringLiteral("Invert Y axis"))) {
                menu->setActiveAction(invert);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Without the entry the popup still has to close, or sendEvent would not return
                // and the test would hang.
                menu->close();
            }
        });
        QHeaderView* header = f.table()->verticalHeader();
        // The event carries this point in both viewport and screen coordinates; the two must name
        // the same spot on row 1's header.
        const QPoint local(header->width() / 2, header->sectionViewportPosition(1) + 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, header->viewport()->mapToGlobal(local));
        QApplication::sendEvent(header->viewport(), &event);
        QVERIFY(shown.contains(QStringLiteral("Invert Y axis")));
        QVERIFY(f.map.invertY);
    }

    void crosshairPosition_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("column");
        QTest::addColumn<float>("fraction");
        // The position is a bin plus a signed part of the gap to its neighbour. 22.5 is (22.5 -
        // 20) / 10 = 0.25 past bin 2. Exactly halfway counts to the upper bin, so 15 is bin 2 with
        // -0.5.
        QTest::newRow("at a bin") << 10.0 << 1 << 0.0f;
        QTest::newRow("halfway") << 15.0 << 2 << -0.5f;
        QTest::newRow("a quarter up") << 22.5 << 2 << 0.25f;
        // Outside the bins the column is -1, and the sign of the infinite offset tells on which
        // side the value lies.
        QTest::newRow("below") << -1.0 << -1 << -std::numeric_limits<float>::infinity();
        QTest::newRow("above") << 31.0 << -1 << std::numeric_limits<float>::infinity();
    }
    void crosshairPosition()
    {
        QFETCH(double, x);
        QFETCH(int, column);
        QFETCH(float, fraction);
        MapFixture_t f({0, 10, 20, 30}, {0, 10}, QList<double>(8, 1.0));
        f.model()->setCrosshairPosition(x, 0.0);
        QCOMPARE(f.model()->crosshairColumnIndex(), column);
        QCOMPARE(f.model()->crosshairColumnOffset(), fraction);
        QCOMPARE(f.model()->crosshairStoredRow(), 0);
    }

    void crosshairLines()
    {
        MapFixture_t f({0, 10, 20}, {0, 10, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        Map2DTableCrosshair* cross = f.editor->tableCrosshair();
        // -1 means that no line is drawn, which is also the state before a position has been set.
        QCOMPARE(cross->lineX(), -1);
        f.editor->setCrosshairPosition(12.5, 5.0);
        QVERIFY(cross->isVisible());
        QTableView* t = f.table();
        // 12.5 is a quarter of the way from bin 10 to bin 20. A bin sits at the middle of its
        // column, so the line is at 0.25 + 0.5 = 0.75 of column 1's width. The header's width is
        // added because the crosshair also covers the header.
        const int expectedX
            = int(t->columnWidth(1) * (0.25 + 0.5) + t->columnViewportPosition(1) + t->verticalHeader()->width());
        QCOMPARE(cross->lineX(), expectedX);
        // Black, then white one pixel further, in the painted editor.
        const QImage image = f.editor->grab().toImage();
        // Probes 8 pixels below the horizontal line so that only the vertical one is hit,
        // converted to the coordinates of the grabbed editor.
        const QPoint probe = cross->mapTo(f.editor.get(), QPoint(expectedX, cross->lineY() + 8));
        QCOMPARE(QColor(image.pixel(probe)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(probe + QPoint(1, 0))), QColor(Qt::white));
        // Clicks go through the lines to the cells.
        QVERIFY(cross->testAttribute(Qt::WA_TransparentForMouseEvents));

        // With invertY the horizontal line moves up as operand B grows.
        f.map.invertY = true;
        f.editor->setCrosshairPosition(12.5, 10.0);
        const int low = cross->lineY();
        // 12 lies a fifth of the way towards bin 20, which is drawn above bin 10 when inverted.
        // Widget y grows downwards, so higher up means a smaller lineY.
        f.editor->setCrosshairPosition(12.5, 12.0);
        QVERIFY2(cross->lineY() < low, qPrintable(QStringLiteral("%1 !< %2").arg(cross->lineY()).arg(low)));
        // Outside the bins no line.
        f.editor->setCrosshairPosition(-5.0, 50.0);
        // x is below its first bin and y above its last one, so each line is dropped for its own
        // axis.
        QCOMPARE(cross->lineX(), -1);
        QCOMPARE(cross->lineY(), -1);
    }

    void crosshairScrolledAway()
    {
        // Forty columns, to be wider than the 600 pixel editor; otherwise the scroll bar would
        // have no range.
        QList<double> xs;
        for (int i = 0; i < 40; ++i)
            xs << i;
        MapFixture_t f(xs, {0}, QList<double>(40, 1.0));
        f.editor->setCrosshairPosition(0.0, 0.0);
        QVERIFY(f.editor->tableCrosshair()->lineX() > 0);
        // Scrolling alone has to update the crosshair, with no new position set. Column 0 leaves
        // the view and its line goes, while the only row stays visible and keeps its line.
        f.table()->horizontalScrollBar()->setValue(f.table()->horizontalScrollBar()->maximum());
        QCOMPARE(f.editor->tableCrosshair()->lineX(), -1);
        QVERIFY(f.editor->tableCrosshair()->lineY() > 0);
    }

    void labels()
    {
        MapFixture_t f({0}, {0}, {1});
        QCOMPARE(f.editor->xAxis.label->text(), QStringLiteral("X LABEL"));
        QCOMPARE(f.editor->yAxis.label->text(), QStringLiteral("Y LABEL"));
        QCOMPARE(f.editor->cAxis.label->text(), QStringLiteral("C LABEL"));
        // Without a unit the label keeps its text.
        f.editor->xAxis.slot_updateLabelName(QStringLiteral("Speed"));
        // The new name is remembered all the same: it shows up as soon as the quantity brings a
        // unit.
        QCOMPARE(f.editor->xAxis.label->text(), QStringLiteral("X LABEL"));
        f.editor->xAxis.slot_setQuantity(QuantitySpeed);
        QCOMPARE(f.editor->xAxis.label->text(), QStringLiteral("Speed [km/h]"));
        // The same quantity keeps a unit the user chose.
        f.map.axes[Map2D::AxisX].setUnit(Units::getUnit(QuantitySpeed, QStringLiteral("m/s")));
        // Setting the quantity again must not fall back to km/h. It does refresh the label, which
        // the direct change on the map had not done by itself.
        f.editor->xAxis.slot_setQuantity(QuantitySpeed);
        QCOMPARE(f.editor->xAxis.label->text(), QStringLiteral("Speed [m/s]"));
        f.map.axes[Map2D::AxisX].setDecimals(2);
        QCOMPARE(f.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("0.00"));
    }
};

VARNIX_TEST_MAIN(TestMap2D)
#include "tst_map2d.moc"
