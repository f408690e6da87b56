/*
 * Checks a widget that rotates through images by feeding it XML setups and comparing its label,
 * timers and saved setup. initTestCase writes three pictures of one solid colour each, so a single
 * pixel tells which one is shown. The rotation tests load a ten-minute interval and call
 * slot_swapTick by hand, which keeps the timer from moving the index in between. Dialogs and menus
 * block their caller, so the code that answers them is queued before they are opened.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiImage.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Adds one image child per path, in list order, and appends the setup to the caller's document. A
// null swapTime leaves the attribute out, which is how the tests describe a setup without an
// interval.
QDomElement imageSetup(QDomDocument& document, const QStringList& paths, const QString& swapTime)
{
    QDomElement setup = document.createElement(QStringLiteral("setup"));
    document.appendChild(setup);
    for (const QString& path : paths) {
        QDomElement image = document.createElement(QStringLiteral("image"));
        image.setAttribute(QStringLiteral("src"), path);
        setup.appendChild(image);
    }
    if (!swapTime.isNull())
        setup.setAttribute(QStringLiteral("swapTime"), swapTime);
    return setup;
}

// The colour in the middle of the label's picture; invalid without a picture.
QColor shownColour(const AMdiImage& widget)
{
    const QPixmap pixmap = widget.getLabel()->pixmap();
    if (pixmap.isNull())
        return QColor();
    const QImage image = pixmap.toImage();
    // One pixel is enough because the test pictures have a single fill colour, which scaling to
    // the label does not change.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Runs `fill` on the configuration dialog once it is open, then closes it as
// the window's close button does.
void answerConfiguration(const std::function<void(QDialog*)>& fill)
{
    // The zero timer fires inside the dialog's own event loop, so the caller has to queue this
    // before opening the dialog. While no dialog is the active modal widget, the function queues
    // itself again. The lambda holds its own copy of fill, because it runs after this call has
    // returned.
    QTimer::singleShot(0, [fill]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerConfiguration(fill);
            return;
        }
        fill(dialog);
        dialog->close();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a test from the slot of
// the same name ending in _data. The home, the directory and the pictures are shared by all of
// them.
class TestAMdiImage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;
    // Paths of the three pictures, empty until initTestCase has written them.
    QString red, blue, green;

    // Returns an empty string when saving fails, which initTestCase turns into a failure of the
    // whole suite. The image format follows from the suffix of the name.
    QString writeImage(const QString& name, const QColor& colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        return image.save(path) ? path : QString();
    }

    // Returns null if the window is not exposed in time, so callers verify the pointer before
    // using it. The setup is loaded before the widget is shown, and its document is gone on
    // return, so the widget has to take over what it needs while loading.
    std::unique_ptr<AMdiImage> shownWidget(const QStringList& paths, const QString& swapTime)
    {
        auto widget = std::make_unique<AMdiImage>(nullptr);
        QDomDocument document;
        widget->loadWidgetSetup(imageSetup(document, paths, swapTime));
        widget->resize(200, 150);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            return nullptr;
        return widget;
    }

private slots:
    void initTestCase()
    {
        // The temporary home comes before the first use of the settings singleton in this suite.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        MySettings::instance();
        red = writeImage(QStringLiteral("red.png"), Qt::red);
        blue = writeImage(QStringLiteral("blue.png"), Qt::blue);
        green = writeImage(QStringLiteral("green.png"), Qt::green);
        QVERIFY(!red.isEmpty() && !blue.isEmpty() && !green.isEmpty());
    }

    // Runs after each test function, also after a failed one. The runner set in
    // configurationDialog captures the test object and would otherwise answer the file dialogs of
    // later tests.
    void cleanup() { PathSaver::setFileDialogRunner({}); }

    void emptyListAsksForImages()
    {
        // No setup is loaded here, so the interval is the widget's initial 2000 ms. A loaded setup
        // without an interval gives 500 ms instead, as the first row of swapTime_data shows.
        AMdiImage widget(nullptr);
        QCOMPARE(widget.getLabel()->text(), QStringLiteral("Select images"));
        QVERIFY(!widget.getSwapTimer()->isActive());
        QCOMPARE(widget.getSwapTimer()->interval(), 2000);
        QVERIFY(widget.displayedChannelKeys().isEmpty());
    }

    // One image and too short an interval: 500 ms, and the timer stops at its first tick.
    void oneImage()
    {
        auto widget = std::make_unique<AMdiImage>(nullptr);
        QDomDocument document;
        widget->loadWidgetSetup(imageSetup(document, {red}, QStringLiteral("100")));
        QCOMPARE(widget->getSwapTimer()->interval(), 500);
        QVERIFY(widget->getSwapTimer()->isActive());
        widget->resize(200, 150);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Waits for the real timer: QTRY_VERIFY keeps the event loop running for up to five
        // seconds, well beyond the 500 ms of the first tick.
        QTRY_VERIFY(!widget->getSwapTimer()->isActive());
        QCOMPARE(shownColour(*widget), QColor(Qt::red));
    }

    void swapTime_data()
    {
        // Text that does not parse as an int falls back to 500, and 99999999999 belongs there
        // because it exceeds 2147483647. The rows 499 and 500 lie on both sides of the lower
        // limit.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("interval");
        QTest::newRow("missing") << QString() << 500;
        QTest::newRow("not a number") << "fast" << 500;
        QTest::newRow("beyond 32 bits") << "99999999999" << 500;
        QTest::newRow("below 500") << "499" << 500;
        QTest::newRow("500") << "500" << 500;
        QTest::newRow("2.5 s") << "2500" << 2500;
    }

    // What is read is written back: the paths in order and the interval.
    void swapTime()
    {
        QFETCH(QString, stored);
        QFETCH(int, interval);
        AMdiImage widget(nullptr);
        QDomDocument document;
        widget.loadWidgetSetup(imageSetup(document, {red, QStringLiteral("missing.png"), blue}, stored));
        QCOMPARE(widget.getSwapTimer()->interval(), interval);

        // Saving goes into a second document, so the attributes and paths compared below can have
        // come from the widget alone.
        QDomDocument out;
        QDomElement setup = out.createElement(QStringLiteral("setup"));
        out.appendChild(setup);
        widget.saveWidgetSetup(setup);
        QCOMPARE(setup.attribute(QStringLiteral("swapTime")), QString::number(interval));
        QStringList written;
        for (QDomElement e = setup.firstChildElement(QStringLiteral("image")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("image")))
            written << e.attribute(QStringLiteral("src"));
        QCOMPARE(written, QStringList({red, QStringLiteral("missing.png"), blue}));
    }

    // A file that cannot be read has its turn as "Invalid image"; the others rotate.
    // A FIFO is never opened (it would wait for a writer at every start).
    void cyclesPastAMissingImage_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("missing") << false;
        QTest::newRow("FIFO") << true;
    }

    void cyclesPastAMissingImage()
    {
        QFETCH(bool, fifo);
        // The capture is in place before the widget exists, so a message raised while the setup
        // loads is counted as well.
        MessageCapture boxes;
        TestUtil::FifoGuard guard;
        const QString unreadable = dir.filePath(fifo ? QStringLiteral("pipe.png") : QStringLiteral("missing.png"));
        if (fifo)
            QVERIFY(guard.make(unreadable));
        // 600000 ms is ten minutes. The index goes 0, 1, 2 and back to 0 through the three ticks
        // called below: red, unreadable, blue, red.
        auto widget = shownWidget({red, unreadable, blue}, QStringLiteral("600000"));
        QVERIFY(widget);
        QVERIFY(!guard.released());
        // The first picture may be drawn after the window is exposed, hence the retry. After a
        // manual tick the label is compared at once, so the tick has to draw before it returns.
        QTRY_COMPARE(shownColour(*widget), QColor(Qt::red));
        widget->slot_swapTick(true);
        QCOMPARE(widget->getLabel()->text(), QStringLiteral("Invalid image"));
        QVERIFY(widget->getLabel()->pixmap().isNull());
        widget->slot_swapTick(true);
        QCOMPARE(shownColour(*widget), QColor(Qt::blue));
        widget->slot_swapTick(true);
        QCOMPARE(shownColour(*widget), QColor(Qt::red));
        QVERIFY(widget->getSwapTimer()->isActive());
        // A FIFO is said, once; a missing file is not. The path stays either way.
        QCOMPARE(boxes.errorCount(), fifo ? 1 : 0);
        if (fifo)
            QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(unreadable)), qPrintable(boxes.lastText()));
        QCOMPARE(widget->getImagePaths(), (QStringList{red, unreadable, blue}));
    }

    // A resize redraws the same image at the new size, 50 ms later; a hidden widget keeps its place.
    void resizeAndHide()
    {
        auto widget = shownWidget({red, blue}, QStringLiteral("600000"));
        QVERIFY(widget);
        QTRY_COMPARE(shownColour(*widget), QColor(Qt::red));
        widget->slot_swapTick(true);
        QCOMPARE(shownColour(*widget), QColor(Qt::blue));
        const QSize before = widget->getLabel()->pixmap().size();
        widget->resize(120, 60);
        // A visible widget receives its resize event inside resize(), so the refresh timer is
        // already running here and can be checked before the event loop turns.
        QCOMPARE(widget->getRefreshTimer()->interval(), 50);
        QVERIFY(widget->getRefreshTimer()->isActive());
        QTRY_VERIFY(widget->getLabel()->pixmap().width() < before.width());
        const QSize label = widget->getLabel()->size();
        QVERIFY(widget->getLabel()->pixmap().width() <= label.width());
        QVERIFY(widget->getLabel()->pixmap().height() <= label.height());
        QCOMPARE(shownColour(*widget), QColor(Qt::blue));
        // The redraw must not count as a swap: index 1 was reached by the one manual tick above.
        QCOMPARE(widget->getCurrentIndex(), 1);

        widget->hide();
        widget->slot_swapTick(true);
        widget->slot_swapTick(true);
        QCOMPARE(widget->getCurrentIndex(), 1);
        widget->show();
        // Continues from index 1 and wraps to 0, which is red.
        widget->slot_swapTick(true);
        QCOMPARE(shownColour(*widget), QColor(Qt::red));
    }

    // Closing the dialog by its window applies the list and the interval;
    // blank-only lines stay as paths, empty ones go.
    void configurationDialog()
    {
        auto widget = shownWidget({}, QString());
        QVERIFY(widget);
        QSignalSpy saves(widget.get(), &AbstractMdiWidget::signal_requestSetupSave);
        // Stands in for the user in the file dialog. Several names in double quotes are how
        // QFileDialog takes a multiple selection as text, and the return value plays the part of
        // exec().
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            dialog.setDirectory(dir.path());
            dialog.selectFile(QStringLiteral("\"red.png\" \"blue.png\""));
            return int(QDialog::Accepted);
        });
        QString title;
        QSize minimum;
        // The captured locals stay valid because slot_configureWidget below does not return until
        // the dialog is closed. A failed comparison in here leaves just this lambda, so
        // answerConfiguration still closes the dialog.
        answerConfiguration([&](QDialog* dialog) {
            title = dialog->windowTitle();
            minimum = dialog->minimumSize();
            auto* add = dialog->findChild<QPushButton*>();
            QCOMPARE(add->text(), QStringLiteral("Add images"));
            add->click();
            auto* editor = dialog->findChild<QPlainTextEdit*>();
            // Below the two added paths the editor now holds a line of three blanks, an empty line
            // and the green path. The empty line is dropped, which leaves four paths.
            editor->appendPlainText(QStringLiteral("   \n\n") + green);
            auto* interval = dialog->findChild<QDoubleSpinBox*>();
            QCOMPARE(interval->value(), 0.5);
            QCOMPARE(interval->minimum(), 0.5);
            // The dialog works in seconds and the timer in milliseconds: 1.3 becomes 1300, and the
            // initial 0.5 is the 500 ms of a setup without an interval.
            interval->setValue(1.3);
        });
        widget->slot_configureWidget();
        QCOMPARE(title, QStringLiteral("Widget Configuration"));
        QCOMPARE(minimum, QSize(600, 400));
        QCOMPARE(widget->getImagePaths(),
                 QStringList({dir.filePath(QStringLiteral("red.png")), dir.filePath(QStringLiteral("blue.png")),
                              QStringLiteral("   "), green}));
        QCOMPARE(widget->getSwapTimer()->interval(), 1300);
        QVERIFY(widget->getSwapTimer()->isActive());
        QCOMPARE(saves.count(), 1);
        // The new list starts at its first image.
        QCOMPARE(shownColour(*widget), QColor(Qt::red));
        // Two ticks lead from index 0 to index 2, the path made of blanks, which cannot be loaded.
        for (int i = 0; i < 2; ++i)
            widget->slot_swapTick(true);
        QCOMPARE(widget->getLabel()->text(), QStringLiteral("Invalid image"));
    }

    void contextMenu()
    {
        auto widget = shownWidget({red}, QString());
        QVERIFY(widget);
        QStringList texts;
        // The menu blocks inside sendEvent below, so this runs in the menu's event loop and has to
        // close it for the test to go on. If no popup is open, texts stays empty and the last
        // comparison fails.
        QTimer::singleShot(0, [&texts]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), widget->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(widget.get(), &event);
        QCOMPARE(texts, QStringList({"Configure widget", "Copy widget", "-", "Close widget"}));
    }
};

VARNIX_TEST_MAIN(TestAMdiImage)
#include "tst_amdiimage.moc"
