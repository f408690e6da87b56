// What the first screen is drawn with: the banded style draws what its base draws
// (scroll bars, whose groove sets a clip of its own, included), and a shown window's
// layouts settle before its first paint.

#include "TestMain.h"
#include "lib/ui/BandedPaintStyle.h"
#include "lib/ui/LayoutSettling.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// A tab widget whose page holds a table beside a label: the table's opaque viewport
// leaves the pane a clip of many rectangles.
QWidget* tabsWithTable()
{
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* model = new QStandardItemModel(40, 3, page);
    auto* table = new QTableView;
    table->setModel(model);
    layout->addWidget(table);
    layout->addWidget(new QLabel(QStringLiteral("Runs")));
    tabs->addTab(page, QStringLiteral("PROJECTS"));
    tabs->addTab(new QWidget, QStringLiteral("ANALYZE"));
    return tabs;
}

QWidget* emptyTabs()
{
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("SETTINGS"));
    return tabs;
}

// A vertical scroll bar over 0..`maximum` at `value`, one page a tenth of the range.
std::function<QWidget*()> verticalScrollBar(int maximum, int value)
{
    return [=] {
        auto* bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, maximum);
        bar->setPageStep(qMax(1, maximum / 10));
        bar->setValue(value);
        return static_cast<QWidget*>(bar);
    };
}

QWidget* horizontalScrollBar()
{
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setRange(0, 50);
    return bar;
}

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Q_DECLARE_METATYPE(std::function<QWidget*()>)

class TestUiFirstPaint : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void bandedStyleDrawsSamePixels_data()
    {
        QTest::addColumn<std::function<QWidget*()>>("make");
        QTest::addColumn<QSize>("size");
        QTest::newRow("tabs with a table") << std::function<QWidget*()>(tabsWithTable) << QSize(500, 700);
        QTest::newRow("empty tabs") << std::function<QWidget*()>(emptyTabs) << QSize(400, 600);
        QTest::newRow("short tabs") << std::function<QWidget*()>(emptyTabs) << QSize(300, 60);
        QTest::newRow("vertical scroll bar") << verticalScrollBar(1000, 300) << QSize(16, 650);
        QTest::newRow("scroll bar at its end") << verticalScrollBar(1000, 1000) << QSize(16, 333);
        QTest::newRow("scroll bar, long slider") << verticalScrollBar(3, 1) << QSize(16, 500);
        QTest::newRow("horizontal scroll bar") << std::function<QWidget*()>(horizontalScrollBar) << QSize(600, 16);
    }
    void bandedStyleDrawsSamePixels()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(QSize, size);
        // The whole widget, one rectangle of it, and a region of two.
        const QRect part(size.width() / 5, size.height() / 4, size.width() / 2, size.height() / 2);
        const QRegion twoParts = QRegion(0, 0, size.width() / 3, size.height())
            + QRegion(0, size.height() * 2 / 3, size.width(), size.height() / 3);

        const auto render = [&](QStyle* style) {
            QApplication::setStyle(style);
            std::unique_ptr<QWidget> widget(make());
            widget->resize(size);
            // Shown: a tab widget places its pane only then.
            widget->show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(widget.get())); }();
            QList<QImage> images{widget->grab().toImage(), widget->grab(part).toImage()};
            // On an image: whole, one rectangle and two.
            for (const QRegion& region : {QRegion(QRect(QPoint(), size)), QRegion(part), twoParts}) {
                QImage image(size, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::magenta);
                widget->render(&image, QPoint(), region);
                images << image;
            }
            // A scaled painter draws in one go.
            QImage scaled(size * 2, QImage::Format_ARGB32_Premultiplied);
            scaled.fill(Qt::magenta);
            QPainter painter(&scaled);
            painter.scale(2, 2);
            widget->render(&painter);
            painter.end();
            images << scaled;
            return images;
        };
        const QList<QImage> plain = render(QStyleFactory::create(QStringLiteral("Fusion")));
        const QList<QImage> banded = render(new BandedPaintStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        QCOMPARE(banded.size(), plain.size());
        for (int i = 0; i < plain.size(); ++i) {
            QVERIFY(!plain[i].isNull());
            QCOMPARE(banded[i], plain[i]);
        }
    }

    void windowPaintedOnceInSettledLayout()
    {
        QApplication::setStyle(new BandedPaintStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        // Tabs in tabs, as on the first screen: the inner tab widget places its pane only
        // once shown, which changes the size its parents lay out.
        QMainWindow window;
        auto* outer = new QTabWidget;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(tabsWithTable());
        column->addWidget(new QLabel(QStringLiteral("Notes")));
        outer->addTab(page, QStringLiteral("PROJECTS"));
        outer->addTab(emptyTabs(), QStringLiteral("SETTINGS"));
        window.setCentralWidget(outer);
        window.setStatusBar(new QStatusBar);
        window.resize(800, 600);
        PaintCount count;
        outer->installEventFilter(&count);

        window.show();
        settlePostedLayouts();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(count.paints > 0);
        // Whatever is still posted runs now; a layout left unsettled repaints the tabs.
        for (int i = 0; i < 16; ++i)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(count.paints, 1);
    }
};

VARNIX_TEST_MAIN(TestUiFirstPaint)
#include "tst_ui_firstpaint.moc"
