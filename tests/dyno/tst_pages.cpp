// Page groups of the dyno settings: inner pages and their access keys, Notes
// editors kept in the settings file, section titles, hidden group tabs and the
// visibility of single rows.
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "app/access/ACMTabWidget.h"
#include "dyno/DynoSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

namespace {

// An open limit, for the addSetting() call that must spell out its middle arguments to reach the
// last one.
constexpr double inf = std::numeric_limits<double>::infinity();

// Inner pages sit inside a scroll area, which this unwraps. A tab holding something else, such as
// the Help label, or an index out of range gives null. The group itself must not be null.
QWidget* pageOf(QTabWidget* group, int i)
{
    auto* scroll = qobject_cast<QScrollArea*>(group->widget(i));
    return scroll ? scroll->widget() : nullptr;
}

// Accepts null, so it can be chained with pageOf(); a page with another kind of layout gives null
// too.
QFormLayout* formOf(QWidget* page)
{
    return page ? qobject_cast<QFormLayout*>(page->layout()) : nullptr;
}

// The widgets of the form's rows in order: field of a two-column row, or the spanning widget.
QList<QWidget*> rowWidgets(QFormLayout* form)
{
    // The form must not be null. Rows without a widget are left out, so an index into the result
    // equals the row number only when every row has one.
    QList<QWidget*> result;
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem* item = form->itemAt(r, QFormLayout::FieldRole);
        if (!item)
            item = form->itemAt(r, QFormLayout::SpanningRole);
        if (item && item->widget())
            result.append(item->widget());
    }
    return result;
}

// A null widget or an unset property gives an empty string, so a comparison with the expected key
// fails instead of crashing.
QString acmKey(QWidget* w)
{
    return w ? w->property("acmKey").toString() : QString();
}

} // namespace

// The tests follow the way a page is built: addSetting() and addSectionTitle() collect entries,
// and the next addGroup() or addSinglePageGroup() lays them out in a new tab and empties the
// collection. Declarations must therefore come before the call that places them. Every test that
// needs a registry creates its own fixture.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void groupPages_data();
    void groupPages();
    void notesEditorKeepsText();
    void sectionTitles();
    void hiddenRowAndSetSettingVisible();
    void singlePageGroup();
    void groupTabsInCallOrder();
    void fewerInstancesThanPages();
    void formLabelOfOutsideForm();
};

void TestPages::groupPages_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("maxInstances");
    QTest::addColumn<int>("declared");
    QTest::addColumn<bool>("help");

    // Fewer pages than declared instances, so instances 4 and 5 are left without a page.
    QTest::newRow("4 of 6 with help") << 4 << 6 << 6 << true;
    QTest::newRow("4 of 6 without help") << 4 << 6 << 6 << false;
    QTest::newRow("one page") << 1 << 1 << 1 << false;
}

void TestPages::groupPages()
{
    QFETCH(int, pageCount);
    QFETCH(int, maxInstances);
    QFETCH(int, declared);
    QFETCH(bool, help);

    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    ACMTabWidget* tabs = f.tabs();
    // Positions are taken relative to this count, so the test does not depend on tabs that are
    // already present.
    const int before = tabs->count();
    reg.addSetting(1, "roller_%1_inertia", "Inertia %1", "", declared, WidgetSpinBox, 0);
    reg.addSetting(2, "roller_%1_enabled", "Enabled", "", declared, WidgetCheckBox, false);
    QLabel* helpLabel = help ? new QLabel("How rollers work") : nullptr;
    reg.addGroup("* Rollers", "roller", pageCount, maxInstances, helpLabel);

    QCOMPARE(tabs->count(), before + 1);
    const int index = tabs->count() - 1;
    auto* group = qobject_cast<ACMTabWidget*>(tabs->widget(index));
    QVERIFY(group);
    QCOMPARE(tabs->tabText(index), QString("* Rollers"));
    QCOMPARE(acmKey(group), QString("dynoSettings_roller"));
    // The outer tab of a new group starts hidden, while the inner page tabs checked below are
    // visible.
    QVERIFY(!tabs->isTabVisible(index));

    // The help label adds a tab behind the pages: 4 pages with help make 5 tabs.
    QCOMPARE(group->count(), pageCount + (help ? 1 : 0));
    for (int i = 0; i < pageCount; ++i) {
        QCOMPARE(group->tabText(i), QString::number(i + 1));
        QVERIFY(group->isTabVisible(i));
        auto* scroll = qobject_cast<QScrollArea*>(group->widget(i));
        QVERIFY(scroll);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(acmKey(scroll), QString("dynoSettings_roller_%1").arg(i));
        QFormLayout* form = formOf(pageOf(group, i));
        QVERIFY(form);
        QVERIFY(form->labelAlignment() & Qt::AlignRight);
        const QList<QWidget*> rows = rowWidgets(form);
        QCOMPARE(rows.size(), 3);
        // Object names and access keys count instances from 0, but tab texts and labels count from
        // 1: page 0 has "roller_0_notes", the tab "1" and the label "Inertia 1". The Notes editor
        // comes first, then the settings in the order of their declaration.
        QCOMPARE(rows[0]->objectName(), QString("DynoSetting/roller_%1_notes").arg(i));
        QCOMPARE(rows[1], reg.getSetting(1, i)->widget);
        QCOMPARE(rows[2], reg.getSetting(2, i)->widget);
        QCOMPARE(formLabelOf(rows[1])->text(), QString("Inertia %1").arg(i + 1));
        QCOMPARE(formLabelOf(rows[0])->text(), QString("Notes"));
        // Placing an instance on a page gives it the maxInstances passed to addGroup(), here 6,
        // and not the number of pages.
        QCOMPARE(reg.getSetting(1, i)->maxInstanceCount, maxInstances);
        QCOMPARE(reg.getSetting(2, i)->maxInstanceCount, maxInstances);
    }
    if (help) {
        QCOMPARE(group->tabText(pageCount), QString("Help"));
        // The label itself is the tab's widget; unlike the pages it gets no scroll area around it.
        QCOMPARE(group->widget(pageCount), helpLabel);
        QVERIFY(helpLabel->wordWrap());
        QCOMPARE(helpLabel->margin(), 10);
        QCOMPARE(helpLabel->alignment(), Qt::AlignTop | Qt::AlignLeft);
    }
    // Instances beyond the pages are on no page and keep their count.
    for (int i = pageCount; i < declared; ++i) {
        QCOMPARE(reg.getSetting(1, i)->maxInstanceCount, 1);
        // An unplaced editor remains a child of the outer tab widget, which therefore still owns
        // it. In the row with one page this loop does not run.
        QCOMPARE(reg.getSetting(1, i)->widget->parent(), tabs);
    }
    // All ids are used up, even though some of their instances found no page; the next group
    // starts empty.
    QVERIFY(DynoSettingsTestAccess::pendingIds(reg).isEmpty());
    const QList<QPlainTextEdit*> notes = reg.getNotesEditors("roller");
    QCOMPARE(notes.size(), pageCount);
    for (int i = 0; i < pageCount; ++i) {
        QCOMPARE(notes[i]->objectName(), QString("DynoSetting/roller_%1_notes").arg(i));
        QCOMPARE(notes[i]->maximumHeight(), 60);
    }
}

void TestPages::notesEditorKeepsText()
{
    DynoTestFixture f;
    // Runs once per registry, since the restart leaves one without these settings. It asks the
    // fixture for the registry each time and does not hold on to a reference across the restart.
    const auto declare = [&] {
        f.registry().addSetting(1, "roller_%1_inertia", "Inertia", "", 4, WidgetSpinBox, 0);
        f.registry().addGroup("Rollers", "roller", 4, 4);
    };
    declare();
    f.registry().getNotesEditors("roller").at(2)->setPlainText("new bearings");
    // The text is in the settings file right after the edit, with no separate save step. Index 2
    // of the editors matches the 2 in the key.
    QCOMPARE(f.storedValue("DynoSetting/roller_2_notes").toString(), QString("new bearings"));

    f.restart();
    declare();
    QCOMPARE(f.registry().getNotesEditors("roller").at(2)->toPlainText(), QString("new bearings"));
    // A neighbouring page stays empty, so the text was stored under its own instance and not for
    // the whole group.
    QCOMPARE(f.registry().getNotesEditors("roller").at(1)->toPlainText(), QString());
}

void TestPages::sectionTitles()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    // The second arg() puts a literal "%1" back into the name: for id 1 the result is "a1_%1",
    // which leaves the placeholder for the instance number.
    for (int id = 1; id <= 3; ++id)
        reg.addSetting(id, QString("a%1_%2").arg(id).arg("%1"), "A", "", 2, WidgetSpinBox, 0);
    // A title keeps its place among the collected settings. Three came before it, so with Notes at
    // row 0 it lands in row 4 on each page, followed by setting 4.
    reg.addSectionTitle("Calibration");
    reg.addSetting(4, "a4_%1", "A", "", 2, WidgetSpinBox, 0);
    reg.addGroup("G", "g", 2, 2);

    auto* group = qobject_cast<QTabWidget*>(f.tabs()->widget(f.tabs()->count() - 1));
    for (int page = 0; page < 2; ++page) {
        const QList<QWidget*> rows = rowWidgets(formOf(pageOf(group, page)));
        // Notes, three settings, the title, the fourth setting.
        QCOMPARE(rows.size(), 6);
        auto* title = qobject_cast<QLabel*>(rows[4]);
        QVERIFY(title);
        QCOMPARE(title->text(), QString("Calibration"));
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QCOMPARE(title->font().pointSize(), 16);
        QCOMPARE(rows[3], reg.getSetting(3, page)->widget);
        QCOMPARE(rows[5], reg.getSetting(4, page)->widget);
    }
    QVERIFY(DynoSettingsTestAccess::sectionTitles(reg).isEmpty());

    // Not carried into the next group.
    reg.addSetting(5, "b_%1", "B", "", 1, WidgetSpinBox, 0);
    // The second group needs four settings: a title left over from the first group, due after the
    // third setting, would then have a place to appear and give 6 rows instead of 5.
    reg.addSetting(6, "c_%1", "C", "", 1, WidgetSpinBox, 0);
    reg.addSetting(7, "d_%1", "D", "", 1, WidgetSpinBox, 0);
    reg.addSetting(8, "e_%1", "E", "", 1, WidgetSpinBox, 0);
    reg.addGroup("H", "h", 1, 1);
    group = qobject_cast<QTabWidget*>(f.tabs()->widget(f.tabs()->count() - 1));
    QCOMPARE(rowWidgets(formOf(pageOf(group, 0))).size(), 5);
}

void TestPages::hiddenRowAndSetSettingVisible()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    reg.addSetting(1, "shown_%1", "Shown", "", 2, WidgetSpinBox, 0);
    // The last argument makes the setting start hidden; the values before it are there because
    // arguments cannot be skipped.
    reg.addSetting(2, "secret_%1", "Secret", "", 2, WidgetCheckBox, false, -inf, inf, 0, true);
    reg.addGroup("G", "g", 2, 2);

    QWidget* editor = reg.getSetting(2, 1)->widget;
    QLabel* label = formLabelOf(editor);
    QVERIFY(label);
    QCOMPARE(label->text(), QString("Secret"));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false in any
    // case, as the tab of a new group is hidden.
    QVERIFY(editor->isHidden());
    // At construction the label stays unhidden although its editor is hidden; setSettingVisible()
    // switches both together, as the calls below show.
    QVERIFY(!label->isHidden());

    reg.setSettingVisible(2, true, 1);
    QVERIFY(!editor->isHidden());
    QVERIFY(!label->isHidden());
    // Only that instance.
    QVERIFY(reg.getSetting(2, 0)->widget->isHidden());

    reg.setSettingVisible(1, false, 0);
    QVERIFY(reg.getSetting(1, 0)->widget->isHidden());
    QVERIFY(formLabelOf(reg.getSetting(1, 0)->widget)->isHidden());
    QVERIFY(!reg.getSetting(1, 1)->widget->isHidden());

    // A missing instance or an undeclared id is reported, nothing else.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no instance"));
    // The setting has instances 0 and 1. The expected message has to be announced before the call,
    // and the test fails if it does not arrive.
    reg.setSettingVisible(1, false, 5);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not declared"));
    reg.setSettingVisible(100, false, 0);
}

// All instances share one page here, placed directly in the outer tabs without a scroll area or
// inner tabs.
void TestPages::singlePageGroup()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    const int before = f.tabs()->count();
    reg.addSetting(1, "can_%1_enabled", "CAN %1", "", 2, WidgetCheckBox, false);
    reg.addSetting(2, "can_%1_baud", "Baud %1", "", 2, WidgetSpinBox, 0);
    // No row shows this title, but it must still be cleared, or it would turn up in the next
    // group.
    reg.addSectionTitle("ignored here");
    reg.addSinglePageGroup("CAN", "can");

    QCOMPARE(f.tabs()->count(), before + 1);
    const int index = f.tabs()->count() - 1;
    QWidget* page = f.tabs()->widget(index);
    QVERIFY(!qobject_cast<QScrollArea*>(page));
    QVERIFY(!qobject_cast<QTabWidget*>(page));
    QCOMPARE(acmKey(page), QString("dynoSettings_can"));
    QCOMPARE(f.tabs()->tabText(index), QString("CAN"));
    QVERIFY(!f.tabs()->isTabVisible(index));

    const QList<QWidget*> rows = rowWidgets(formOf(page));
    // Notes plus two settings of two instances each make 5 rows. They are ordered by setting first
    // and instance second, so both CAN check boxes come before the first baud editor.
    QCOMPARE(rows.size(), 5);
    // With a single page the Notes key carries no instance number.
    QCOMPARE(rows[0]->objectName(), QString("DynoSetting/can_notes"));
    QCOMPARE(rows[0]->maximumHeight(), 60);
    QCOMPARE(rows[1], reg.getSetting(1, 0)->widget);
    QCOMPARE(rows[2], reg.getSetting(1, 1)->widget);
    QCOMPARE(rows[3], reg.getSetting(2, 0)->widget);
    QCOMPARE(rows[4], reg.getSetting(2, 1)->widget);
    QCOMPARE(formLabelOf(rows[2])->text(), QString("CAN 2"));
    // Unlike addGroup(), this call leaves the instance count at 1.
    QCOMPARE(reg.getSetting(1, 1)->maxInstanceCount, 1);
    // The lookup by group does not list this editor, so the test takes it from the first row of
    // the form.
    QVERIFY(reg.getNotesEditors("can").isEmpty());
    QVERIFY(DynoSettingsTestAccess::pendingIds(reg).isEmpty());
    QVERIFY(DynoSettingsTestAccess::sectionTitles(reg).isEmpty());

    qobject_cast<QPlainTextEdit*>(rows[0])->setPlainText("two buses");
    QCOMPARE(f.storedValue("DynoSetting/can_notes").toString(), QString("two buses"));
}

// Mixes both kinds of group to show that they share one sequence of tabs: a new tab goes behind
// the last one, whichever call made it.
void TestPages::groupTabsInCallOrder()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    const int before = f.tabs()->count();
    reg.addSetting(1, "a", "A", "", 1, WidgetSpinBox);
    reg.addSinglePageGroup("First", "first");
    reg.addSetting(2, "b_%1", "B", "", 2, WidgetSpinBox);
    reg.addGroup("Second", "second", 2, 2);
    reg.addSetting(3, "c", "C", "", 1, WidgetSpinBox);
    reg.addSinglePageGroup("Third", "third");
    QCOMPARE(f.tabs()->count(), before + 3);
    QCOMPARE(f.tabs()->tabText(before), QString("First"));
    QCOMPARE(f.tabs()->tabText(before + 1), QString("Second"));
    QCOMPARE(f.tabs()->tabText(before + 2), QString("Third"));
    for (int i = before; i < before + 3; ++i)
        QVERIFY(!f.tabs()->isTabVisible(i));
}

void TestPages::fewerInstancesThanPages()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    reg.addSetting(1, "x_%1", "X", "", 3, WidgetSpinBox);
    reg.addSetting(2, "y_%1", "Y", "", 1, WidgetSpinBox);
    // Setting 2 has one instance for three pages, so the second and third page each report it
    // missing. One ignoreMessage() covers one message, hence the two calls.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("has no instance"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("has no instance"));
    reg.addGroup("G", "g", 3, 3);
    auto* group = qobject_cast<QTabWidget*>(f.tabs()->widget(f.tabs()->count() - 1));
    QCOMPARE(group->count(), 3);
    // The first page holds Notes and both settings, the last one just Notes and setting 1: a
    // missing instance drops its row and leaves no gap.
    QCOMPARE(rowWidgets(formOf(pageOf(group, 0))).size(), 3);
    QCOMPARE(rowWidgets(formOf(pageOf(group, 2))).size(), 2);
}

// Covers the ways to have no label: a null widget, a widget without a parent, and a parent without
// a form layout. Callers get null for each and must check before using the result.
void TestPages::formLabelOfOutsideForm()
{
    QCOMPARE(formLabelOf(nullptr), nullptr);
    QSpinBox lonely;
    QCOMPARE(formLabelOf(&lonely), nullptr);
    QWidget page;
    auto* box = new QSpinBox(&page);
    QCOMPARE(formLabelOf(box), nullptr); // parent without a form layout
}

VARNIX_TEST_MAIN(TestPages)
#include "tst_pages.moc"
