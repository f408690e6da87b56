/*
 * Exercises small input widgets one by one: icon button, colour button, image label, vertical
 * label and line edit with history. The icon chooser, the colour dialog and the menus block in
 * their own event loop, so a test first arms onPopupMenu(), triggerMenuEntry() or onModalDialog()
 * and then makes the blocking call; the armed lambda runs 50 ms later, inside that loop. Functions
 * ending in _data supply the rows for the test of the same name. The icon tests share
 * AppIcons::userIcons, which initTestCase() fills once.
 */
#include "TestMain.h"
#include "lib/ui/AppIcons.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/ImageLabel.h"
#include "widgets/buttons/LineEditWithHistory.h"
#include "widgets/buttons/VerticalLabel.h"

#include <QColorDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

namespace {

QIcon colourIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Runs `action` on the popup menu once it is open (exec blocks the caller).
void onPopupMenu(std::function<void(QMenu*)> action)
{
    // The menu is null when no popup is open, and the action has to cope with that.
    // historyContextMenu() uses this to show that nothing opened.
    QTimer::singleShot(50, [action]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        action(menu);
        // Closing lets the blocked caller return, whatever the action did.
        if (menu)
            menu->close();
    });
}

void triggerMenuEntry(const QString& text)
{
    // QVERIFY and QFAIL record the failure but return only from this lambda, so onPopupMenu()
    // still closes the menu.
    onPopupMenu([text](QMenu* menu) {
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                a->trigger();
                return;
            }
        }
        QFAIL(qPrintable("no menu entry " + text));
    });
}

// Runs `action` on the modal dialog once it is open.
void onModalDialog(std::function<void(QWidget*)> action)
{
    // Unlike in onPopupMenu(), nothing closes the dialog here: the action itself must get it
    // accepted, rejected or closed, or the click that opened it does not return.
    QTimer::singleShot(50, [action]() { action(QApplication::activeModalWidget()); });
}

} // namespace

class TestButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconButtonSetName_data();
    void iconButtonSetName();
    void iconButtonChooser();
    void iconButtonChooserClosedChangesNothing();
    void iconButtonClear();
    void colorButtonSetColor_data();
    void colorButtonSetColor();
    void colorButtonDialog();
    void imageLabelScalesFromFullSize();
    void imageLabelWithoutPicture();
    void imageLabelDrop_data();
    void imageLabelDrop();
    void verticalLabel();
    void history_data();
    void history();
    void setHistoryIsSilentAndBounded();
    void historyContextMenu();
};

void TestButtons::initTestCase()
{
    // Emptied first, as the chooser test expects exactly two entries.
    AppIcons::userIcons.clear();
    AppIcons::userIcons.insert("red", colourIcon(Qt::red));
    AppIcons::userIcons.insert("blue", colourIcon(Qt::blue));
}

void TestButtons::iconButtonSetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("known") << "red" << true;
    QTest::newRow("unknown") << "nonexistent" << false;
    QTest::newRow("empty") << "" << false;
}

void TestButtons::iconButtonSetName()
{
    QFETCH(QString, name);
    QFETCH(bool, hasIcon);

    IconButton button;
    QCOMPARE(button.iconSize(), QSize(128, 128));
    QVERIFY(!button.autoDefault());
    QStringList order;
    connect(&button, &IconButton::signal_iconNameChanged, this, [&order](QString n) { order << "name:" + n; });
    connect(&button, &IconButton::signal_iconChanged, this,
            [&order](QIcon icon) { order << (icon.isNull() ? "icon:none" : "icon:set"); });
    for (int i = 0; i < 2; ++i) // the same name again emits again
        button.setIconName(name);
    QCOMPARE(button.iconName(), name);
    QCOMPARE(!button.icon().isNull(), hasIcon);
    // The name comes before the icon in both rounds: "red" gives name:red, icon:set, name:red,
    // icon:set. An unknown name is kept and announced too, just without an icon.
    const QStringList once{"name:" + name, hasIcon ? "icon:set" : "icon:none"};
    QCOMPARE(order, once + once);
}

void TestButtons::iconButtonChooser()
{
    IconButton button;
    QSignalSpy names(&button, &IconButton::signal_iconNameChanged);
    bool sawDialog = false;
    onModalDialog([&sawDialog](QWidget* dialog) {
        QVERIFY(dialog);
        sawDialog = true;
        QCOMPARE(dialog->windowTitle(), QString("Select icon with double click"));
        auto* list = dialog->findChild<QListWidget*>();
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("blue")); // map key order
        QCOMPARE(list->item(1)->text(), QString("red"));
        // Stands in for a real double click. It also has to end the dialog, as click() below
        // returns only then.
        emit list->itemDoubleClicked(list->item(1));
    });
    button.click();
    // A check that fails inside the lambda leaves only the lambda; this flag shows that it got
    // past the null check.
    QVERIFY(sawDialog);
    QCOMPARE(button.iconName(), QString("red"));
    QCOMPARE(names.count(), 1);
    QVERIFY(!button.icon().isNull());
}

void TestButtons::iconButtonChooserClosedChangesNothing()
{
    IconButton button;
    button.setIconName("blue");
    QSignalSpy names(&button, &IconButton::signal_iconNameChanged);
    onModalDialog([](QWidget* dialog) {
        QVERIFY(dialog);
        dialog->close();
    });
    button.click();
    QCOMPARE(names.count(), 0);
    QCOMPARE(button.iconName(), QString("blue"));
}

void TestButtons::iconButtonClear()
{
    IconButton button;
    button.setIconName("red");
    QSignalSpy names(&button, &IconButton::signal_iconNameChanged);
    QSignalSpy icons(&button, &IconButton::signal_iconChanged);
    // Armed before the emit below, which runs the connected handler and its menu directly and
    // returns once the menu is closed.
    triggerMenuEntry("Clear");
    emit button.customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(names.count(), 1);
    QCOMPARE(names.at(0).at(0).toString(), QString());
    QCOMPARE(icons.count(), 1);
    QVERIFY(button.icon().isNull());
}

void TestButtons::colorButtonSetColor_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("invalid") << QColor() << false;
    QTest::newRow("current") << QColor(Qt::green) << false;
    QTest::newRow("new") << QColor(0x12, 0x34, 0x56) << true;
}

void TestButtons::colorButtonSetColor()
{
    QFETCH(QColor, colour);
    QFETCH(bool, emitted);

    ColorButton button;
    QVERIFY(!button.color().isValid());
    QVERIFY(button.styleSheet().isEmpty());
    button.setColor(Qt::green);
    QSignalSpy spy(&button, &ColorButton::signal_colorChanged);
    button.setColor(colour);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    // Without a signal the green from before must remain. The new colour must show up in the style
    // sheet as #123456.
    const QColor expected = emitted ? colour : QColor(Qt::green);
    QCOMPARE(button.color(), expected);
    QCOMPARE(button.styleSheet(), "border: none; background-color: " + expected.name(QColor::HexRgb));
}

void TestButtons::colorButtonDialog()
{
    ColorButton button;
    button.setColor(Qt::green);
    QSignalSpy spy(&button, &ColorButton::signal_colorChanged);

    // The first round rejects and the second accepts. The spy is not cleared in between, so its
    // final count of one belongs to the accepted colour.
    onModalDialog([](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->currentColor(), QColor(Qt::green));
        dialog->reject();
    });
    button.click();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(button.color(), QColor(Qt::green));

    onModalDialog([](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        QVERIFY(dialog);
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    button.click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(button.color(), QColor(10, 20, 30));
}

void TestButtons::imageLabelScalesFromFullSize()
{
    ImageLabel label;
    label.resize(100, 100);
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    label.setImage(picture);
    // 400 x 200 keeps its ratio inside 100 x 100, so the width limits it and the height becomes
    // 50. In 300 x 300 it becomes 300 x 150.
    QCOMPARE(label.pixmap().size(), QSize(100, 50));

    label.resize(300, 300);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // On a shown widget the rescaling may come later than resize(), hence the waiting compare.
    QTRY_COMPARE(label.pixmap().size(), QSize(300, 150));
    QCOMPARE(label.image().size(), QSize(400, 200)); // never changed by scaling

    label.clearImage("no picture");
    QVERIFY(label.pixmap().isNull());
    QCOMPARE(label.text(), QString("no picture"));
}

void TestButtons::imageLabelWithoutPicture()
{
    ImageLabel label;
    label.setText("empty");
    label.resize(80, 80);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.resize(120, 120);
    // Gives a delayed rescale time to run. A QLabel holds either text or a pixmap, so setting even
    // a null pixmap would wipe the text.
    QTest::qWait(100);
    QVERIFY(label.pixmap().isNull());
    QCOMPARE(label.text(), QString("empty"));
}

void TestButtons::imageLabelDrop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("dropped"); // empty: no signal
    // The files need not exist, as the test compares only the path that is passed on.
    QTest::newRow("local file") << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")}
                                << "/tmp/a.png";
    QTest::newRow("no url") << QList<QUrl>{} << "";
    QTest::newRow("remote url") << QList<QUrl>{QUrl("https://example.org/a.png")} << "";
}

void TestButtons::imageLabelDrop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, dropped);

    ImageLabel label;
    QVERIFY(label.acceptDrops());
    QSignalSpy spy(&label, &ImageLabel::signal_fileDropped);
    QMimeData data;
    if (urls.isEmpty())
        data.setText("plain text");
    else
        data.setUrls(urls);

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &enter);
    // Entering is accepted for any URL, the remote one included; whether it names a local file
    // matters only at the drop.
    QCOMPARE(enter.isAccepted(), !urls.isEmpty());

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &drop);
    if (dropped.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), dropped);
    }
}

void TestButtons::verticalLabel()
{
    VerticalLabel label("Engine speed [rpm]");
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QSize plain = label.sizeHint();
    const QSize plainMin = label.minimumSizeHint();
    QVERIFY(plain.width() > plain.height());

    label.setVertical(true);
    QCOMPARE(label.sizeHint(), plain.transposed());
    QCOMPARE(label.minimumSizeHint(), plainMin.transposed());
    QCOMPARE(label.alignment(), Qt::Alignment(Qt::AlignCenter));

    label.setAlignment(Qt::AlignRight);
    // After turning back, the alignment set last while vertical is in force, not the left and top
    // from the start.
    label.setVertical(false);
    QCOMPARE(label.sizeHint(), label.QLabel::sizeHint());
    QCOMPARE(label.alignment(), Qt::Alignment(Qt::AlignRight));

    // Painted upright text turned: the ink is taller than wide.
    label.setAlignment(Qt::AlignCenter);
    label.setVertical(true);
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    // The bounds start inverted, so the first dark pixel sets all four. Without any ink maxX stays
    // -1, which the check after the loops catches.
    int minX = image.width(), maxX = -1, minY = image.height(), maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
                minY = qMin(minY, y);
                maxY = qMax(maxY, y);
            }
        }
    }
    QVERIFY(maxX >= 0);
    QVERIFY(maxY - minY > 2 * (maxX - minX));
}

void TestButtons::history_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<int>("emissions");

    // "a", "b", "a" passes through [a], [b, a] and [a, b], with one signal for each step.
    QTest::newRow("repeat moves to front") << QStringList{"a", "b", "a"} << QStringList{"a", "b"} << 3;
    // The third call finds "b" already in front, so there are only two signals.
    QTest::newRow("newest again emits nothing") << QStringList{"a", "b", "b"} << QStringList{"b", "a"} << 2;
    QTest::newRow("empty into empty history") << QStringList{""} << QStringList{} << 0;
    QTest::newRow("empty after entries") << QStringList{"a", ""} << QStringList{"", "a"} << 2;
    QStringList eleven;
    QStringList newestTen;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("mail%1@example.org").arg(i);
    for (int i = 11; i >= 2; --i)
        newestTen << QStringLiteral("mail%1@example.org").arg(i);
    // The eleventh entry pushes out mail1, the oldest, and mail11 stands first.
    QTest::newRow("eleven keep ten newest") << eleven << newestTen << 11;
}

void TestButtons::history()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, history);
    QFETCH(int, emissions);

    LineEditWithHistory edit;
    QSignalSpy spy(&edit, &LineEditWithHistory::signal_historyChanged);
    for (const QString& entry : entries) {
        edit.setText(entry);
        edit.addToHistory();
    }
    QCOMPARE(edit.history(), history);
    QCOMPARE(spy.count(), emissions);
    // The signal carries the whole list, so the last emission equals history().
    if (emissions > 0)
        QCOMPARE(spy.last().at(0).toStringList(), history);
}

void TestButtons::setHistoryIsSilentAndBounded()
{
    LineEditWithHistory edit;
    QSignalSpy spy(&edit, &LineEditWithHistory::signal_historyChanged);
    QStringList stored;
    for (int i = 0; i < 12; ++i)
        stored << QString::number(i);
    // Makes 13 entries with "0" twice. Dropping the repeat and then cutting to ten leaves 0 to 9;
    // with the repeat still counted, the last would be 8.
    stored.insert(1, "0");
    edit.setHistory(stored);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(edit.history().size(), 10);
    QCOMPARE(edit.history().first(), QString("0"));
    QCOMPARE(edit.history().last(), QString("9"));
}

void TestButtons::historyContextMenu()
{
    LineEditWithHistory edit;
    // Without history no menu opens (not even the usual edit menu).
    bool opened = true;
    // The flag starts true, so it turns false only if the timer ran and found no popup. With no
    // menu to block, the emit returns at once, and the 100 ms wait lets the 50 ms timer fire while
    // the captured flag is still in scope.
    onPopupMenu([&opened](QMenu* menu) { opened = menu != nullptr; });
    emit edit.customContextMenuRequested(QPoint(2, 2));
    QTest::qWait(100);
    QVERIFY(!opened);

    edit.setHistory({"newest@example.org", "Smith & Sons"});
    QStringList listed;
    onPopupMenu([&listed](QMenu* menu) {
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            listed << a->text();
        // Picks the second entry. Its action text doubles the "&", since a single one marks a
        // mnemonic, while the edit must receive the stored text with one.
        menu->actions().at(1)->trigger();
    });
    emit edit.customContextMenuRequested(QPoint(2, 2));
    QCOMPARE(listed, (QStringList{"newest@example.org", "Smith && Sons"}));
    QCOMPARE(edit.text(), QString("Smith & Sons"));
}

// The class uses Q_OBJECT in a .cpp file, so its moc code has to be included after the definition.
VARNIX_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
