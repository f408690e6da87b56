// Editor links, the wheel guard, plot styling and the frequency-input tables.

#include "TestMain.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/EditorLinks.h"
#include "lib/ui/FreqInputIndex.h"
#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"
#include "lib/ui/PlotStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// Delivers a wheel event the way Qt delivers one from the window system:
// to the widget, then up its parents until one accepts it. (A synthesized
// event sent with sendEvent is never passed on, so the test walks the chain.)
void sendWheel(QWidget* w, int delta)
{
    // The centre of the widget is turned into one screen point, which stays the same for the whole
    // walk. Each parent then gets its own local position for that point.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(pos);
    // A window is the last receiver. Without that stop the walk would go on from a dialog to the
    // window that owns it.
    for (QWidget* target = w; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
        QWheelEvent ev(target->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        // The flag starts as accepted, so a widget that uses the event without touching the flag
        // ends the walk, while one that calls ignore() hands it to its parent.
        ev.setAccepted(true);
        QApplication::sendEvent(target, &ev);
        if (ev.isAccepted())
            return;
    }
}

} // namespace

class TestUiEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppColors::init(false); }

    // Linking copies range, decimals and value from the first box to the second. After that a
    // change on either side reaches the other.
    void doubleSpinBoxes()
    {
        QDoubleSpinBox a, b;
        a.setRange(-5, 500);
        a.setDecimals(3);
        a.setValue(12.345);
        // The spies are connected before the link, so the signals that linking itself causes are
        // counted too.
        QSignalSpy bValue(&b, &QDoubleSpinBox::valueChanged);
        QSignalSpy bFinished(&b, &QDoubleSpinBox::editingFinished);
        QSignalSpy aValue(&a, &QDoubleSpinBox::valueChanged);

        linkDoubleSpinBoxes(&a, &b);
        // One signal with the final value. Had the value been copied before the decimals, b would
        // have rounded 12.345 to its default two places.
        QCOMPARE(bValue.size(), 1);
        QCOMPARE(bValue.at(0).at(0).toDouble(), 12.345);
        // setValue() does not emit editingFinished, so this one signal has to come from the link.
        QCOMPARE(bFinished.size(), 1);
        QCOMPARE(aValue.size(), 0);
        QCOMPARE(b.minimum(), -5.0);
        QCOMPARE(b.maximum(), 500.0);
        QCOMPARE(b.decimals(), 3);

        a.setValue(400.5);
        QCOMPARE(b.value(), 400.5);
        // One signal from linking and one from this change. An echo between the two boxes would
        // push either count higher.
        QCOMPARE(bValue.size(), 2);
        QCOMPARE(aValue.size(), 1);
        b.setValue(-1.25);
        QCOMPARE(a.value(), -1.25);
        QCOMPARE(aValue.size(), 2);
        QCOMPARE(bValue.size(), 3);
    }

    void spinBoxes()
    {
        QSpinBox a, b;
        a.setRange(10, 20);
        a.setValue(15);
        // 3 lies outside the range 10..20 that b takes over. Setting the range alone would clamp b
        // to 10 and report that, so the single signal with 15 below shows that the step in between
        // stays hidden.
        b.setValue(3);
        QSignalSpy bValue(&b, &QSpinBox::valueChanged);
        QSignalSpy bFinished(&b, &QSpinBox::editingFinished);
        linkSpinBoxes(&a, &b);
        QCOMPARE(bValue.size(), 1);
        QCOMPARE(bValue.at(0).at(0).toInt(), 15);
        QCOMPARE(bFinished.size(), 1);
        QCOMPARE(b.minimum(), 10);
        QCOMPARE(b.maximum(), 20);
        a.setValue(18);
        QCOMPARE(b.value(), 18);
        b.setValue(11);
        QCOMPARE(a.value(), 11);
        // Linking, 18 and 11 make three signals, one for each change.
        QCOMPARE(bValue.size(), 3);
    }

    void checkBoxes()
    {
        QCheckBox a, b;
        a.setChecked(true);
        QSignalSpy bState(&b, &QCheckBox::stateChanged);
        linkCheckBoxes(&a, &b);
        QCOMPARE(bState.size(), 1);
        // stateChanged carries a Qt::CheckState and not a bool, hence the comparison with the
        // enum's number.
        QCOMPARE(bState.at(0).at(0).toInt(), int(Qt::Checked));
        QVERIFY(b.isChecked());
        a.setChecked(false);
        QVERIFY(!b.isChecked());
        b.setChecked(true);
        QVERIFY(a.isChecked());
        QCOMPARE(bState.size(), 3);
    }

    void checkBoxToButton()
    {
        QCheckBox a;
        QPushButton b;
        // A push button ignores setChecked() unless it is checkable, so the link has nothing to
        // act on without this.
        b.setCheckable(true);
        a.setChecked(true);
        QSignalSpy clicked(&b, &QPushButton::clicked);
        linkCheckBoxToButton(&a, &b);
        // setChecked() emits toggled but not clicked. The click reported here, with the state as
        // its argument, comes from the link.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toBool(), true);
        QVERIFY(b.isChecked());
        a.setChecked(false);
        QVERIFY(!b.isChecked());
        // The way back: click() flips the button from off to on, and the check box has to follow.
        b.click();
        QVERIFY(b.isChecked());
        QVERIFY(a.isChecked());
    }

    void comboBoxes_data()
    {
        QTest::addColumn<bool>("copyItems");
        QTest::addColumn<QStringList>("bItems");
        QTest::addColumn<QStringList>("expectedItems");
        // hiddenRow is the row expected to be hidden in b, with -1 for none. hideInA tells whether
        // row 1 of a is hidden before linking.
        QTest::addColumn<int>("hiddenRow");
        QTest::addColumn<bool>("hideInA");
        QTest::newRow("copy into empty") << true << QStringList{} << QStringList{"a", "b", "c"} << 1 << true;
        QTest::newRow("copy keeps B's items")
            << true << QStringList{"x"} << QStringList{"x", "a", "b", "c"} << 1 << true;
        QTest::newRow("copy, A's popup never made")
            << true << QStringList{} << QStringList{"a", "b", "c"} << -1 << false;
        // Without copying, b keeps its own items and no row of it is hidden, although row 1 of a
        // is. The boxes are linked by index, so "c" in a stands beside "r" in b.
        QTest::newRow("no copy") << false << QStringList{"p", "q", "r"} << QStringList{"p", "q", "r"} << -1 << true;
    }
    void comboBoxes()
    {
        QFETCH(bool, copyItems);
        QFETCH(QStringList, bItems);
        QFETCH(QStringList, expectedItems);
        QFETCH(int, hiddenRow);
        QFETCH(bool, hideInA);
        QComboBox a, b;
        a.addItem(QStringLiteral("a"), 10);
        a.addItem(QStringLiteral("b"), 20);
        a.addItem(QStringLiteral("c"), 30);
        // Asking a combo box for its view makes the popup list. The row without hiding therefore
        // leaves a with no list at all, which is checked after linking.
        if (hideInA)
            qobject_cast<QListView*>(a.view())->setRowHidden(1, true);
        a.setCurrentIndex(2);
        b.addItems(bItems);
        QSignalSpy bIndex(&b, &QComboBox::currentIndexChanged);
        QSignalSpy bText(&b, &QComboBox::currentTextChanged);

        linkComboBoxes(&a, &b, copyItems);
        QStringList items;
        for (int i = 0; i < b.count(); ++i)
            items << b.itemText(i);
        QCOMPARE(items, expectedItems);
        // A popup nobody opened is not made by the link.
        QCOMPARE(a.findChild<QListView*>() != nullptr, hideInA);
        // This call makes b's own popup. a.view() must not be called before the check above, or it
        // would make the list whose absence is tested.
        auto* view = qobject_cast<QListView*>(b.view());
        for (int i = 0; i < b.count(); ++i)
            QCOMPARE(view->isRowHidden(i), i == hiddenRow);
        // Rows of a and b match one to one just when b started empty, so the user data 10 and 30
        // can be looked up at 0 and 2.
        if (copyItems && bItems.isEmpty()) {
            QCOMPARE(b.itemData(0).toInt(), 10);
            QCOMPARE(b.itemData(2).toInt(), 30);
            QVERIFY(b.itemIcon(0).isNull());
        }
        QCOMPARE(b.currentIndex(), 2);
        // The first item added to an empty combo box makes index 0 current. Listeners of b must
        // not see that, just the final index 2.
        QCOMPARE(bIndex.size(), 1);
        QCOMPARE(bIndex.at(0).at(0).toInt(), 2);
        QCOMPARE(bText.size(), 1);
        QCOMPARE(bText.at(0).at(0).toString(), b.currentText());

        a.setCurrentIndex(0);
        QCOMPARE(b.currentIndex(), 0);
        b.setCurrentIndex(1);
        QCOMPARE(a.currentIndex(), 1);
    }

    void lineEdits()
    {
        QLineEdit a, b;
        a.setText(QStringLiteral("hello"));
        QSignalSpy bText(&b, &QLineEdit::textChanged);
        QSignalSpy bFinished(&b, &QLineEdit::editingFinished);
        QSignalSpy aText(&a, &QLineEdit::textChanged);
        linkLineEdits(&a, &b);
        QCOMPARE(bText.size(), 1);
        QCOMPARE(bText.at(0).at(0).toString(), QStringLiteral("hello"));
        // As with the spin boxes, setText() does not emit editingFinished, so the link has to do
        // it.
        QCOMPARE(bFinished.size(), 1);
        a.setText(QStringLiteral("abc"));
        QCOMPARE(b.text(), QStringLiteral("abc"));
        QCOMPARE(bText.size(), 2);
        QCOMPARE(aText.size(), 1);
        b.setText(QStringLiteral("xyz"));
        QCOMPARE(a.text(), QStringLiteral("xyz"));
        QCOMPARE(aText.size(), 2);
        // Linking, "abc" and "xyz" give b three changes, while a has two because linking does not
        // write to it.
        QCOMPARE(bText.size(), 3);
    }

    void wheelGuard()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* area = new QScrollArea;
        layout->addWidget(area);
        auto* content = new QWidget;
        auto* contentLayout = new QVBoxLayout(content);
        auto* other = new QLineEdit;
        contentLayout->addWidget(other);
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        contentLayout->addWidget(spin);
        // The spacing makes the content far taller than the 300 pixel window, which gives the
        // scroll bar a range to move in.
        contentLayout->addSpacing(2000);
        area->setWidget(content);
        window.resize(300, 300);
        installMouseWheelGuard(spin);
        // A spin box starts with Qt::WheelFocus, where turning the wheel over it would give it the
        // focus. StrongFocus leaves clicking and tabbing.
        QCOMPARE(spin->focusPolicy(), Qt::StrongFocus);
        window.show();
        window.activateWindow();
        // A widget has keyboard focus only in an active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());

        QScrollBar* bar = area->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // One notch down without focus: the guard keeps the event from the spin box, and the walk
        // in sendWheel carries it up to the scroll area.
        sendWheel(spin, -120);
        QCOMPARE(spin->value(), 50);
        QVERIFY(bar->value() > 0); // the area scrolled instead

        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        const int barBefore = bar->value();
        // With focus the same notch lowers the value from 50 to 49 and is used up there, so the
        // area stays where it was.
        sendWheel(spin, -120);
        QCOMPARE(spin->value(), 49);
        QCOMPARE(bar->value(), barBefore);
    }

    void wheelGuardPassesOtherEvents()
    {
        QSpinBox spin;
        MouseWheelWidgetAdjustmentGuard guard(nullptr);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QVERIFY(!guard.eventFilter(&spin, &key));
        QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QVERIFY(guard.eventFilter(&spin, &wheel)); // no focus
        // Returning true keeps the event from the spin box, and leaving it not accepted lets a
        // parent take it. Both are needed for the area to scroll.
        QVERIFY(!wheel.isAccepted());
        QObject notAWidget;
        QVERIFY(!guard.eventFilter(&notAWidget, &wheel));
    }

    void plotStyle()
    {
        // White text in the dark theme differs from the plot's black default pens, so an axis left
        // unstyled would show up.
        AppColors::init(true);
        QCustomPlot plot;
        plot.resize(200, 150);
        const QPen subGridBefore = plot.xAxis->grid()->subGridPen();
        const QPen topBefore = plot.xAxis2->basePen();
        const Qt::PenStyle gridStyle = plot.yAxis->grid()->pen().style();
        stylePlot(&plot);
        const QColor text = AppColors::windowTextColor;
        for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
            QCOMPARE(axis->basePen().color(), text);
            QCOMPARE(axis->tickPen().color(), text);
            QCOMPARE(axis->subTickPen().color(), text);
            QCOMPARE(axis->grid()->pen().color(), text);
            QCOMPARE(axis->grid()->zeroLinePen().color(), text);
            QCOMPARE(axis->tickLabelColor(), text);
            QCOMPARE(axis->labelColor(), text);
        }
        QCOMPARE(plot.yAxis->grid()->pen().style(), gridStyle); // only the colour changes
        // The zero line is compared with the grid pen's style, not with the style it had before.
        QCOMPARE(plot.yAxis->grid()->zeroLinePen().style(), gridStyle);
        QCOMPARE(plot.xAxis->grid()->subGridPen(), subGridBefore);
        // The top axis is missing from the loop above because stylePlot has to leave it as it was.
        QCOMPARE(plot.xAxis2->basePen(), topBefore);
        const QImage image = plot.toPixmap(200, 150).toImage();
        // Pixel (1, 1) lies in the outer margin, where nothing but the plot's background is drawn.
        QCOMPARE(QColor(image.pixel(1, 1)), AppColors::windowColor);
        AppColors::init(false);
    }

    // Input 2 has no index, so from index 2 on the input is the index plus one. inFour tells
    // whether the shorter table holds the row too; it ends at input 4.
    void freqInputTables_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("inFour");
        QTest::newRow("0") << 0 << 0 << true;
        QTest::newRow("1") << 1 << 1 << true;
        QTest::newRow("2 -> input 3") << 2 << 3 << true;
        QTest::newRow("3 -> input 4") << 3 << 4 << true;
        QTest::newRow("4 -> input 5") << 4 << 5 << false;
    }
    void freqInputTables()
    {
        QFETCH(int, index);
        QFETCH(int, input);
        QFETCH(bool, inFour);
        QCOMPARE(int(freqInputFromIndex5(uint8_t(index))), input);
        QCOMPARE(int(freqInputToIndex(uint8_t(input))), index);
        if (inFour) {
            QCOMPARE(int(freqInputFromIndex4(uint8_t(index))), input);
            QCOMPARE(int(freqInputToIndex4(uint8_t(input))), index);
        } else {
            // Index 4 and input 5 are valid in the longer table, yet here both directions must
            // report 0xFF and not a neighbouring entry.
            QCOMPARE(int(freqInputFromIndex4(uint8_t(index))), 0xFF);
            QCOMPARE(int(freqInputToIndex4(uint8_t(input))), 0xFF);
        }
    }

    void freqInputOutsideTables()
    {
        // The engine-speed input has no selector position; callers compare the
        // result with a channel count, which 0xFF never passes.
        QCOMPARE(int(freqInputToIndex(2)), 0xFF);
        QCOMPARE(int(freqInputToIndex4(2)), 0xFF);
        // 6 is the first input past the table, and 5 below is the first index past it.
        QCOMPARE(int(freqInputToIndex(6)), 0xFF);
        QCOMPARE(int(freqInputFromIndex5(5)), 0xFF);
    }
};

VARNIX_TEST_MAIN(TestUiEditors)
#include "tst_ui_editors.moc"
