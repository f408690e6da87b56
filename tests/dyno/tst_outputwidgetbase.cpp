// The base of the output tiles: showing and hiding through the show box, the
// protected configuration, refresh through the SETTINGS tab's setup hook.

#include "TestMain.h"

#include "dyno/AbstractOutputWidget.h"
#include "dyno/Settings.h"
#include "lib/MessageCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QtTest>

namespace {

// Replaces the two overridable steps of a tile with log entries, so a test can read which steps
// the base class ran and in what order.
class RecordingTile : public AbstractOutputWidget
{
public:
    using AbstractOutputWidget::AbstractOutputWidget;
    // One list for all steps, because separate counters would lose their order.
    // refreshHandsControlsToSettings() adds its own entry to it.
    QStringList calls;
    void updateAppearance() override { calls << QStringLiteral("updateAppearance"); }
    void validateArguments() override { calls << QStringLiteral("validateArguments"); }
};

} // namespace

// Each function builds its own tile on the stack. Hooks set through static functions outlive the
// tile, so the tests that set one put the previous one back.
class TestOutputWidgetBase : public QObject
{
    Q_OBJECT

private slots:
    void frameAndParts()
    {
        RecordingTile tile;
        QCOMPARE(tile.frameShape(), QFrame::StyledPanel);
        QCOMPARE(tile.frameShadow(), QFrame::Sunken);
        QVERIFY(tile.iconLabel->hasScaledContents());
        QVERIFY(tile.name.isEmpty());
        QCOMPARE(tile.configDialog->parent(), &tile);
        QCOMPARE(tile.configDialog->minimumWidth(), 500);
        // Size, minimum and maximum must all become 36 x 36: with equal limits a layout can
        // neither stretch nor squeeze the icon.
        tile.setIconSize(36);
        QCOMPARE(tile.iconLabel->size(), QSize(36, 36));
        QCOMPARE(tile.iconLabel->minimumSize(), QSize(36, 36));
        QCOMPARE(tile.iconLabel->maximumSize(), QSize(36, 36));
    }

    void showBoxShowsAndHides()
    {
        RecordingTile tile;
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // The tile has just been shown directly, yet isShown() is false as long as the show box is
        // not ticked.
        QVERIFY(!tile.isShown());
        tile.showCheckBox->setChecked(true);
        QVERIFY(tile.isVisible());
        QVERIFY(tile.isShown());
        tile.showCheckBox->setChecked(false);
        QVERIFY(!tile.isVisible());
        // setChecked() signals only a change of state, so the sequence on, off, on makes each call
        // take effect, and the last one proves that hiding can be undone.
        tile.showCheckBox->setChecked(true);
        QVERIFY(tile.isVisible());
    }

    void removeFromUseHidesEverything()
    {
        QWidget page;
        // Declared after the page, so the tile is destroyed first, while the controls that now
        // belong to the page still exist.
        RecordingTile tile;
        // The controls as a settings page would hold them.
        for (QWidget* w : {static_cast<QWidget*>(tile.setupLabel), static_cast<QWidget*>(tile.showCheckBox),
                           static_cast<QWidget*>(tile.protectCheckBox)}) {
            // Changing the parent hides a widget, so show() has to follow; otherwise the
            // isHidden() checks at the end would pass without removeFromUse() doing anything.
            w->setParent(&page);
            w->show();
        }
        page.show();
        tile.show();
        tile.showCheckBox->setChecked(true);
        tile.removeFromUse();
        QVERIFY(!tile.isVisible());
        QVERIFY(!tile.isShown());
        QVERIFY(tile.setupLabel->isHidden());
        QVERIFY(tile.showCheckBox->isHidden());
        QVERIFY(tile.protectCheckBox->isHidden());
    }

    void openConfiguration_data()
    {
        QTest::addColumn<bool>("protectedTile");
        QTest::addColumn<int>("dialogResult");
        // The dialog result of this row goes unused, because a protected tile must not open the
        // dialog at all.
        QTest::newRow("protected") << true << int(QDialog::Accepted);
        QTest::newRow("accepted") << false << int(QDialog::Accepted);
        QTest::newRow("rejected") << false << int(QDialog::Rejected);
    }

    void openConfiguration()
    {
        QFETCH(bool, protectedTile);
        QFETCH(int, dialogResult);
        MessageCapture capture;
        RecordingTile tile;
        tile.protectCheckBox->setChecked(protectedTile);
        int runs = 0;
        bool quietWhileOpen = false;
        QDialog* ran = nullptr;
        // Stands in for running the dialog, so the test does not wait for a user. The lambda
        // refers to local variables and must not stay installed beyond this function.
        const auto previous = AbstractOutputWidget::setDialogRunner([&](QDialog& dialog) -> int {
            ++runs;
            // Nothing has run yet while the dialog is open.
            quietWhileOpen = tile.calls.isEmpty();
            ran = &dialog;
            return dialogResult;
        });
        tile.openConfiguration();
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the runner installed with dangling references.
        AbstractOutputWidget::setDialogRunner(previous);
        if (protectedTile) {
            QCOMPARE(runs, 0);
            QCOMPARE(capture.count(), 1);
            QCOMPARE(capture.lastText(), QStringLiteral("Configuration protected"));
            QCOMPARE(capture.messages().first().kind, MessageKind::Info);
            QCOMPARE(capture.messages().first().parent.data(), &tile);
            QVERIFY(tile.calls.isEmpty());
        } else {
            QCOMPARE(runs, 1);
            QVERIFY(quietWhileOpen);
            QCOMPARE(ran, tile.configDialog);
            QCOMPARE(capture.count(), 0);
            // Both unprotected rows expect the same two steps in this order: a rejected dialog
            // updates the tile just as an accepted one does.
            QCOMPARE(tile.calls, QStringList({"updateAppearance", "validateArguments"}));
        }
    }

    // refresh() passes the tile's three setup controls and its name, used as the key prefix, to
    // the placement hook of Settings.
    void refreshHandsControlsToSettings()
    {
        RecordingTile tile;
        tile.name = QStringLiteral("outputSetup-relay-0-");
        QList<QList<QObject*>> handed;
        QStringList prefixes;
        const auto previous = Settings::outputSetupPlacement().set(
            [&](QWidget* label, QCheckBox* inUse, QCheckBox* protection, const QString& prefix) {
                handed.append({label, inUse, protection});
                prefixes << prefix;
                // Logged in the tile's own list, so the final comparison proves that the hook runs
                // before updateAppearance(). It also shows that refresh() does not call
                // validateArguments().
                tile.calls << QStringLiteral("hook");
            });
        tile.refresh();
        Settings::outputSetupPlacement().set(previous);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first(), (QList<QObject*>{tile.setupLabel, tile.showCheckBox, tile.protectCheckBox}));
        QCOMPARE(prefixes, QStringList({"outputSetup-relay-0-"}));
        QCOMPARE(tile.calls, QStringList({"hook", "updateAppearance"}));
    }

    void iconShownFromItsLargePixmap()
    {
        RecordingTile tile;
        QPixmap red(256, 256);
        red.fill(Qt::red);
        // The label must receive the full 256 x 256 pixmap, not one reduced to the icon size, as
        // scaling is left to the label's scaled contents.
        tile.slot_iconChanged(QIcon(red));
        const QPixmap shown = tile.iconLabel->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), QSize(256, 256));
        QCOMPARE(shown.toImage().pixelColor(128, 128), QColor(Qt::red));
    }
};

VARNIX_TEST_MAIN(TestOutputWidgetBase)
#include "tst_outputwidgetbase.moc"
