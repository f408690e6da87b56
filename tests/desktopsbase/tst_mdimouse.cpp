/*
 * Drives a real desktop area with synthetic mouse and key events and checks geometry, selection,
 * cursor and saved state. Each test builds its own TestDesktop under a temporary home, adds
 * widgets at known places, waits until the host window is exposed where events or menus are
 * involved, and then acts through the helpers below. Many tests are table driven: a slot ending in
 * _data supplies rows of input and expected result to the slot of the same name. The save timer
 * serves as the sign that a change was noticed, and the undo list fills once that timer has run.
 * The expected numbers rest on a 10 px grid with rounding to the nearest line.
 */
#include "TestMain.h"

// The desktop area and its widgets under the mouse: grid, drags, resizes, edge
// cursors, clicks and rubber-band selection, group moves, distributing, the
// desktop menu with undo, the locks, the overlay and the background picture.

#include "TestMdi.h"
#include "TestUtil.h"

#include "desktops/base/MdiWidgetSelectionIndicator.h"
#include "lib/MessageCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

namespace {

// Runs `open`, which shows a menu modally; meanwhile takes the texts of the
// popup's entries and triggers the entry `choose` (or closes the menu).
QStringList runMdiMenu(const std::function<void()>& open, const QString& choose = QString())
{
    // The callback below captures these locals by reference. That holds because `open` returns
    // only after the menu has closed, and the timer dies with this function.
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The timer goes on ticking while the menu is up, so `seen` makes sure the popup is read
        // and answered once. Ticks before the popup appears do nothing.
        if (!menu || seen)
            return;
        seen = true;
        QAction* chosen = nullptr;
        // If two entries carry the text `choose`, the last one wins. An entry that is not found
        // leaves `chosen` null, and the menu is then closed as if no choice had been asked for.
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (chosen) {
            // Activating the entry and pressing Return goes the way of a user's choice, which also
            // ends the modal menu, so `open` can return.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    // The timer has to run before `open` is called: the menu blocks there, and only its nested
    // event loop gives the callback a chance to run. If `open` shows no menu, the returned list is
    // empty.
    poll.start();
    open();
    return texts;
}

// Press, move by `offset` in two steps and release, all sent to one widget. The
// pointer travels on the screen, so each step is mapped again into the widget,
// which may have moved meanwhile.
void dragOnWidget(QWidget* widget, QPoint at, QPoint offset, Qt::KeyboardModifiers modifiers = {})
{
    // Taken before the press, while the widget is still in its old place. The later steps count
    // from this screen point: once the widget has moved 10 px right, the same screen point lies 10
    // px further left inside it.
    const QPoint start = widget->mapToGlobal(at);
    // The pointer hovers over the spot first, because the edges for a resize are the ones found
    // under the hovering mouse before the button goes down.
    QTest::mouseMove(widget, at);
    QTest::mousePress(widget, Qt::LeftButton, modifiers, at);
    // mouseEvent is used here because QTest::mouseMove takes no modifiers. The halfway step
    // matters for the result: a resize may accept this position and then refuse the final one.
    QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, modifiers, widget->mapFromGlobal(start + offset / 2));
    QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, modifiers, widget->mapFromGlobal(start + offset));
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, widget->mapFromGlobal(start + offset));
}

// The flags come in the order of getWidgets(), which in these tests is the order of adding, so
// {true, false} means the first widget added is selected and the second is not.
QList<bool> selectionOf(const AbstractMdi* mdi)
{
    QList<bool> flags;
    for (const AbstractMdiWidget* widget : mdi->getWidgets())
        flags.append(widget->isSelected());
    return flags;
}

} // namespace

// QTest runs init() and cleanup() around every data row, not just around every function. The
// desktops are locals of the test functions, so they are gone before cleanup() removes the home
// they were given.
class TestMdiMouse : public QObject
{
    Q_OBJECT

private slots:
    void init() { home = std::make_unique<TestUtil::TemporaryHome>(); }
    void cleanup() { home.reset(); }

    void dragFollowsTheGrid_data();
    void dragFollowsTheGrid();
    void resizeMovesTheHoveredEdges_data();
    void resizeMovesTheHoveredEdges();
    void edgeCursors_data();
    void edgeCursors();
    void clicksSelect();
    void rubberBandSelects_data();
    void rubberBandSelects();
    void selectedWidgetsMoveTogether();
    void distributeSpreadsTheSelection();
    void desktopMenuAndUndo();
    void undoTakesBackOnlyItsOwnChange_data();
    void undoTakesBackOnlyItsOwnChange();
    void menuCreatesWidgetAtTheGridPoint();
    void editingLockKeepsWidgets();
    void overlayShowsTheSelection();
    void backgroundIsOpaqueOverWhite();

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// `start` and `expected` are positions in the viewport, `offset` is the way of the pointer.
// `saves` tells whether the save timer must run afterwards, which is the case in just those rows
// where the widget ends somewhere else than it started.
void TestMdiMouse::dragFollowsTheGrid_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("saves");

    // 100 + 14 = 114 goes down to 110, while 115 in the next row lies halfway and goes up to 120.
    QTest::newRow("14 px right") << QPoint(100, 100) << QPoint(14, 0) << 0 << QPoint(110, 100) << true;
    QTest::newRow("15 px right") << QPoint(100, 100) << QPoint(15, 0) << 0 << QPoint(120, 100) << true;
    // 20 - 60 = -40 would leave the content area, so the position stops at 0. The top edge does
    // the same, and there the 3 px sideways round away: 103 becomes 100.
    QTest::newRow("past the left edge") << QPoint(20, 100) << QPoint(-60, 0) << 0 << QPoint(0, 100) << true;
    QTest::newRow("past the top edge") << QPoint(100, 20) << QPoint(3, -50) << 0 << QPoint(100, 0) << true;
    // 104 rounds back to 100 on both axes, so nothing has changed. The length of the way does not
    // decide this: the next row travels only 1 px, yet 104 and 98 both go to 100, which differs
    // from the start.
    QTest::newRow("4 px is a click") << QPoint(100, 100) << QPoint(4, 4) << 0 << QPoint(100, 100) << false;
    QTest::newRow("off the grid snaps") << QPoint(103, 97) << QPoint(1, 1) << 0 << QPoint(100, 100) << true;
    // Content 300: the grid lies in content coordinates, 305 of them here.
    QTest::newRow("scrolled") << QPoint(-5, 100) << QPoint(14, 0) << 305 << QPoint(5, 100) << true;
    // The limit is the content's edge, not the viewport's: content position 0 shows at 0 - 305 =
    // -305.
    QTest::newRow("scrolled, past the content edge")
        << QPoint(-5, 100) << QPoint(-400, 0) << 305 << QPoint(-305, 100) << true;
}

void TestMdiMouse::dragFollowsTheGrid()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, offset);
    QFETCH(int, scroll);
    TestDesktop desk(home->path(), 1, QSize(600, 500));
    // This far-off widget only stretches the content well beyond the 600 px window, so that there
    // is something to scroll.
    desk.add(QRect(1500, 0, 100, 100));
    TestMdiWidget* widget = desk.add(QRect(0, 0, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    // The scroll range may be updated only after the layout has settled. setValue() cuts a value
    // to the current maximum, so setting it too early would scroll less than the row asks for.
    QTRY_VERIFY(desk.mdi->horizontalScrollBar()->maximum() >= scroll);
    desk.mdi->horizontalScrollBar()->setValue(scroll);
    // Placed after scrolling, because `start` is meant as a position in the scrolled viewport.
    widget->getSubWindow()->move(start);

    dragOnWidget(widget, QPoint(50, 50), offset);
    QTEST(widget->getSubWindow()->pos(), "expected");
    QTEST(desk.mdi->getSaveTimer()->isActive(), "saves");
    QVERIFY(!widget->isDragging());
}

// The second point of each expected rectangle holds right() and bottom(), which Qt counts
// inclusively. The widget's right edge is thus 100 + 200 - 1 = 299 and its bottom edge 249, and
// those coordinates are what the grid rounds. This is why the bottom reads 250 even in rows that
// pull only the right edge.
void TestMdiMouse::resizeMovesTheHoveredEdges_data()
{
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("expected");

    // The widget: (100, 100), 200 x 150, minimum 60 x 40.
    QTest::newRow("right") << QPoint(197, 75) << QPoint(24, 0) << QRect(QPoint(100, 100), QPoint(320, 250));
    QTest::newRow("left") << QPoint(3, 75) << QPoint(-14, 0) << QRect(QPoint(90, 100), QPoint(300, 250));
    // Left is 100 + 20 = 120, and top is 100 + 24 = 124, which goes to 120. The opposite corner
    // stays put apart from the rounding to 300 and 250.
    QTest::newRow("top-left") << QPoint(3, 3) << QPoint(20, 24) << QRect(QPoint(120, 120), QPoint(300, 250));
    // Halfway the width is still allowed (111); below 60 it stays, the height follows.
    QTest::newRow("below the minimum width")
        << QPoint(197, 147) << QPoint(-180, 30) << QRect(QPoint(100, 100), QPoint(210, 280));
    // Halfway the top is at 170, leaving a height of 81. The full 140 px would put it at 240 and
    // leave 11, below 40, so the top stays at 170.
    QTest::newRow("below the minimum height")
        << QPoint(100, 3) << QPoint(0, 140) << QRect(QPoint(100, 170), QPoint(300, 250));
}

void TestMdiMouse::resizeMovesTheHoveredEdges()
{
    QFETCH(QPoint, grip);
    QFETCH(QPoint, offset);
    TestDesktop desk(home->path());
    TestMdiWidget* widget = desk.add(QRect(100, 100, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    dragOnWidget(widget, grip, offset);
    QTEST(widget->getSubWindow()->geometry(), "expected");
    QVERIFY(!widget->isResizing());
}

// The grip zone reaches 6 px inwards on a 200 x 150 widget. A shape of -1 stands for no edge
// cursor. Where two zones overlap, the diagonal cursor of that corner wins over the straight ones.
void TestMdiMouse::edgeCursors_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape");
    QTest::newRow("6 px from the left") << QPoint(6, 75) << int(Qt::SizeHorCursor);
    QTest::newRow("7 px from the left") << QPoint(7, 75) << -1;
    QTest::newRow("right") << QPoint(195, 75) << int(Qt::SizeHorCursor);
    QTest::newRow("left and top") << QPoint(6, 6) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right") << QPoint(196, 146) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-left") << QPoint(2, 146) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom") << QPoint(100, 149) << int(Qt::SizeVerCursor);
}

void TestMdiMouse::edgeCursors()
{
    QFETCH(QPoint, at);
    QFETCH(int, shape);
    TestDesktop desk(home->path());
    TestMdiWidget* widget = desk.add(QRect(100, 100, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    // The mouse starts in the middle, away from all edges, so that the second move is a real
    // change of place within the widget.
    QTest::mouseMove(widget, QPoint(100, 75));
    QTest::mouseMove(widget, at);
    if (shape < 0) {
        // An arrow shape would not prove enough here: the widget must have no cursor of its own,
        // and no edge may be left marked as hovered, or the next press would resize.
        QVERIFY(!widget->testAttribute(Qt::WA_SetCursor));
        QVERIFY(!widget->getHoverEdges());
    } else {
        QCOMPARE(int(widget->cursor().shape()), shape);
    }
}

void TestMdiMouse::clicksSelect()
{
    TestDesktop desk(home->path());
    TestMdiWidget* a = desk.add(QRect(0, 0, 200, 150));
    TestMdiWidget* b = desk.add(QRect(300, 0, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    // Ten pixels in from both sides is clear of the 6 px grip zone, so these presses count as
    // clicks on the widget itself.
    const QPoint inside(10, 10);

    QTest::mouseClick(a, Qt::LeftButton, {}, inside);
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, false}));
    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({false, true}));
    QTest::mouseClick(a, Qt::LeftButton, Qt::ShiftModifier, inside);
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, true}));
    // Control toggles only the clicked widget: b was selected by the second click and now drops
    // out, while a stays.
    QTest::mouseClick(b, Qt::LeftButton, Qt::ControlModifier, inside);
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, false}));

    // Inside a table the click is the table's.
    QTest::mouseClick(b->table->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, false}));

    // A plain click on a selected widget clears the whole selection.
    b->setSelected(true);
    QTest::mouseClick(a, Qt::LeftButton, {}, inside);
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({false, false}));

    // A plain click on the free area clears too.
    a->setSelected(true);
    QTest::mouseClick(desk.mdi->viewport(), Qt::LeftButton, {}, QPoint(700, 500));
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({false, false}));
    QVERIFY(!desk.mdi->getRubberBand()->isVisible());

    // Escape never closes a widget.
    QTest::keyClick(a, Qt::Key_Escape);
    QVERIFY(a->isVisible());
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
}

// Dragging rightwards selects widgets lying wholly inside the band; dragging leftwards also takes
// those it merely touches. Without a modifier the old selection is replaced, so a loses its mark
// wherever the band does not catch it.
void TestMdiMouse::rubberBandSelects_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<bool>>("expected");

    // Widgets: a (100, 100) 200 x 150, b (400, 100) 200 x 150; a starts selected.
    const Qt::KeyboardModifiers none;
    // From 20 to 24 inclusive is 5 px. The band does show, but releasing it counts as a plain
    // click on the free area and clears a.
    QTest::newRow("5 x 5 selects nothing") << QPoint(20, 20) << QPoint(24, 24) << none << QList<bool>({false, false});
    QTest::newRow("rightwards, half over a")
        << QPoint(50, 50) << QPoint(200, 300) << none << QList<bool>({false, false});
    QTest::newRow("leftwards, half over a") << QPoint(200, 300) << QPoint(50, 50) << none << QList<bool>({true, false});
    QTest::newRow("rightwards, over b") << QPoint(380, 50) << QPoint(650, 300) << none << QList<bool>({false, true});
    QTest::newRow("shift adds") << QPoint(380, 50) << QPoint(650, 300) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << QList<bool>({true, true});
    // The band encloses both widgets, so each one flips: a goes from selected to not selected, b
    // the other way.
    QTest::newRow("control toggles") << QPoint(50, 50) << QPoint(650, 300) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                     << QList<bool>({false, true});
}

void TestMdiMouse::rubberBandSelects()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TestDesktop desk(home->path());
    TestMdiWidget* a = desk.add(QRect(100, 100, 200, 150));
    desk.add(QRect(400, 100, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    a->setSelected(true);

    QWidget* viewport = desk.mdi->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, modifiers, to);
    QVERIFY(desk.mdi->getRubberBand()->isVisible());
    const QColor bandColor = desk.mdi->getRubberBand()->palette().color(QPalette::Highlight);
    // The band's colour tells the user which rule applies: blue for enclosing, green for touching.
    QCOMPARE(bandColor, to.x() >= from.x() ? QColor(Qt::blue) : QColor(Qt::green));
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
    QVERIFY(!desk.mdi->getRubberBand()->isVisible());
    QTEST(selectionOf(desk.mdi), "expected");
}

void TestMdiMouse::selectedWidgetsMoveTogether()
{
    TestDesktop desk(home->path());
    TestMdiWidget* a = desk.add(QRect(0, 0, 200, 150));
    TestMdiWidget* b = desk.add(QRect(300, 200, 200, 150));
    TestMdiWidget* c = desk.add(QRect(0, 400, 100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    a->setSelected(true);
    b->setSelected(true);

    // Only b gets the mouse events, and a must follow by the same way: 0 + 31 goes to 30 and 0 +
    // 19 to 20, just as 331 goes to 330 and 219 to 220 for b.
    dragOnWidget(b, QPoint(50, 50), QPoint(31, 19));
    QCOMPARE(a->getSubWindow()->pos(), QPoint(30, 20));
    QCOMPARE(b->getSubWindow()->pos(), QPoint(330, 220));
    QCOMPARE(c->getSubWindow()->pos(), QPoint(0, 400));
    // A drag is no click: the selection stays.
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, true, false}));

    // Resizing one resizes the selection on the same edges.
    dragOnWidget(a, QPoint(197, 75), QPoint(20, 0));
    // a now spans 30 to 229, and 229 + 20 = 249 goes to 250. For b it is 529 + 20 = 549, which
    // goes to 550.
    QCOMPARE(a->getSubWindow()->geometry().right(), 250);
    QCOMPARE(b->getSubWindow()->geometry().right(), 550);
    QCOMPARE(c->getSubWindow()->geometry().width(), 100);

    // Releasing without a move clears the selection.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({false, false, false}));
}

void TestMdiMouse::distributeSpreadsTheSelection()
{
    TestDesktop desk(home->path(), 1, QSize(900, 800));
    TestMdiWidget* a = desk.add(QRect(0, 0, 300, 100));
    TestMdiWidget* b = desk.add(QRect(100, 200, 100, 100));
    TestMdiWidget* c = desk.add(QRect(0, 400, 200, 100));
    c->getSubWindow()->resize(200, 200); // bottom edge 599
    for (TestMdiWidget* w : {a, b, c})
        w->setSelected(true);
    // The bounds join a's right edge, 299, with c's bottom edge, 599.
    QCOMPARE(desk.mdi->selectionBounds(), QRect(QPoint(0, 0), QPoint(299, 599)));

    desk.mdi->slot_distributeVertically();
    // Step 200, span 200; the right edge 299 goes to the grid.
    QCOMPARE(a->getSubWindow()->geometry(), QRect(QPoint(0, 0), QPoint(300, 200)));
    QCOMPARE(b->getSubWindow()->geometry(), QRect(QPoint(0, 200), QPoint(300, 400)));
    QCOMPARE(c->getSubWindow()->geometry(), QRect(QPoint(0, 400), QPoint(300, 600)));
    QVERIFY(desk.mdi->getSaveTimer()->isActive());

    // Equal tops: only the later widget moves, and it counts once.
    TestDesktop two(home->path(), 1, QSize(900, 800));
    TestMdiWidget* p = two.add(QRect(0, 0, 100, 100));
    TestMdiWidget* q = two.add(QRect(200, 0, 100, 300));
    p->setSelected(true);
    q->setSelected(true);
    two.mdi->slot_distributeVertically();
    // p keeps its size unrounded, right edge 99 included, which shows that it was not touched at
    // all. q takes the whole bounds, 0 to 299 both ways, rounded to 300.
    QCOMPARE(p->getSubWindow()->geometry(), QRect(0, 0, 100, 100));
    QCOMPARE(q->getSubWindow()->geometry(), QRect(QPoint(0, 0), QPoint(300, 300)));

    two.mdi->slot_distributeHorizontally();
    QCOMPARE(p->getSubWindow()->geometry(), QRect(0, 0, 100, 100));
    QCOMPARE(q->getSubWindow()->geometry(), QRect(QPoint(0, 0), QPoint(300, 300)));

    // Nothing selected: nothing moves.
    p->setSelected(false);
    q->setSelected(false);
    q->getSubWindow()->move(100, 100);
    two.mdi->slot_distributeHorizontally();
    QCOMPARE(q->getSubWindow()->pos(), QPoint(100, 100));
}

void TestMdiMouse::desktopMenuAndUndo()
{
    TestDesktop desk(home->path());
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    desk.mdi->setDesktopName(QStringLiteral("menu"));
    // A copied widget on the clipboard would add a paste entry, and the exact list of entries
    // below would no longer match.
    QApplication::clipboard()->clear();
    const auto openMenu = [&]() { desk.mdi->slot_contextMenu(QPoint(600, 400)); };

    QCOMPARE(runMdiMenu(openMenu), QStringList({QStringLiteral("New test widget"), QStringLiteral("New no class")}));

    // First change: one entry, no undo yet.
    TestMdiWidget* first = desk.add(QRect(0, 0, 200, 150), QStringLiteral("one"));
    // The timer is started by hand, as add() stands in for a user's action here. The state enters
    // the undo list when the save has run, hence the waiting.
    desk.mdi->getSaveTimer()->start();
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 1);
    QVERIFY(!runMdiMenu(openMenu).contains(QStringLiteral("Undo")));

    // Second change: undo brings back the state after the first.
    first->getSubWindow()->move(300, 200);
    desk.add(QRect(0, 300, 100, 100), QStringLiteral("two"));
    desk.mdi->getSaveTimer()->start();
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 2);
    const QStringList entries = runMdiMenu(openMenu, QStringLiteral("Undo"));
    QCOMPARE(entries.first(), QStringLiteral("Undo"));
    QCOMPARE(desk.mdi->getWidgets().size(), 1);
    // Fetched from the desktop again, since `first` must not be used after an undo: the widgets
    // may have been rebuilt from the stored state. The cast holds because the widgets of this
    // desktop are TestMdiWidget objects.
    const auto* restored = static_cast<TestMdiWidget*>(desk.mdi->getWidgets().first());
    QCOMPARE(restored->label, QStringLiteral("one"));
    QCOMPARE(restored->getSubWindow()->pos(), QPoint(0, 0));
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 1);

    // A copied widget can be pasted from the menu.
    restored->getMdi()->getWidgets().first()->slot_copyWidgetToClipboard();
    runMdiMenu(openMenu, QStringLiteral("Paste widgets"));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
    QCOMPARE(desk.mdi->getWidgets().last()->getSubWindow()->pos(), QPoint(600, 400));

    // The editing lock leaves a single entry.
    desk.mdi->setLockedEditing(true);
    QCOMPARE(runMdiMenu(openMenu), QStringList({QStringLiteral("Desktop locked")}));
}

void TestMdiMouse::undoTakesBackOnlyItsOwnChange_data()
{
    // Before the paste, the first widget's label changes the way a table's
    // channel choice does (no save asked), or with its save still waiting.
    QTest::addColumn<bool>("asksForSave");
    QTest::newRow("setup change that asks for no save") << false;
    QTest::newRow("change still waiting for the save timer") << true;
}

void TestMdiMouse::undoTakesBackOnlyItsOwnChange()
{
    QFETCH(bool, asksForSave);
    TestDesktop desk(home->path());
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    desk.mdi->setDesktopName(QStringLiteral("steps"));
    const auto openMenu = [&]() { desk.mdi->slot_contextMenu(QPoint(600, 400)); };
    TestMdiWidget* first = desk.add(QRect(0, 0, 200, 150), QStringLiteral("one"));
    desk.mdi->getSaveTimer()->start();
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 1);
    // Copied right away, so that the menu can offer the paste later on.
    desk.add(QRect(0, 300, 100, 100), QStringLiteral("two"))->slot_copyWidgetToClipboard();
    desk.mdi->getSaveTimer()->start();
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 2);

    first->label = QStringLiteral("chosen");
    if (asksForSave)
        emit first->signal_requestSetupSave();
    runMdiMenu(openMenu, QStringLiteral("Paste widgets"));
    QCOMPARE(desk.mdi->getWidgets().size(), 3);
    // The paste is stored only when the timer has run. An undo before that would not test the step
    // between two finished states.
    QTRY_VERIFY(!desk.mdi->getSaveTimer()->isActive());

    runMdiMenu(openMenu, QStringLiteral("Undo"));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
    const auto* restored = static_cast<TestMdiWidget*>(desk.mdi->getWidgets().first());
    // The paste alone is taken back. The new label survives because the state before the paste
    // became an undo step of its own, whether or not a save had been asked for.
    QCOMPARE(restored->label, QStringLiteral("chosen"));
    // One step further back the change before the paste goes.
    QTRY_VERIFY(!desk.mdi->getSaveTimer()->isActive());
    runMdiMenu(openMenu, QStringLiteral("Undo"));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
    QCOMPARE(static_cast<TestMdiWidget*>(desk.mdi->getWidgets().first())->label, QStringLiteral("one"));
}

void TestMdiMouse::menuCreatesWidgetAtTheGridPoint()
{
    TestDesktop desk(home->path());
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    // 63 goes to 60 and 38 to 40, the same rounding as for a drag.
    runMdiMenu([&]() { desk.mdi->slot_contextMenu(QPoint(63, 38)); }, QStringLiteral("New test widget"));
    QCOMPARE(desk.mdi->getWidgets().size(), 1);
    const QMdiSubWindow* window = desk.mdi->getWidgets().first()->getSubWindow();
    QCOMPARE(window->pos(), QPoint(60, 40));
    QCOMPARE(window->size(), QSize(200, 150));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(desk.mdi->getSaveTimer()->isActive());

    // An entry can stand in the menu without a widget behind it. Choosing it must leave the
    // desktop as it was, so the count stays at 1.
    runMdiMenu([&]() { desk.mdi->slot_contextMenu(QPoint(400, 38)); }, QStringLiteral("New no class"));
    QCOMPARE(desk.mdi->getWidgets().size(), 1);
}

void TestMdiMouse::editingLockKeepsWidgets()
{
    MessageCapture messages;
    TestDesktop desk(home->path());
    TestMdiWidget* a = desk.add(QRect(100, 100, 200, 150));
    TestMdiWidget* b = desk.add(QRect(400, 100, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    desk.mdi->setDesktopName(QStringLiteral("locked"));
    desk.mdi->setLockedEditing(true);

    a->slot_closeMdiWidget();
    QCOMPARE(messages.lastText(), QStringLiteral("Desktop locked"));
    a->setSelected(true);
    // Without clearing, the text left by the first refusal would let the second check pass even if
    // no message came.
    messages.clear();
    desk.mdi->slot_closeSelectedWidgets();
    QCOMPARE(messages.lastText(), QStringLiteral("Desktop locked"));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);

    // No drag, no resize; selecting still works.
    dragOnWidget(b, QPoint(50, 50), QPoint(40, 40));
    dragOnWidget(b, QPoint(197, 75), QPoint(40, 0));
    QCOMPARE(b->getSubWindow()->geometry(), QRect(400, 100, 200, 150));
    // Each of the two was a click on b: selected, then cleared.
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({false, false}));
    QTest::mouseClick(a, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
    QTest::mouseClick(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
    QCOMPARE(selectionOf(desk.mdi), QList<bool>({true, true}));
    QCOMPARE(runMdiMenu([&]() { a->showSelectionContextMenu(a->mapToGlobal(QPoint(5, 5))); }),
             QStringList({QStringLiteral("Copy widgets")}));

    // Unlocked, closing drops the widget and schedules the save.
    desk.mdi->setLockedEditing(false);
    // The same menu offers four entries once the lock is off.
    QCOMPARE(runMdiMenu([&]() { a->showSelectionContextMenu(a->mapToGlobal(QPoint(5, 5))); }).size(), 4);
    // Both widgets are still selected, yet this closes a alone. The pointer a must not be used
    // from here on.
    a->slot_closeMdiWidget();
    QCOMPARE(desk.mdi->getWidgets(), QList<AbstractMdiWidget*>({b}));
    QVERIFY(desk.mdi->getSaveTimer()->isActive());
    b->setSelected(true);
    runMdiMenu([&]() { b->showSelectionContextMenu(b->mapToGlobal(QPoint(5, 5))); }, QStringLiteral("Close widgets"));
    QVERIFY(desk.mdi->getWidgets().isEmpty());
}

void TestMdiMouse::overlayShowsTheSelection()
{
    TestDesktop desk(home->path());
    TestMdiWidget* widget = desk.add(QRect(100, 100, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
    // The indicator need not exist as soon as the window is exposed, so the test waits for it
    // before using the pointer.
    QTRY_VERIFY(widget->getSelectionIndicator());
    // The overlay lies on top of the widget, so it has to let the mouse through, or clicks, drags
    // and edge cursors would stop working beneath it.
    QVERIFY(widget->getSelectionIndicator()->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QColor plain = widget->grab().toImage().pixelColor(5, 5);
    widget->setSelected(true);
    widget->updateSelectionIndicator();
    const QColor marked = widget->grab().toImage().pixelColor(5, 5);
    // One fifth of the violet (180, 0, 255) over four fifths of what lies below: a white pixel
    // would become (240, 204, 255). The checks allow 2 steps per channel for rounding.
    const auto blend = [](int base, int violet) { return base * 0.8 + violet * 0.2; };
    QVERIFY(qAbs(marked.red() - blend(plain.red(), 180)) <= 2);
    QVERIFY(qAbs(marked.green() - blend(plain.green(), 0)) <= 2);
    QVERIFY(qAbs(marked.blue() - blend(plain.blue(), 255)) <= 2);

    widget->setSelected(false);
    widget->updateSelectionIndicator();
    QCOMPARE(widget->grab().toImage().pixelColor(5, 5), plain);
}

void TestMdiMouse::backgroundIsOpaqueOverWhite()
{
    // The three pixels are fully clear, half clear and opaque. ARGB32 stores colours unmultiplied
    // and PNG is lossless, so they reach the desktop exactly as set here.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(1, 0, QColor(255, 0, 0, 128));
    image.setPixelColor(2, 0, QColor(10, 20, 30, 255));
    const QString path = home->path() + QStringLiteral("/picture.png");
    QVERIFY(image.save(path));

    TestDesktop desk(home->path());
    desk.mdi->setDesktopName(QStringLiteral("picture"));
    desk.mdi->setBackground(path);
    const QImage shown = desk.mdi->getBackground().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 255, 255));
    // With alpha 128, white shows through at 127/255. Red stays 255 from both parts, while green
    // and blue get 255 * 127 / 255 = 127.
    QCOMPARE(shown.pixelColor(1, 0), QColor(255, 127, 127));
    QCOMPARE(shown.pixelColor(2, 0), QColor(10, 20, 30));
    QVERIFY(desk.mdi->getSaveTimer()->isActive());
    QVERIFY(desk.mdi->toXml().contains(QStringLiteral("pixmapSrc")));

    // A picture that does not load is not named in the file.
    desk.mdi->setBackground(home->path() + QStringLiteral("/none.png"));
    QVERIFY(desk.mdi->getBackground().isNull());
    QVERIFY(!desk.mdi->toXml().contains(QStringLiteral("pixmapSrc")));
    desk.mdi->setBackground(QString());
    QCOMPARE(desk.mdi->getBackgroundSource(), QString());

    // A desktop file naming a FIFO would block the window for good: no picture.
    const QString pipe = home->path() + QStringLiteral("/pipe.png");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Must be set up before the load. It also works as a check, since QTest fails the test if the
    // announced message never comes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("no picture file.*pipe.png")));
    // The path goes into an XML attribute, so characters such as & or quotes need escaping.
    desk.mdi->loadFromXml(QStringLiteral("<widgets pixmapSrc=\"%1\"/>").arg(pipe.toHtmlEscaped()));
    QVERIFY(desk.mdi->getBackground().isNull());
    QFile::remove(pipe);
}

// The Q_OBJECT class is defined in a source file, so the moc output has to be included here, after
// the class.
VARNIX_TEST_MAIN(TestMdiMouse)
#include "tst_mdimouse.moc"
