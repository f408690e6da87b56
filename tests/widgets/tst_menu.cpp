// The common context menu.

#include "TestMain.h"
#include "lib/Globals.h"
#include "lib/ui/AppFonts.h"
#include "widgets/menu/ColumnMenuEntries.h"
#include "widgets/menu/MyMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QtTest>

// Covers MyMenu and the column entries added to table menus. Some tests depend on the global
// mainWindow, which MyMenu reads when it is constructed, so it has to be set before the menu is
// created and cleared afterwards.
class TestMenu : public QObject
{
    Q_OBJECT

private:
    // Shows the menu and clicks its first entry with the button.
    static void clickFirstEntry(QMenu* menu, Qt::MouseButton button)
    {
        // The menu must be on screen and have at least one entry. The pointer is moved there first
        // because QMenu acts on the entry that is current when the button is released.
        QAction* action = menu->actions().constFirst();
        const QPoint pos = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, pos);
        QTest::mouseClick(menu, button, Qt::NoModifier, pos);
    }

private slots:
    void initTestCase()
    {
        // The application font is fixed before AppFonts::init() runs. construction() then expects
        // the menu font at 12 points, not at these 10.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        AppFonts::init();
    }
    // construction() points mainWindow at a window on its stack. Resetting it here also covers a
    // failed comparison, which leaves the test function early.
    void cleanup() { mainWindow = nullptr; }

    void construction()
    {
        MyMenu plain;
        QCOMPARE(plain.font(), AppFonts::fixedBaseFont);
        QCOMPARE(plain.font().pointSize(), 12);
        QVERIFY(plain.styleSheet().isEmpty()); // no main window yet

        QMainWindow window;
        const QString sheet = QStringLiteral("QMenu { background-color: #203040; }");
        window.setStyleSheet(sheet);
        mainWindow = &window;
        MyMenu titled(QStringLiteral("Sub"), &window);
        QCOMPARE(titled.title(), QStringLiteral("Sub"));
        QCOMPARE(titled.parentWidget(), &window);
        QCOMPARE(titled.styleSheet(), sheet);
        QCOMPARE(titled.font(), AppFonts::fixedBaseFont);
        // Copied once: later changes of the main window do not reach it.
        window.setStyleSheet(QString());
        QCOMPARE(titled.styleSheet(), sheet);
    }

    void rightClickDoesNothing_data()
    {
        QTest::addColumn<bool>("myMenu");
        QTest::addColumn<bool>("asSubMenu");
        QTest::newRow("MyMenu") << true << false;
        QTest::newRow("MyMenu as sub-menu of MyMenu") << true << true;
        QTest::newRow("plain QMenu as sub-menu") << false << true;
    }
    void rightClickDoesNothing()
    {
        QFETCH(bool, myMenu);
        QFETCH(bool, asSubMenu);
        MyMenu top;
        // Both kinds are children of top and are deleted with it. When no submenu is wanted, the
        // pointer is redirected to top itself.
        QMenu* menu = myMenu ? new MyMenu(QStringLiteral("Sub"), &top) : new QMenu(QStringLiteral("Sub"), &top);
        if (asSubMenu)
            top.addMenu(menu);
        else
            menu = &top;
        QAction* action = menu->addAction(QStringLiteral("Entry"));
        menu->addAction(QStringLiteral("Other"));
        QSignalSpy triggered(action, &QAction::triggered);

        // popup() returns at once, unlike exec(), so the clicks can be sent from here.
        menu->popup(QPoint(50, 50));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        clickFirstEntry(menu, Qt::RightButton);
        // The plain QMenu row is the control case: ignoring the right button is MyMenu's own
        // behaviour and does not spread to a foreign submenu.
        if (!myMenu) {
            // A plain QMenu triggers on any button.
            QCOMPARE(triggered.size(), 1);
            return;
        }
        QCOMPARE(triggered.size(), 0);
        QVERIFY(menu->isVisible());
        // The same entry must still work with the left button, so the ignored right-click has not
        // upset the menu's state.
        clickFirstEntry(menu, Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        // Polled, since the menu need not be hidden yet when mouseClick() returns.
        QTRY_VERIFY(!menu->isVisible());
    }

    void filterOnlyRightRelease()
    {
        MyMenu menu;
        QMouseEvent rightRelease(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                                 Qt::NoButton, Qt::NoModifier);
        QMouseEvent leftRelease(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
        QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                               Qt::NoModifier);
        QObject other;
        MyMenu* probe = &menu;
        // Returning true swallows the event. That may happen only for a right-button release on
        // the menu itself; a left release, a right press or another watched object passes through.
        QVERIFY(probe->eventFilter(&menu, &rightRelease));
        // Events start out accepted, so the filter must have called ignore() on this one.
        QVERIFY(!rightRelease.isAccepted());
        QVERIFY(!probe->eventFilter(&menu, &leftRelease));
        QVERIFY(!probe->eventFilter(&menu, &rightPress));
        QVERIFY(!probe->eventFilter(&other, &rightRelease));
    }

    void fromComboBox_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("hiddenRow");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("hidden row skipped") << QStringList{"a", "b", "c"} << 1 << QStringList{"a", "c"};
        QTest::newRow("all shown") << QStringList{"a", "b"} << -1 << QStringList{"a", "b"};
        QTest::newRow("empty") << QStringList{} << -1 << QStringList{};
    }
    void fromComboBox()
    {
        QFETCH(QStringList, items);
        QFETCH(int, hiddenRow);
        QFETCH(QStringList, entries);
        QComboBox combo;
        combo.addItems(items);
        if (hiddenRow >= 0)
            qobject_cast<QListView*>(combo.view())->setRowHidden(hiddenRow, true);
        MyMenu* menu = MyMenu::fromComboBox(QStringLiteral("Pick"), &combo);
        // The combo box is the parent and therefore deletes the menu.
        QCOMPARE(menu->parent(), &combo);
        QCOMPARE(menu->title(), QStringLiteral("Pick"));
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, entries);
        if (!entries.isEmpty()) {
            // With row 1 of a, b, c hidden, the last entry is the second in the menu but row 2 in
            // the box. Reaching c shows that entries remember their row and not their menu
            // position.
            menu->actions().constLast()->trigger();
            QCOMPARE(combo.currentText(), entries.constLast());
        }
    }

    // The column entries every table menu shares: the entry chosen acts on its own column.
    void columnEntries_data()
    {
        QTest::addColumn<bool>("canHide");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QStringList>("entries"); // "Restore column > title" for submenu entries
        QTest::newRow("nothing") << false << QList<int>{} << QStringList{"own"};
        QTest::newRow("hide only") << true << QList<int>{} << QStringList{"own", "Hide column"};
        // The entries keep the order in which the hidden columns are passed, here 4 before 2.
        QTest::newRow("restore only") << false << QList<int>{4, 2}
                                      << QStringList{"own", "Restore column > c4", "Restore column > c2"};
        QTest::newRow("both") << true << QList<int>{7} << QStringList{"own", "Hide column", "Restore column > c7"};
    }
    void columnEntries()
    {
        QFETCH(bool, canHide);
        QFETCH(QList<int>, hidden);
        QFETCH(QStringList, entries);
        MyMenu menu;
        menu.addAction(QStringLiteral("own"));
        QList<ColumnMenuEntries::HiddenColumn_t> columns;
        for (int c : hidden)
            columns.append({c, QStringLiteral("c%1").arg(c), QIcon()});
        QList<int> hiddenNow;
        QList<int> restored;
        // The callbacks only record their calls: hiddenNow grows by one for each hide, restored
        // collects the column numbers.
        const ColumnMenuEntries::Actions_t actions = ColumnMenuEntries::add(
            &menu, canHide, columns, this, [&hiddenNow] { hiddenNow << 1; }, [&restored](int c) { restored << c; });

        QStringList texts;
        for (QAction* a : menu.actions()) {
            if (!a->menu()) {
                texts << a->text();
                continue;
            }
            // The submenu has to use the same font as the menu it hangs in.
            QCOMPARE(a->menu()->font(), menu.font());
            for (QAction* entry : a->menu()->actions())
                texts << a->text() + " > " + entry->text();
        }
        QCOMPARE(texts, entries);
        QCOMPARE(actions.hide != nullptr, canHide);
        QCOMPARE(actions.restore.size(), hidden.size());

        // The map is keyed by action, so its order says nothing about the columns. Columns 4 and 2
        // may be restored in either order, which is why both lists are sorted before they are
        // compared.
        for (auto it = actions.restore.cbegin(); it != actions.restore.cend(); ++it) {
            QCOMPARE(it.key()->property("column").toInt(), it.value());
            it.key()->trigger();
        }
        QList<int> sorted = hidden;
        std::sort(sorted.begin(), sorted.end());
        std::sort(restored.begin(), restored.end());
        QCOMPARE(restored, sorted);
        // The hide action is null when hiding is not offered, and then the callback must not have
        // run.
        if (actions.hide)
            actions.hide->trigger();
        QCOMPARE(hiddenNow.size(), canHide ? 1 : 0);
    }
};

VARNIX_TEST_MAIN(TestMenu)
#include "tst_menu.moc"
