#include "TestMain.h"
#include "CanTableImports.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanInputsModel.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/IndicationColor.h"
#include "widgets/tableview/MyTableView.h"

#include <QApplication>
#include <QMenu>
#include <QGlyphRun>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// The entries of a menu as "text" and "text (off)" for a disabled one, "--" a separator.
QStringList menuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator()
                        ? QStringLiteral("--")
                        : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

} // namespace

// Pictures of the CAN input table in a view, with its context menu opened with
// and without a selection. The pictures go to $VARNIX_SCREENSHOT_DIR for a look
// by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_can tst_caninputsshots
class TestCanInputsShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void pictures()
    {
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importDbc(model, dir.filePath(QStringLiteral("car.dbc")),
                                           "BO_ 2364540158 Engine: 8 ECU\n"
                                           " SG_ Speed : 7|16@0+ (0.125,0) [0|8031.875] \"rpm\" X\n"
                                           " SG_ Coolant : 16|8@1- (1,-40) [-40|215] \"\xC2\xB0"
                                           "C\" X\n"
                                           "BO_ 512 Mux: 8 ECU\n"
                                           " SG_ Selector M : 7|4@0+ (1,0) [0|15] \"\" X\n"
                                           " SG_ Oil m1 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n"
                                           " SG_ Fuel m2 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n"));
        QCOMPARE(model.rowCount(), 4);
        model.channelAt(1)->timeoutEnable = true;

        MyTableView view(nullptr, QStringLiteral("tableView_can_inputs"));
        view.setModel(&model);
        model.connectView(&view);
        view.resize(1200, 300);
        view.move(0, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        struct Shot
        {
            QString name;
            QList<int> rows;
            QStringList entries;
        };
        // Without a selection only the list's own entries; the CAN monitor is
        // not in this edition, so it stays disabled.
        const QStringList common = {"--", "Undo Add", "--", "Show CAN monitor (off)", "--"};
        const QStringList imports = {"Import Ecumaster .canx", "Import .DBC file", "Simulate Ecumaster .trace"};
        const QList<Shot> shots = {
            {"can_menu_no_selection", {}, QStringList{"New        -  N", "--", "Import from file"} + common + imports},
            {"can_menu_rows",
             {0, 2},
             QStringList{"Edit       -  Enter", "Delete     -  Del", "Duplicate  -  D", "New        -  N", "--",
                         "Move up    -  Alt+Up", "Move down  -  Alt+Down", "--", "Export to file", "Import from file"}
                 + common + QStringList{"Swap channel", "J1939 change source address", "Change CAN IDs", "--"}
                 + imports}};
        for (const Shot& shot : shots) {
            QString shotError = QStringLiteral("no menu opened");
            QStringList entries;
            TestUtil::whenPopupOpens([&](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                if (menu) {
                    entries = menuEntries(menu);
                    shotError = TestUtil::saveScreenshot(shot.name, {&view, menu});
                }
                popup->close();
            });
            view.tableView->clearSelection();
            for (int row : shot.rows)
                view.selectRow(row);
            emit view.signal_contextMenuEvent(shot.rows, 0, view.mapToGlobal(QPoint(300, 80)));
            QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
            QCOMPARE(entries, shot.entries);
            QList<int> selected;
            for (const QModelIndex& index : view.tableView->selectionModel()->selectedRows())
                selected << index.row();
            std::sort(selected.begin(), selected.end());
            QCOMPARE(selected, shot.rows);
        }
    }

    // Inputs with value tables in the table as a user sees them, in the fonts the
    // program sets: the Value and Timeout columns show each value with its label
    // and the enumerated unit's sign, and every sign is drawn from a font that
    // has it, not as a box.
    void labelledValues()
    {
        const QFont previousFont = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        AppFonts::init();
        CanInputsModel model(false);
        QVERIFY(CanTableImports::importDbc(model, dir.filePath(QStringLiteral("labels.dbc")),
                                           "BO_ 869 Cruise: 8 DSU\n"
                                           " SG_ State : 8|2@1+ (1,0) [0|3] \"\" X\n"
                                           " SG_ Speed : 16|16@1+ (0.01,0) [0|655.35] \"km/h\" X\n"
                                           " SG_ Boost : 32|16@1+ (0.01,0) [0|655.35] \"bar\" X\n"
                                           "VAL_ 869 State 1 \"Armed\" 2 \"Engaged\" ;\n"
                                           "VAL_ 869 Speed 65535 \"SNA\" ;\n"
                                           "VAL_ 869 Boost 65535 \"SNA\" ;\n"));
        QCOMPARE(model.rowCount(), 3);
        model.channelAt(0)->timeoutEnable = true;
        // Live rows take the indication colour, which a theme would give.
        const QColor previousIndication = indicationColor;
        indicationColor = QColor(175, 255, 175);
        // State 1, speed raw 5432, boost raw 65535 (bytes in Intel order).
        model.slot_newCanFrameBatch({canFrame_t{0x00013815FFFF0000ull, 869, 0}});

        MyTableView view(nullptr, QStringLiteral("tableView_can_inputs"));
        view.setModel(&model);
        model.connectView(&view);
        view.resize(1200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage picture = TestUtil::shoot(&view, QStringLiteral("can_labelled_values"));
        QVERIFY(!picture.isNull());

        const QString sign = Units::getUnit(QuantityEnumerated, QString())->name;
        QCOMPARE(sign, QStringLiteral("Ⓔ"));
        const bool signDrawn = AppFonts::canDraw(sign.toUcs4().first());
        if (!signDrawn && TestUtil::missingToolFails())
            QFAIL("no installed font draws the enumerated unit's sign (scripts/install-deps.sh installs one)");
        // Where no font has it, the sign is left out rather than shown as a box
        // (no font maps a noncharacter such as U+FDD0).
        QCOMPARE(AppFonts::drawable(QStringLiteral("set 0\uFDD0") + sign),
                 QStringLiteral("set 0") + (signDrawn ? sign : QString()));
        const QString unit = signDrawn ? sign : QString();
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row, 1), Qt::DisplayRole).toString();
        QCOMPARE(shown, (QStringList{"1 Armed" + unit, "54.32 unknown" + unit, "655.35 SNA" + unit}));
        const QString timeout = model.data(model.index(0, 13), Qt::DisplayRole).toString();
        QCOMPARE(timeout, "after 1s set 0" + unit);

        for (const QString& text : shown + QStringList{timeout}) {
            QTextLayout layout(text, view.tableView->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QString family = run.rawFont().familyName();
                // Glyph 0 is a font's box for a sign it lacks.
                QVERIFY2(!run.glyphIndexes().contains(0u),
                         qPrintable(QStringLiteral("%1 has a missing sign in %2").arg(text, family)));
                // The fallback draws the sign only, never the table's own letters.
                if (AppFonts::symbolFallbacks.contains(family, Qt::CaseInsensitive))
                    QVERIFY2(run.glyphIndexes().size() == 1,
                             qPrintable(QStringLiteral("%1 drawn in %2").arg(text, family)));
            }
        }
        indicationColor = previousIndication;
        QApplication::setFont(previousFont);
    }
};

VARNIX_TEST_MAIN(TestCanInputsShots)
#include "tst_caninputsshots.moc"
