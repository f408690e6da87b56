/*
 * Tests the built-in editors for point vectors, loss models and operands, and the factory that
 * hands them out. Values are set through the public methods or through the child widgets as a user
 * would, then read back as SI values, as shown text and as signal counts. The binder tests go one
 * step further: they bind an editor to MySettings under its object name, restart the store over
 * the same temporary home and bind a new editor, which must come up with the same state.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "app/MySettings.h"
#include "dyno/editors/BasicArgumentWidget.h"
#include "dyno/editors/BasicLossModelEditor.h"
#include "dyno/editors/BasicPointVectorEditor.h"
#include "dyno/editors/BasicPointVectorEditorAxis.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <memory>

using Points = QList<QPointF>;

// Each test row gets its own temporary home and its own MySettings instance, so stored values
// cannot leak from one to the next.
class TestEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    // The next start of the program over the same home.
    static void restartStore()
    {
        // Synced first, so that the values set so far are there for the new instance, which starts
        // without the old one's memory.
        MySettings::instance().sync();
        MySettings::destroyInstance();
        MySettings::instance();
    }
    static QTableWidget* tableOf(QWidget* editor) { return editor->findChild<QTableWidget*>(); }
    // Finds a button by its exact text and gives null when there is none.
    static QToolButton* button(QWidget* editor, const QString& text)
    {
        for (QToolButton* b : editor->findChildren<QToolButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Takes the argument of the latest emission. The spy must hold at least one, as last() on an
    // empty list is not allowed.
    static Points lastVector(const QSignalSpy& spy) { return spy.last().at(0).value<Points>(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Units::init();
    }
    void init()
    {
        // An instance left from before would still belong to another home, so it goes before the
        // new home is made.
        if (MySettings::hasInstance())
            MySettings::destroyInstance();
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }
    void cleanup()
    {
        // The store goes before the directory it works in.
        MySettings::destroyInstance();
        home.reset();
    }

    // ---- point vector editor ------------------------------------------------------

    void setVectorChangesOnlyOnDifference_data()
    {
        // The rows fix where the tolerance lies: a relative difference of 1e-13 counts as equal
        // and one of 1e-9 as a change.
        QTest::addColumn<Points>("current");
        QTest::addColumn<Points>("next");
        QTest::addColumn<bool>("changes");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("same") << Points{{1, 2}, {3, 4}} << Points{{1, 2}, {3, 4}} << false;
        // The two numbers differ by 1e-7, far more than 1e-13, so this row passes only with a
        // comparison relative to the size of the value.
        QTest::newRow("relative 1e-13") << Points{{1e6, 2}} << Points{{1e6 * (1 + 1e-13), 2}} << false;
        // Next to zero a relative comparison sees a full difference, so an absolute limit is
        // needed as well.
        QTest::newRow("absolute 1e-13 near zero") << Points{{0, 0}} << Points{{1e-13, -1e-13}} << false;
        // NaN is unequal to itself in floating point, so without a case of its own each repeated
        // write would signal a change.
        QTest::newRow("NaN equals NaN") << Points{{nan, 1}} << Points{{nan, 1}} << false;
        QTest::newRow("empty to empty") << Points{} << Points{} << false;
        QTest::newRow("relative 1e-9") << Points{{1, 2}} << Points{{1, 2 * (1 + 1e-9)}} << true;
        QTest::newRow("NaN to number") << Points{{nan, 1}} << Points{{0, 1}} << true;
        // The points in common are equal; the length alone makes the change.
        QTest::newRow("one point more") << Points{{1, 2}} << Points{{1, 2}, {1, 2}} << true;
        QTest::newRow("emptied") << Points{{1, 2}} << Points{} << true;
    }
    void setVectorChangesOnlyOnDifference()
    {
        QFETCH(Points, current);
        QFETCH(Points, next);
        QFETCH(bool, changes);
        BasicPointVectorEditor editor(nullptr, "x", "y");
        // Set before the spy exists, so this first change is not counted.
        editor.slot_setVector(current);
        QSignalSpy spy(&editor, &AbstractPointVectorEditor::signal_vectorChanged);
        editor.slot_setVector(next);
        QCOMPARE(spy.count(), changes ? 1 : 0);
        // When the difference is too small the old points stay; the new ones are not taken over
        // silently.
        VARNIX_FUZZY_COMPARE(editor.getVector(), changes ? next : current, 0);
        if (changes)
            VARNIX_FUZZY_COMPARE(lastVector(spy), next, 0);
        QCOMPARE(tableOf(&editor)->rowCount(), editor.getVector().size());
    }

    void axesAndTableShowUnits()
    {
        BasicPointVectorEditor editor(nullptr, "speed", "force");
        // The numbering runs against the constructor's order: axis 0 is y and axis 1 is x. The XML
        // elements and the settings keys use the same numbers. A number outside 0 and 1 gives
        // null.
        QCOMPARE(editor.getAxis(0), editor.yAxis());
        QCOMPARE(editor.getAxis(1), editor.xAxis());
        QVERIFY(!editor.getAxis(2));
        QVERIFY(!editor.getAxis(-1));
        QCOMPARE(editor.axis(0)->label(), QString("force"));
        QCOMPARE(editor.axis(1)->label(), QString("speed"));

        QSignalSpy setup(&editor, &AbstractPointVectorEditor::signal_setupChanged);
        editor.xAxis()->slot_setQuantity(QuantitySpeed);
        // Choosing a quantity also picks its default unit, and both together count as one setup
        // change.
        QCOMPARE(editor.xAxis()->unitName(), QString("km/h"));
        QCOMPARE(setup.count(), 1);
        editor.xAxis()->setDecimals(1);
        // Capped at 10 but still a change, so with the x axis above the count goes from 1 to 3.
        editor.yAxis()->setDecimals(15);
        QCOMPARE(editor.yAxis()->decimals(), 10);
        QCOMPARE(setup.count(), 3);
        editor.yAxis()->slot_setLabel("newton");
        QCOMPARE(setup.count(), 3); // a label is no setup change
        QTableWidget* table = tableOf(&editor);
        // Table columns run x, y, unlike the axis numbers. An axis without a quantity keeps its
        // brackets with nothing in them.
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("speed [km/h]"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("newton []"));

        editor.yAxis()->setDecimals(2);
        editor.slot_setVector({{10, 0.5}});
        // 10 m/s * 3.6 = 36 km/h, with the one decimal set for x above.
        QCOMPARE(table->item(0, 0)->text(), QString("36.0"));
        QCOMPARE(table->item(0, 1)->text(), QString("0.50"));
        // The points are kept in SI, so a new unit only changes the cell text, here from 36.0 back
        // to 10.0.
        editor.xAxis()->setUnitName("m/s");
        QCOMPARE(table->item(0, 0)->text(), QString("10.0"));
        editor.xAxis()->setUnitName("no such unit");
        // An unknown name does not leave the axis at m/s but puts it back to the default unit of
        // its quantity.
        QCOMPARE(editor.xAxis()->unitName(), QString("km/h"));
    }

    void cellEditsTakeTheAxisUnit()
    {
        BasicPointVectorEditor editor(nullptr, "x", "y");
        editor.xAxis()->slot_setQuantity(QuantitySpeed); // km/h
        editor.yAxis()->slot_setRangeSI(0, 100);
        editor.slot_setVector({{10, 1}, {20, 2}});
        QSignalSpy spy(&editor, &AbstractPointVectorEditor::signal_vectorChanged);
        QTableWidget* table = tableOf(&editor);

        // 108 km/h / 3.6 = 30 m/s, so the second point goes from 20 to 30 in SI.
        table->item(1, 0)->setText("108"); // km/h
        QCOMPARE(spy.count(), 1);
        VARNIX_FUZZY_COMPARE(editor.getVector(), Points({{10, 1}, {30, 2}}), 1e-12);

        table->item(0, 1)->setText("500"); // held in the axis range
        VARNIX_FUZZY_COMPARE(editor.getVector(), Points({{10, 100}, {30, 2}}), 1e-12);

        // The text is dropped: there is no third signal, and the cell shows the last valid value
        // again.
        table->item(0, 1)->setText("not a number");
        QCOMPARE(spy.count(), 2);
        QCOMPARE(table->item(0, 1)->text(), QString("100.00"));
    }

    void addAndRemovePoints()
    {
        BasicPointVectorEditor editor(nullptr, "x", "y");
        QToolButton* add = button(&editor, "Add point");
        QToolButton* remove = button(&editor, "Remove points");
        QVERIFY(add && remove);
        // With an empty table there is no current row, and the new point is (0, 0).
        add->click();
        QCOMPARE(editor.getVector(), Points({{0, 0}}));
        editor.slot_setVector({{1, 1}, {2, 2}, {3, 3}});
        QTableWidget* table = tableOf(&editor);
        // With a current row the new point is a copy of it placed next to it, so (1, 1) is there
        // twice afterwards.
        table->setCurrentCell(0, 1);
        add->click();
        QCOMPARE(editor.getVector(), Points({{1, 1}, {1, 1}, {2, 2}, {3, 3}}));
        // Removing works on the selected rows, so whatever adding left selected is cleared first.
        // Row 2 then holds (2, 2).
        table->clearSelection();
        table->selectRow(2);
        QSignalSpy spy(&editor, &AbstractPointVectorEditor::signal_vectorChanged);
        remove->click();
        QCOMPARE(editor.getVector(), Points({{1, 1}, {1, 1}, {3, 3}}));
        QCOMPARE(spy.count(), 1);
    }

    void xmlRoundTrip()
    {
        QDomDocument document;
        QDomElement element = document.createElement("characteristic");
        // Numbers that a fixed count of decimals would spoil: 1/3 has no finite form, and -2.5e-7
        // and 1e10 lie far apart.
        const Points points{{0.1, 1.0 / 3.0}, {-2.5e-7, 1e10}, {5, 5}};
        {
            BasicPointVectorEditor editor(nullptr, "x", "y");
            editor.xAxis()->slot_setQuantity(QuantityVoltage);
            editor.yAxis()->slot_setQuantity(QuantitySpeed);
            editor.yAxis()->setUnitName("mph");
            // A negative count is kept as it is, while a count above 10 is capped; it has to come
            // back from the XML as -1.
            editor.yAxis()->setDecimals(-1);
            editor.xAxis()->setChannelKey("roller_1_speed");
            editor.slot_setVector(points);
            editor.saveToElement(element);
        }
        QCOMPARE(element.firstChildElement("axis_0").attribute("unit"), QString("mph"));
        QCOMPARE(element.firstChildElement("axis_0").attribute("decimals"), QString("-1"));
        // An axis without a channel key writes no attribute at all, not an empty one.
        QVERIFY(!element.firstChildElement("axis_0").hasAttribute("channel"));
        QCOMPARE(element.firstChildElement("axis_1").attribute("channel"), QString("roller_1_speed"));
        // Each point is followed by a space, the last one too.
        QVERIFY(element.attribute("vector").endsWith(' '));

        BasicPointVectorEditor loaded(nullptr, "x", "y");
        // The quantities are set here before loading, so that the axis knows the unit name it is
        // about to read.
        loaded.xAxis()->slot_setQuantity(QuantityVoltage);
        loaded.yAxis()->slot_setQuantity(QuantitySpeed);
        QSignalSpy setup(&loaded, &AbstractPointVectorEditor::signal_setupChanged);
        QSignalSpy vector(&loaded, &AbstractPointVectorEditor::signal_vectorChanged);
        loaded.loadFromElement(element);
        QCOMPARE(loaded.getVector(), points); // exact: shortest round-trip numbers
        QCOMPARE(loaded.yAxis()->unitName(), QString("mph"));
        QCOMPARE(loaded.yAxis()->decimals(), -1);
        QCOMPARE(loaded.xAxis()->channelKey(), QString("roller_1_speed"));
        QCOMPARE(vector.count(), 1);
        QCOMPARE(setup.count(), 2); // one per axis read
    }

    // Each row is loaded into an editor that already holds a point, the unit mph and 3 decimals on
    // the y axis, so the expected values show what is kept and what is reset.
    void xmlBrokenOrPartial_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<Points>("points");
        QTest::addColumn<int>("yDecimals");
        QTest::addColumn<QString>("yUnit");
        // An axis without an element keeps its setup.
        QTest::newRow("no children keeps axes") << "<c vector=\"1,2 3,4 \"/>" << Points{{1, 2}, {3, 4}} << 3 << "mph";
        // A missing vector attribute, in contrast, does not keep the old point but empties the
        // list.
        QTest::newRow("no vector empties") << "<c/>" << Points{} << 3 << "mph";
        // Reading stops at the broken pair \"3,x\", so the sound pair 5,6 behind it is lost too,
        // while 1,2 stays.
        QTest::newRow("garbage stops reading") << "<c vector=\"1,2 3,x 5,6 \"/>" << Points{{1, 2}} << 3 << "mph";
        QTest::newRow("decimals capped") << "<c><axis_0 unit=\"m/s\" decimals=\"15\"/></c>" << Points{} << 10 << "m/s";
        // A count that is no number becomes 0, and an unknown unit becomes the default km/h.
        QTest::newRow("decimals broken, unit unknown")
            << "<c><axis_0 unit=\"parsec\" decimals=\"many\"/></c>" << Points{} << 0 << "km/h";
        // An axis element without attributes resets the axis, where leaving the element out would
        // have kept it.
        QTest::newRow("attributes missing") << "<c><axis_0/></c>" << Points{} << 0 << "km/h";
    }
    void xmlBrokenOrPartial()
    {
        QFETCH(QString, xml);
        QFETCH(Points, points);
        QFETCH(int, yDecimals);
        QFETCH(QString, yUnit);
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        BasicPointVectorEditor editor(nullptr, "x", "y");
        editor.yAxis()->slot_setQuantity(QuantitySpeed);
        editor.yAxis()->setUnitName("mph");
        editor.yAxis()->setDecimals(3);
        // Stands for old content; it must not show up in any result.
        editor.slot_setVector({{9, 9}});
        editor.loadFromElement(document.documentElement());
        QCOMPARE(editor.getVector(), points);
        QCOMPARE(editor.yAxis()->decimals(), yDecimals);
        QCOMPARE(editor.yAxis()->unitName(), yUnit);
    }

    void synchronizedEditorsFollowEachOther()
    {
        BasicPointVectorEditor first(nullptr, "x", "y");
        BasicPointVectorEditor second(nullptr, "x", "y");
        first.slot_setVector({{1, 2}});
        second.slot_setVector({{7, 7}, {8, 8}});
        QSignalSpy firstSpy(&first, &AbstractPointVectorEditor::signal_vectorChanged);
        QSignalSpy secondSpy(&second, &AbstractPointVectorEditor::signal_vectorChanged);
        // The first argument wins at the start: the second editor takes its points, and from then
        // on changes go both ways.
        AbstractPointVectorEditor::synchronizeWith(&first, &second);
        QCOMPARE(second.getVector(), Points({{1, 2}}));
        QCOMPARE(secondSpy.count(), 1);
        QCOMPARE(lastVector(secondSpy), Points({{1, 2}}));
        QCOMPARE(firstSpy.count(), 0); // the echo of the announcement changes nothing

        second.slot_setVector({{3, 4}});
        QCOMPARE(first.getVector(), Points({{3, 4}}));
        first.slot_setVector({{5, 6}});
        QCOMPARE(second.getVector(), Points({{5, 6}}));
        // The first editor changed twice, by following {3, 4} and by its own {5, 6}. The second
        // changed three times: on joining, by its own {3, 4} and by following {5, 6}. An echo
        // running back would raise these counts.
        QCOMPARE(firstSpy.count(), 2);
        QCOMPARE(secondSpy.count(), 3);
    }

    void pointVectorBinderRoundTrip()
    {
        // The key is \"UserSetting/\" followed by the editor's object name, so the names here and
        // in makeEditor have to agree.
        const QString key = "UserSetting/DynoSetting/ain_0_characteristic";
        const Points points{{0.5, 1.0 / 7.0}, {4.5, 1e-9}};
        // Builds the editor the same way before and after the restart. The quantities are set
        // before binding, as the restored unit names belong to them.
        auto makeEditor = [] {
            auto* editor = new BasicPointVectorEditor(nullptr, "x", "y");
            editor->setObjectName("DynoSetting/ain_0_characteristic");
            editor->xAxis()->slot_setQuantity(QuantityVoltage);
            editor->yAxis()->slot_setQuantity(QuantitySpeed);
            return std::unique_ptr<BasicPointVectorEditor>(editor);
        };
        {
            auto editor = makeEditor();
            MySettings::instance().bindPointVectorEditor(editor.get());
            QVERIFY(editor->getVector().isEmpty()); // nothing stored: no points
            editor->slot_setVector(points);
            editor->yAxis()->setUnitName("mph");
            editor->yAxis()->setDecimals(4);
            editor->xAxis()->setChannelKey("ain_1");
            // Read while the editor is still alive: a change is in the store at once and does not
            // wait for the editor to close. The 0 in the key is the y axis, the 1 is the x axis.
            QCOMPARE(MySettings::instance().value(key + "/0/unit").toString(), QString("mph"));
            QCOMPARE(MySettings::instance().value(key + "/1/channel").toString(), QString("ain_1"));
        }
        restartStore();
        auto editor = makeEditor();
        // Placed before binding because the stored points arrive during that call.
        QSignalSpy vector(editor.get(), &AbstractPointVectorEditor::signal_vectorChanged);
        MySettings::instance().bindPointVectorEditor(editor.get());
        QCOMPARE(editor->getVector(), points);
        QCOMPARE(editor->yAxis()->unitName(), QString("mph"));
        QCOMPARE(editor->yAxis()->decimals(), 4);
        QCOMPARE(editor->xAxis()->channelKey(), QString("ain_1"));
        // The unit of x was not changed in the first run, so it is still the default for a
        // voltage.
        QCOMPARE(editor->xAxis()->unitName(), QString("V"));
        QCOMPARE(vector.count(), 1);
        QCOMPARE(tableOf(editor.get())->rowCount(), 2);
    }

    // ---- loss-model editor ----------------------------------------------------------

    void setLossModelKeepsFive_data()
    {
        QTest::addColumn<QList<double>>("given");
        QTest::addColumn<QList<double>>("kept");
        // The model always has five coefficients: short lists are filled up with zeros and longer
        // ones are cut.
        QTest::newRow("empty") << QList<double>{} << QList<double>{0, 0, 0, 0, 0};
        QTest::newRow("two") << QList<double>{1.5, -2e-9} << QList<double>{1.5, -2e-9, 0, 0, 0};
        QTest::newRow("five") << QList<double>{1, 2, 3, 4, 5} << QList<double>{1, 2, 3, 4, 5};
        QTest::newRow("seven") << QList<double>{1, 2, 3, 4, 5, 6, 7} << QList<double>{1, 2, 3, 4, 5};
        // Coefficients may be many orders of magnitude apart, and a box with a fixed number of
        // decimals would turn 1e-15 into 0.
        QTest::newRow("tiny and huge") << QList<double>{1e-15, 3.3e-7, 0, 1e12, -1.0 / 3.0}
                                       << QList<double>{1e-15, 3.3e-7, 0, 1e12, -1.0 / 3.0};
    }
    void setLossModelKeepsFive()
    {
        QFETCH(QList<double>, given);
        QFETCH(QList<double>, kept);
        BasicLossModelEditor editor;
        QSignalSpy spy(&editor, &AbstractLossModelEditor::signal_lossModelChanged);
        editor.setLossModel(given);
        QCOMPARE(editor.getLossModel(), kept);
        // One signal for each call, even for the empty list, which leaves a new editor at five
        // zeros. This differs from slot_setVector, which stays silent when nothing changes.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).value<QList<double>>(), kept);
    }

    void lossModelEquationAndEdits()
    {
        BasicLossModelEditor editor;
        // The variable is called v until setArgumentName gives it another name.
        QVERIFY(editor.equationText().contains("c1·v"));
        QVERIFY(editor.equationText().contains("c4·v⁴"));
        editor.setLossModel({1, 2});
        editor.setArgumentName("ω");
        // Only the text of the equation follows the new name; the coefficients stay as they were.
        QVERIFY(editor.equationText().contains("c2·ω²"));
        QVERIFY(!editor.equationText().contains("·v"));
        QCOMPARE(editor.getLossModel(), QList<double>({1, 2, 0, 0, 0}));

        QSignalSpy spy(&editor, &AbstractLossModelEditor::signal_lossModelChanged);
        // The index counts from 0 as in the list, so box 3 is the fourth coefficient, c3. Index 5
        // is already outside and gives null.
        editor.coefficientBox(3)->setValue(0.25);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).value<QList<double>>(), QList<double>({1, 2, 0, 0.25, 0}));
        QVERIFY(!editor.coefficientBox(5));
    }

    void lossModelBinderRoundTrip()
    {
        const QList<double> model{0.5, 1e-3, -2.5e-6, 1.0 / 3.0, 7e-12};
        {
            BasicLossModelEditor editor;
            editor.setObjectName("DynoSetting/lossModel");
            MySettings::instance().bindLossModelEditor(&editor);
            // Binding with nothing stored writes the editor's own model, five zeros, to the store.
            QCOMPARE(MySettings::instance().value("UserSetting/DynoSetting/lossModel").value<QList<double>>(),
                     QList<double>({0, 0, 0, 0, 0}));
            editor.setLossModel(model);
        }
        restartStore();
        BasicLossModelEditor editor;
        editor.setObjectName("DynoSetting/lossModel");
        // Set up ahead of binding to see that the stored model comes in as a single change.
        QSignalSpy spy(&editor, &AbstractLossModelEditor::signal_lossModelChanged);
        MySettings::instance().bindLossModelEditor(&editor);
        QCOMPARE(editor.getLossModel(), model);
        QCOMPARE(spy.count(), 1);
    }

    // ---- operand editor -----------------------------------------------------------

    void argumentWidgetChildrenForTheBinder()
    {
        BasicArgumentWidget widget;
        // Direct children only, since combo boxes have inner widgets of their own that would spoil
        // the count.
        const QList<QWidget*> children = widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(children.size(), 4);
        int plainCombos = 0, lineEdits = 0, quantities = 0, units = 0;
        for (QWidget* child : children) {
            // Compares the exact class, because a cast to QComboBox would also accept boxes
            // derived from it and the type box could not be told apart.
            plainCombos += child->metaObject() == &QComboBox::staticMetaObject;
            lineEdits += qobject_cast<QLineEdit*>(child) != nullptr;
            quantities += qobject_cast<QuantityComboBox*>(child) != nullptr;
            units += qobject_cast<UnitComboBox*>(child) != nullptr;
        }
        QCOMPARE(plainCombos, 1);
        QCOMPARE(lineEdits, 1);
        QCOMPARE(quantities, 1);
        QCOMPARE(units, 1);
        QComboBox* type = widget.typeBox();
        // The positions matter, as other tests select a type by index. The shown text is not the
        // key of the text form: \"proj. info\" is written as \"projectInfo\".
        QCOMPARE(type->count(), 4);
        QCOMPARE(type->itemText(0), QString("null"));
        QCOMPARE(type->itemText(1), QString("constant"));
        QCOMPARE(type->itemText(2), QString("channel"));
        QCOMPARE(type->itemText(3), QString("proj. info"));
        QCOMPARE(widget.getTypeKeyAndSourceString(), QString("null:"));
        QVERIFY(!widget.valueEdit()->isEnabled());
    }

    void argumentTextForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << "null:"
                              << "null:";
        // Empty text is accepted and means no operand, whereas text without a colon is refused in
        // the test further down.
        QTest::newRow("empty text") << ""
                                    << "null:";
        QTest::newRow("constant") << "constant:2.5"
                                  << "constant:2.5";
        QTest::newRow("constant exponent") << "constant:-1.25e-07"
                                           << "constant:-1.25e-07";
        // The type is taken over although its value cannot be read; the value becomes 0.
        QTest::newRow("constant no number") << "constant:abc"
                                            << "constant:0";
        QTest::newRow("channel") << "channel:roller_1_speed"
                                 << "channel:roller_1_speed";
        QTest::newRow("project info") << "projectInfo:vehicle_mass"
                                      << "projectInfo:vehicle_mass";
        // Only the first colon separates, so the source is \"C_a:b\".
        QTest::newRow("colon in source") << "channel:C_a:b"
                                         << "channel:C_a:b";
        QTest::newRow("unknown type key") << "bogus:xyz"
                                          << "null:";
    }
    void argumentTextForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        BasicArgumentWidget widget;
        // Gives the widget another operand first, so that a text which is quietly ignored shows up
        // as \"channel:previous\".
        widget.setFromTypeKeyAndSourceString("channel:previous");
        widget.setFromTypeKeyAndSourceString(text);
        QCOMPARE(widget.getTypeKeyAndSourceString(), expected);
    }

    void argumentInvalidTextLeavesItUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        // A valid text needs a colon with a type key in front of it. Both rows must log an error,
        // keep the old operand and send no signal.
        QTest::newRow("no colon") << "constant5";
        QTest::newRow("colon first") << ":5";
    }
    void argumentInvalidTextLeavesItUnchanged()
    {
        QFETCH(QString, text);
        BasicArgumentWidget widget;
        widget.setFromTypeKeyAndSourceString("channel:engine_speed");
        QSignalSpy spy(&widget, &AbstractArgumentWidget::signal_argumentChanged);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Invalid source string"));
        widget.setFromTypeKeyAndSourceString(text);
        QCOMPARE(widget.getTypeKeyAndSourceString(), QString("channel:engine_speed"));
        QCOMPARE(spy.count(), 0);
    }

    void argumentConstantInUnits()
    {
        BasicArgumentWidget widget;
        // A given quantity is fixed: the box shows it but the user cannot change it.
        widget.setUnitType(QuantitySpeed);
        QVERIFY(!widget.quantityBox()->isEnabled());
        QCOMPARE(widget.quantityBox()->quantity(), QuantitySpeed);
        QCOMPARE(widget.unitBox()->unitName(), QString("km/h"));
        // The number in the text form is SI, so 10 m/s appears as 36 in km/h.
        widget.setFromTypeKeyAndSourceString("constant:10");
        QCOMPARE(widget.valueEdit()->text(), QString("36"));
        // The widget is not on screen, so isVisible would be false; isVisibleTo asks whether the
        // box would show along with it.
        QVERIFY(widget.unitBox()->isVisibleTo(&widget));
        widget.unitBox()->setCurrentText("m/s");
        QCOMPARE(widget.valueEdit()->text(), QString("10"));
        widget.valueEdit()->setText("20");
        // The 20 was typed while the unit was m/s, so it goes into the text form unconverted.
        QCOMPARE(widget.getTypeKeyAndSourceString(), QString("constant:20"));

        // -1 gives the choice back to the user and leaves the quantity at its last value.
        widget.setUnitType(-1);
        QVERIFY(widget.quantityBox()->isEnabled());
        QCOMPARE(widget.quantityBox()->quantity(), QuantitySpeed);

        QSignalSpy spy(&widget, &AbstractArgumentWidget::signal_argumentChanged);
        widget.typeBox()->setCurrentIndex(BasicArgumentWidget::Channel);
        // Only the fact of a signal counts here; how many a change of type sends is left open.
        QVERIFY(spy.count() >= 1);
        QVERIFY(widget.valueEdit()->text().isEmpty()); // a constant's number is no key
        QVERIFY(!widget.unitBox()->isVisibleTo(&widget));
    }

    void argumentBinderRoundTrip()
    {
        {
            BasicArgumentWidget widget;
            widget.setObjectName("DynoSetting/pwm_0_argument");
            MySettings::instance().bindArgumentWidget(&widget);
            // The quantity comes first, as mph can only be chosen once the unit box offers units
            // of speed.
            widget.quantityBox()->setQuantity(QuantitySpeed);
            widget.setFromTypeKeyAndSourceString("constant:12.5");
            // Changes the display alone, to about 27.96 mph; the operand stays 12.5 m/s, which is
            // checked after the restart.
            widget.unitBox()->setCurrentText("mph");
        }
        restartStore();
        BasicArgumentWidget widget;
        widget.setObjectName("DynoSetting/pwm_0_argument");
        MySettings::instance().bindArgumentWidget(&widget);
        QCOMPARE(widget.typeBox()->currentIndex(), int(BasicArgumentWidget::Constant));
        QCOMPARE(widget.quantityBox()->quantity(), QuantitySpeed);
        QCOMPARE(widget.unitBox()->unitName(), QString("mph"));
        QCOMPARE(widget.getTypeKeyAndSourceString(), QString("constant:12.5"));

        // A channel operand comes back with its key.
        widget.setFromTypeKeyAndSourceString("channel:roller_2_force");
        restartStore();
        // A third widget under the same object name, so it reads what the second one stored.
        BasicArgumentWidget again;
        again.setObjectName("DynoSetting/pwm_0_argument");
        MySettings::instance().bindArgumentWidget(&again);
        QCOMPARE(again.getTypeKeyAndSourceString(), QString("channel:roller_2_force"));
    }

    // ---- factory -----------------------------------------------------------------

    void factoryUsesRegisteredOrBuiltIn()
    {
        QWidget parent;
        // Made without a parent, so the test has to own it.
        std::unique_ptr<AbstractPointVectorEditor> builtIn(
            DynoSettingEditorFactory::createPointVectorEditor(nullptr, "x", "y"));
        QVERIFY(qobject_cast<BasicPointVectorEditor*>(builtIn.get()));
        QCOMPARE(builtIn->axis(1)->label(), QString("x"));
        QCOMPARE(builtIn->axis(0)->label(), QString("y"));
        AbstractLossModelEditor* loss = DynoSettingEditorFactory::createLossModelEditor(&parent);
        QVERIFY(qobject_cast<BasicLossModelEditor*>(loss));
        QCOMPARE(loss->parent(), &parent);
        QVERIFY(qobject_cast<BasicArgumentWidget*>(DynoSettingEditorFactory::createArgumentWidget(&parent)));

        // A registered factory is used; setting returns the previous one.
        int calls = 0;
        // Marks its widget with an object name, the only thing that tells it from a built-in one,
        // and counts its calls.
        auto custom = [&calls](QWidget* p) -> AbstractArgumentWidget* {
            ++calls;
            auto* w = new BasicArgumentWidget(p);
            w->setObjectName("custom");
            return w;
        };
        QVERIFY(!DynoSettingEditorFactory::argumentFactory().set(custom));
        QCOMPARE(DynoSettingEditorFactory::createArgumentWidget(&parent)->objectName(), QString("custom"));
        QCOMPARE(calls, 1);
        // An empty function removes the registration and hands back the custom factory. The
        // unchanged call count below shows that the built-in editor is used again.
        DynoSettingEditorFactory::ArgumentFactory previous = DynoSettingEditorFactory::argumentFactory().set({});
        QVERIFY(bool(previous));
        QVERIFY(DynoSettingEditorFactory::createArgumentWidget(&parent)->objectName().isEmpty());
        QCOMPARE(calls, 1);

        // One that gives nothing falls back to the built-in editor.
        DynoSettingEditorFactory::lossModelFactory().set([](QWidget*) { return nullptr; });
        QVERIFY(qobject_cast<BasicLossModelEditor*>(DynoSettingEditorFactory::createLossModelEditor(&parent)));
        // Registrations outlast the editors made through them, so each one is taken back here and
        // the next test meets the built-in editors.
        QVERIFY(bool(DynoSettingEditorFactory::lossModelFactory().set({})));
        // Puts \"custom\" in place of the y label, which shows on axis 0.
        DynoSettingEditorFactory::pointVectorFactory().set(
            [](QWidget* p, const QString& x, const QString&) { return new BasicPointVectorEditor(p, x, "custom"); });
        std::unique_ptr<AbstractPointVectorEditor> registered(
            DynoSettingEditorFactory::createPointVectorEditor(nullptr, "x", "y"));
        QCOMPARE(registered->axis(0)->label(), QString("custom"));
        DynoSettingEditorFactory::pointVectorFactory().set({});
    }

    void editorsFitAFormLayout()
    {
        // Small enough for a settings page row.
        BasicPointVectorEditor pointEditor(nullptr, "x", "y");
        BasicLossModelEditor lossEditor;
        BasicArgumentWidget argument;
        QVERIFY(pointEditor.sizeHint().height() <= 260);
        QVERIFY(lossEditor.sizeHint().height() <= 120);
        // Keeps the form layout from stretching the row when there is height to spare.
        QCOMPARE(argument.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
};

VARNIX_TEST_MAIN(TestEditors)
#include "tst_editors.moc"
