/*
 * Checks when an analysis widget updates its content and how it keeps its print id, using a small
 * subclass that counts updates. The update tests zero the counter, make requests and then compare
 * the count and the pending flag while the event loop runs, the widget is shown or updateIfPending
 * is called. The print id is tested through XML setups and through a modal input dialog, whose
 * answer is prepared before it opens.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AbstractAMdiWidget.h"
#include "app/MySettings.h"

#include <QApplication>
#include <QDomDocument>
#include <QFrame>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Gives the abstract base the overrides it needs and records what the base calls.
class CountingWidget : public AbstractAMdiWidget
{
public:
    CountingWidget()
        : AbstractAMdiWidget(nullptr)
    { }

    int updates = 0;
    // Travels through the setup next to the print id and so proves that loadSetup and saveSetup
    // also reach the subclass.
    QString option;
    // Called in each update, after it is counted.
    std::function<void(CountingWidget&)> during;

    void updateContent() override
    {
        // Counted before the callback runs, so during sees 1 in the first update;
        // requestDuringUpdateIsKept relies on this.
        ++updates;
        if (during)
            during(*this);
    }
    QStringList displayedChannelKeys() override { return {"a"}; }
    void loadWidgetSetup(const QDomElement& setup) override { option = setup.attribute("option"); }
    void saveWidgetSetup(QDomElement& setup) override { setup.setAttribute("option", option); }
};

// Looks for the dialog every 10 ms, because it opens after this function has returned. The timer
// is stopped before the answer is given, so the dialog is answered once, and it is deleted later
// because this code runs from its own signal.
void answerPrintIdDialog(std::function<void(QInputDialog*)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestAMdiWidget : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }

    void contentFrame()
    {
        CountingWidget widget;
        QFrame* frame = widget.contentFrame();
        QVERIFY(frame);
        QCOMPARE(frame->frameStyle(), int(QFrame::StyledPanel | QFrame::Plain));
        QVERIFY(frame->autoFillBackground());
        QVERIFY(frame->hasMouseTracking());
        QCOMPARE(widget.layout()->contentsMargins(), QMargins());
    }

    void requestsCoalesce()
    {
        CountingWidget widget;
        widget.show();
        QVERIFY(widget.isVisible());
        // Showing the widget may already have updated it, so the count starts afresh here.
        widget.updates = 0;
        for (int i = 0; i < 10; ++i)
            widget.requestUpdate();
        QCOMPARE(widget.updates, 0);
        QTRY_COMPARE(widget.updates, 1);
        // Leaves the event loop time for a second, unwanted update before the count is compared
        // again.
        QTest::qWait(20);
        QCOMPARE(widget.updates, 1);
        QVERIFY(!widget.isUpdatePending());
    }

    void hiddenWidgetUpdatesWhenShown()
    {
        // Two desktop tabs: the widget sits on the one not shown.
        QTabWidget tabs;
        auto* front = new QWidget;
        auto* back = new QWidget;
        tabs.addTab(front, "front");
        tabs.addTab(back, "back");
        auto* widget = new CountingWidget;
        widget->setParent(back);
        // Makes the widget a plain child of the page, so that its visibility follows the tab
        // instead of a window of its own.
        widget->setWindowFlags(Qt::Widget);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // The page is hidden, so this marks the widget for showing without making it visible, and
        // the request below has to wait.
        widget->show();
        widget->updates = 0;
        widget->requestUpdate();
        QTest::qWait(30);
        QCOMPARE(widget->updates, 0);
        QVERIFY(widget->isUpdatePending());
        tabs.setCurrentIndex(1);
        // Compared without a wait: changing the tab shows the page inside the call, and the
        // pending update has to run with it.
        QCOMPARE(widget->updates, 1);
        QVERIFY(!widget->isUpdatePending());
        QTest::qWait(20);
        QCOMPARE(widget->updates, 1);
    }

    // A request made while the widget updates (its setup or runs changed
    // meanwhile) is not lost, however the update runs; one made in every
    // update does not keep a report's updateIfPending going.
    void requestDuringUpdateIsKept_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("everyTime");
        QTest::addColumn<int>("updates");
        QTest::addColumn<bool>("pending"); // after updateIfPending
        // Two updates mean the original one and the one requested during it. In the last row each
        // pass asks again, so updateIfPending stops after maxUpdatePasses and the final request
        // stays pending.
        QTest::newRow("event loop") << "event loop" << false << 2 << false;
        QTest::newRow("shown") << "shown" << false << 2 << false;
        QTest::newRow("updateIfPending") << "updateIfPending" << false << 2 << false;
        QTest::newRow("updateIfPending, every time")
            << "updateIfPending" << true << AbstractAMdiWidget::maxUpdatePasses << true;
    }

    void requestDuringUpdateIsKept()
    {
        QFETCH(QString, how);
        QFETCH(bool, everyTime);
        QFETCH(int, updates);
        QFETCH(bool, pending);
        CountingWidget widget;
        // The three ways differ in visibility: already shown when the request comes, shown after
        // it, or never shown and updated by a direct call.
        if (how == QLatin1String("event loop")) {
            widget.show();
            QVERIFY(widget.isVisible());
        }
        widget.updates = 0;
        widget.during = [everyTime](CountingWidget& w) {
            if (everyTime || w.updates == 1)
                w.requestUpdate();
        };
        widget.requestUpdate();
        if (how == QLatin1String("updateIfPending")) {
            widget.updateIfPending();
            QCOMPARE(widget.updates, updates);
            QCOMPARE(widget.isUpdatePending(), pending);
            // The endless case ends here, since waiting for the event loop below needs a widget
            // that comes to rest.
            return;
        }
        if (how == QLatin1String("shown"))
            widget.show();
        QTRY_COMPARE(widget.updates, updates);
        QVERIFY(!widget.isUpdatePending());
    }

    void printIdInSetup_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("expected");
        // The test sets the id to 42 before loading. An attribute that is not an int, or too large
        // for one, gives 0, while a missing attribute leaves the 42 alone.
        QTest::newRow("number") << "<setup printId=\"7\" option=\"x\"/>" << 7;
        QTest::newRow("text") << "<setup printId=\"abc\"/>" << 0;
        QTest::newRow("too large") << "<setup printId=\"99999999999\"/>" << 0;
        QTest::newRow("missing") << "<setup option=\"y\"/>" << 42;
    }

    void printIdInSetup()
    {
        QFETCH(QString, xml);
        QFETCH(int, expected);
        CountingWidget widget;
        widget.setPrintId(42);
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        widget.loadSetup(document.documentElement());
        QCOMPARE(widget.getPrintId(), expected);
        QCOMPARE(widget.option, document.documentElement().attribute("option"));
    }

    // A widget whose id was never set writes 0, together with the subclass's own attribute.
    void savedSetupCarriesPrintId()
    {
        CountingWidget widget;
        widget.option = "kept";
        QDomDocument document;
        QDomElement setup = document.createElement("setup");
        widget.saveSetup(setup);
        QCOMPARE(setup.attribute("printId"), QString("0"));
        QCOMPARE(setup.attribute("option"), QString("kept"));
    }

    void printIdDialog()
    {
        CountingWidget widget;
        widget.setPrintId(3);
        QMenu menu;
        widget.addPrintIdAction(&menu);
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QString("Change Print ID / current = 3"));

        int minimum = -1;
        int maximum = -1;
        // The locals captured by reference are filled while trigger() below blocks in the dialog,
        // and are compared once it has returned.
        answerPrintIdDialog([&](QInputDialog* dialog) {
            minimum = dialog->intMinimum();
            maximum = dialog->intMaximum();
            QCOMPARE(dialog->windowTitle(), QString("Change Print ID"));
            QCOMPARE(dialog->labelText(), QString("Enter new Print ID"));
            QCOMPARE(dialog->intValue(), 3);
            dialog->setIntValue(150); // clamped to the range
            dialog->accept();
        });
        menu.actions().first()->trigger();
        QCOMPARE(minimum, 0);
        QCOMPARE(maximum, 100);
        QCOMPARE(widget.getPrintId(), 100);

        // A rejected dialog must leave the id at 100 although its value was changed to 5. This
        // time the slot is called directly instead of through the menu action.
        answerPrintIdDialog([](QInputDialog* dialog) {
            dialog->setIntValue(5);
            dialog->reject();
        });
        widget.slot_changePrintId();
        QCOMPARE(widget.getPrintId(), 100);
    }
};

VARNIX_TEST_MAIN(TestAMdiWidget)
#include "tst_amdiwidget.moc"
