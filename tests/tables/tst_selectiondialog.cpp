/*
 * Exercises a dialog that offers entries in a filtered two-column table and returns the chosen
 * one. A test fills it with channel setups, plain names or run channels, acts through the filter
 * field, the table or the check box, and reads back the result and the choice. The dialog receives
 * raw pointers, so the test class owns the setups and channels and keeps them until its end. The
 * state of the check box is stored in the settings and reaches later dialogs, so tests that depend
 * on it set it first.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "tables/SelectionDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

struct SetupRow_t
{
    // The key appears in the first table column and the name in the second; the filter looks at
    // both.
    const char* key;
    const char* name;
};

// Keys and display names the filter cases refer to.
const SetupRow_t filterRows[] = {
    {"engine_speed_rpm", "Engine speed"}, {"engineTemp", "Road speed"}, // "engine" only in the key, "speed" only in the name
    {"speed_of_engine", "Shaft"},         {"road_speed", "Road Speed"}, {"oil", "Oil temperature"},
};

// Reads the first column through the view's own model, so the result holds just the rows that pass
// the filter, in the order shown.
QStringList shownKeys(SelectionDialog& dialog)
{
    auto* view = dialog.findChild<QTableView*>();
    QStringList keys;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        keys << view->model()->index(row, 0).data().toString();
    return keys;
}

QTableView* viewOf(SelectionDialog& dialog)
{
    return dialog.findChild<QTableView*>();
}

QCheckBox* hideBoxOf(SelectionDialog& dialog)
{
    // The object name equals the last part of the settings key under which the box state is
    // stored.
    return dialog.findChild<QCheckBox*>(QStringLiteral("channelSelection/hideUnavailableChannels"));
}

} // namespace

class TestSelectionDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Non-owning and in the order of filterRows. Tests pick expected results by position, for
    // example 3 for road_speed and 4 for oil, so a new row belongs at the end.
    QList<ChannelSetup*> setups;
    // Grows with each makeSetups call and is never emptied. Holding pointers keeps the setups at
    // fixed addresses when the vector reallocates, so those already given to a dialog stay valid.
    std::vector<std::unique_ptr<ChannelSetup>> ownedSetups;
    std::vector<std::unique_ptr<RunChannel>> ownedChannels;

    // Builds numbered entries, key0 with Name 0, key1 with Name 1 and so on, for tests that need a
    // certain number of rows but not their content.
    QList<ChannelSetup*> makeSetups(int count)
    {
        QList<ChannelSetup*> list;
        for (int i = 0; i < count; ++i) {
            auto setup = std::make_unique<ChannelSetup>();
            setup->key = QStringLiteral("key%1").arg(i);
            setup->displayName = QStringLiteral("Name %1").arg(i);
            // The raw pointer is taken before the move, which leaves the local one empty.
            list << setup.get();
            ownedSetups.push_back(std::move(setup));
        }
        return list;
    }

    // The display name is the key in capitals, so C_a is shown beside C_A and the two columns stay
    // distinguishable. The returned pointer remains owned by ownedChannels.
    RunChannel* makeChannel(const QString& key, bool available)
    {
        auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
        channel->setup->key = key;
        channel->setup->displayName = key.toUpper();
        channel->available = available;
        ownedChannels.push_back(std::move(channel));
        return ownedChannels.back().get();
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        // The colours are initialised once here, before any test builds a dialog.
        AppColors::init(false);
        for (const SetupRow_t& row : filterRows) {
            auto setup = std::make_unique<ChannelSetup>();
            setup->key = QLatin1String(row.key);
            setup->displayName = QLatin1String(row.name);
            setups << setup.get();
            ownedSetups.push_back(std::move(setup));
        }
    }

    void layout()
    {
        SelectionDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Item"));
        QCOMPARE(dialog.size(), QSize(800, 600));
        QCOMPARE(dialog.findChild<QLineEdit*>()->placeholderText(), QStringLiteral("Filter"));
        QCOMPARE(hideBoxOf(dialog)->text(), QStringLiteral("Hide unavailable channels"));
        dialog.setChannels(setups);
        // Plain setups have no available flag to filter by, so the box is hidden for them.
        // isHidden reads the explicit flag; isVisible would be false in any case, as this dialog
        // is never shown.
        QVERIFY(hideBoxOf(dialog)->isHidden());
        QCOMPARE(viewOf(dialog)->model()->columnCount(), 2);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("keys");
        const QStringList all = {"engine_speed_rpm", "engineTemp", "speed_of_engine", "road_speed", "oil"};
        QTest::newRow("empty") << "" << all;
        // The words must meet in one column. engineTemp has "engine" in its key and "speed" only
        // in its name, Road speed, so it drops out, while speed_of_engine matches with its key
        // alone.
        QTest::newRow("two words, same column, any order")
            << "engine speed" << QStringList{"engine_speed_rpm", "speed_of_engine"};
        QTest::newRow("reversed words") << "speed engine" << QStringList{"engine_speed_rpm", "speed_of_engine"};
        QTest::newRow("double space changes nothing")
            << "engine  speed" << QStringList{"engine_speed_rpm", "speed_of_engine"};
        QTest::newRow("case ignored") << "ENGINE" << QStringList{"engine_speed_rpm", "engineTemp", "speed_of_engine"};
        // The text is a regular expression, matched without regard to case. r.ad finds the key
        // road_speed, and also engineTemp through its name Road speed.
        QTest::newRow("dot is any character") << "r.ad" << QStringList{"engineTemp", "road_speed"};
        QTest::newRow("display name matches") << "temperature" << QStringList{"oil"};
        // An open group is not a valid expression, and it yields an empty list instead of the full
        // or the previous one.
        QTest::newRow("lone parenthesis empties") << "(" << QStringList{};
        QTest::newRow("no match") << "gearbox" << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, keys);
        SelectionDialog dialog;
        dialog.setChannels(setups);
        auto* edit = dialog.findChild<QLineEdit*>();
        // This also makes the empty pattern a real change: a QLineEdit does not send textChanged
        // when it is given the text it already holds.
        edit->setText(QStringLiteral("zzz")); // matches nothing, so no row is current yet
        edit->setText(pattern);
        QCOMPARE(shownKeys(dialog), keys);
        // A matching filter makes the first row current, so OK takes it.
        QCOMPARE(viewOf(dialog)->currentIndex().isValid(), !keys.isEmpty());
    }

    void invalidFilterRecovers()
    {
        SelectionDialog dialog;
        dialog.setChannels(setups);
        auto* edit = dialog.findChild<QLineEdit*>();
        // Typing a group passes through this invalid state. The list is empty until the closing
        // parenthesis makes the expression valid again.
        edit->setText(QStringLiteral("oil("));
        QVERIFY(shownKeys(dialog).isEmpty());
        edit->setText(QStringLiteral("oil(.*)"));
        QCOMPARE(shownKeys(dialog), QStringList{"oil"});
        edit->setText(QString());
        QCOMPARE(shownKeys(dialog).size(), 5);
    }

    void okWithoutCurrentRowRejects()
    {
        SelectionDialog dialog;
        dialog.setChannels(setups);
        // Filling the table does not make a row current by itself; that takes a filter text, a key
        // or a click.
        QVERIFY(!viewOf(dialog)->currentIndex().isValid());
        dialog.slot_acceptDialog();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.selectedChannel(), nullptr);

        // A dialog without entries takes the same path: there is no current row, so accepting it
        // turns into a rejection with no channel.
        SelectionDialog empty;
        empty.setChannels({});
        empty.slot_acceptDialog();
        QCOMPARE(empty.result(), int(QDialog::Rejected));
        QCOMPARE(empty.selectedChannel(), nullptr);
    }

    void typingAndReturnAccepts()
    {
        SelectionDialog dialog;
        dialog.setChannels(setups);
        dialog.show();
        // The keys are sent to a real window, so the test waits until it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>();
        // "road" leaves engineTemp, through its name, and road_speed. The filter makes the first
        // of them current, Down moves to the second, and Return accepts it, which is entry 3 of
        // the full list.
        QTest::keyClicks(edit, QStringLiteral("road"));
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedChannel(), setups.at(3));
    }

    void keysMoveCurrentRow_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedRow");
        // Twelve rows, 0 .. 11.
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << 4;
        QTest::newRow("up") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("up on the first row") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("down on the last row") << 11 << int(Qt::Key_Down) << 11;
        // A page is five rows, whatever the height of the view: 2 goes to 7 and 8 to 3. Moves past
        // either end stop at the last or first row, so 9 goes to 11 and 2 to 0.
        QTest::newRow("page down") << 2 << int(Qt::Key_PageDown) << 7;
        QTest::newRow("page down five before the end") << 6 << int(Qt::Key_PageDown) << 11;
        QTest::newRow("page down nearer the end") << 9 << int(Qt::Key_PageDown) << 11;
        QTest::newRow("page up") << 8 << int(Qt::Key_PageUp) << 3;
        QTest::newRow("page up near the start") << 2 << int(Qt::Key_PageUp) << 0;
        // A start row of -1 stands for no current row. The keys do not create one, not even the
        // first.
        QTest::newRow("no current row: nothing moves") << -1 << int(Qt::Key_Down) << -1;
        QTest::newRow("no current row: page up") << -1 << int(Qt::Key_PageUp) << -1;
    }

    void keysMoveCurrentRow()
    {
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(int, expectedRow);
        SelectionDialog dialog;
        dialog.setChannels(makeSetups(12));
        QTableView* view = viewOf(dialog);
        if (startRow >= 0)
            view->setCurrentIndex(view->model()->index(startRow, 0));
        auto* edit = dialog.findChild<QLineEdit*>();
        // The event is handed straight to the dialog's filter with the field as its receiver, so
        // neither a visible window nor keyboard focus is needed.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QVERIFY(dialog.eventFilter(edit, &press)); // consumed, moved or not
        // An invalid index reports row -1, so this comparison also covers the cases without a
        // current row.
        QCOMPARE(view->currentIndex().row(), expectedRow);
    }

    void otherKeysReachTheField()
    {
        SelectionDialog dialog;
        auto* edit = dialog.findChild<QLineEdit*>();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // A false result lets the event go on to the field; otherwise nothing could be typed
        // there.
        QVERIFY(!dialog.eventFilter(edit, &press));
    }

    void focusSelectsTheFilterText_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("selected");
        QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("other") << int(Qt::OtherFocusReason) << true;
        // A click places the cursor in the text, and selecting everything would undo that.
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    }

    void focusSelectsTheFilterText()
    {
        QFETCH(int, reason);
        QFETCH(bool, selected);
        SelectionDialog dialog;
        auto* edit = dialog.findChild<QLineEdit*>();
        edit->setText(QStringLiteral("engine"));
        // With the selection cleared, selected text found below can only come from the focus
        // event.
        edit->deselect();
        QFocusEvent focusIn(QEvent::FocusIn, Qt::FocusReason(reason));
        dialog.eventFilter(edit, &focusIn);
        QCOMPARE(edit->selectedText(), selected ? QStringLiteral("engine") : QString());
    }

    void doubleClickAcceptsThatRow()
    {
        SelectionDialog dialog;
        dialog.setChannels(setups);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* view = viewOf(dialog);
        view->setCurrentIndex(view->model()->index(0, 0));
        // The cell lies in the second column, so the click need not hit the key to choose the row.
        const QRect cell = view->visualRect(view->model()->index(2, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The single click may have moved the current row to 2. Going back to row 0 makes sure
        // that the accepted row comes from the double click.
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedChannel(), setups.at(2));
    }

    void filteredRowMapsToItsItem()
    {
        SelectionDialog dialog;
        dialog.setChannels(setups);
        // The one remaining row is row 0 of the view but entry 4 of the list. Without mapping the
        // row back through the filter, the dialog would return engine_speed_rpm.
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("oil"));
        dialog.slot_acceptDialog();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedChannel(), setups.at(4));
    }

    void namedItemsShowTheNameTwice()
    {
        SelectionDialog dialog;
        dialog.setNamedItems({{"vehicleMass", "Vehicle mass"}, {"gearRatio", "Gear ratio"}});
        QVERIFY(hideBoxOf(dialog)->isHidden());
        QAbstractItemModel* model = viewOf(dialog)->model();
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("gearRatio"));
        // Both columns repeat the first string of the pair, so "Gear ratio" does not appear in
        // either cell checked here.
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("gearRatio"));
        QCOMPARE(dialog.selectedName(), QString());
        dialog.slot_activated(model->index(1, 0));
        QCOMPARE(dialog.selectedName(), QStringLiteral("gearRatio"));
    }

    void unavailableChannels_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("shown grey") << false;
        QTest::newRow("hidden") << true;
    }

    void unavailableChannels()
    {
        QFETCH(bool, hide);
        const QList<RunChannel*> list = {makeChannel("C_a", true), makeChannel("C_b", false), makeChannel("C_c", true)};
        {
            SelectionDialog dialog;
            // Set before the channels are handed over, so the list is built with this state and
            // does not depend on what an earlier dialog stored.
            hideBoxOf(dialog)->setChecked(hide);
            dialog.setChannelIds(list);
            QVERIFY(!hideBoxOf(dialog)->isHidden());
            QAbstractItemModel* model = viewOf(dialog)->model();
            QCOMPARE(shownKeys(dialog), hide ? (QStringList{"C_a", "C_c"}) : (QStringList{"C_a", "C_b", "C_c"}));
            QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).isValid(), false);
            if (!hide) {
                // An unavailable channel is marked grey across the whole row, while the available
                // one above has no background of its own.
                for (int column = 0; column < 2; ++column)
                    QCOMPARE(model->index(1, column).data(Qt::BackgroundRole).value<QBrush>().color(),
                             QColor(128, 128, 128));
            }
            // The row after the hidden one stands for its own channel.
            dialog.slot_activated(model->index(1, 0));
            // Row 1 is C_c when C_b is hidden and C_b otherwise. In the second case an unavailable
            // channel is chosen, so grey rows can still be activated.
            QCOMPARE(dialog.selectedChannelId(), list.at(hide ? 2 : 1));
        }
        // The state carries to the next dialog and is stored.
        QCOMPARE(MySettings::instance()
                     .value(QStringLiteral("UserSetting/channelSelection/hideUnavailableChannels"))
                     .toBool(),
                 hide);
        SelectionDialog next;
        QCOMPARE(hideBoxOf(next)->isChecked(), hide);
    }

    void toggleRebuildsAndClearsCurrent()
    {
        const QList<RunChannel*> list = {makeChannel("C_x", false), makeChannel("C_y", true)};
        SelectionDialog dialog;
        // The last case of unavailableChannels leaves the stored state switched on, so it is
        // switched off here before the list is filled.
        hideBoxOf(dialog)->setChecked(false);
        dialog.setChannelIds(list);
        QTableView* view = viewOf(dialog);
        view->setCurrentIndex(view->model()->index(0, 0));
        hideBoxOf(dialog)->setChecked(true);
        QCOMPARE(shownKeys(dialog), QStringList{"C_y"});
        // The current row was C_x, which is now gone. The current index becomes invalid instead of
        // moving to C_y, so accepting at this point would not pick a channel the user never chose.
        QVERIFY(!view->currentIndex().isValid());
        hideBoxOf(dialog)->setChecked(false);
        QCOMPARE(shownKeys(dialog), (QStringList{"C_x", "C_y"}));
    }
};

VARNIX_TEST_MAIN(TestSelectionDialog)
#include "tst_selectiondialog.moc"
