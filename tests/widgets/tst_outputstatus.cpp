/*
 * Checks that the output status widget keeps a width of 40 pixels and that startRefresh makes it
 * repaint again and again. Paints are counted by an event filter that is installed before the
 * widget is shown, so the first paint is seen too.
 */
#include "TestMain.h"

#include "widgets/outputs/OutputStatusWidget.h"

#include <QEvent>
#include <QtTest>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so counting does not stop the widget from painting.
        return false;
    }
};

} // namespace

class TestOutputStatus : public QObject
{
    Q_OBJECT

private slots:
    void fixedWidth()
    {
        OutputStatusWidget widget;
        widget.resize(300, 30);
        QCOMPARE(widget.width(), 40);
        QCOMPARE(widget.minimumWidth(), 40);
        QCOMPARE(widget.maximumWidth(), 40);
    }

    // Without startRefresh nothing repaints it; with it, paints keep coming.
    void refreshRepaints()
    {
        OutputStatusWidget widget;
        PaintCounter counter;
        widget.installEventFilter(&counter);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(counter.paints >= 1);
        widget.startRefresh();
        // The baseline leaves out the paints caused by showing the window, so the three further
        // paints must come later.
        const int before = counter.paints;
        QTRY_VERIFY(counter.paints >= before + 3);
        QCOMPARE(widget.refreshTimer()->interval(), 200);
    }
};

VARNIX_TEST_MAIN(TestOutputStatus)
#include "tst_outputstatus.moc"
