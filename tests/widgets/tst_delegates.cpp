/*
 * Checks three ways of editing table data in place: an editor chosen by field kind, a check box
 * cell and an editable header. The field delegate is driven by direct calls in the order a view
 * would make them, from creating the editor to writing the model and placing the editor. The other
 * two run inside a shown QTableView, because they depend on real painting, mouse and key events.
 * In each case the result is read back from a QStandardItemModel, and a small fields model
 * supplies the kinds, labels and decimals.
 */
#include "TestMain.h"

#include "widgets/delegates/CheckBoxDelegate.h"
#include "widgets/delegates/EditableHeaderView.h"
#include "widgets/delegates/MultiSqlDelegate.h"
#include "widgets/sqlview/AbstractSqlViewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <limits>

namespace {

// Field r has the kind at position r.
class DelegateFieldsModel : public AbstractSqlViewModel
{
public:
    // The position in the list is the field id, so {0, 5} gives field 1 the kind 5.
    explicit DelegateFieldsModel(QList<int> kinds)
        : kinds(std::move(kinds))
    { }
    bool isFieldHiddenInTable(int) const override { return false; }
    bool isFieldInternal(int) const override { return false; }
    // An id outside the list yields 0 instead of an assertion.
    int fieldDataType(int fieldId) const override { return kinds.value(fieldId, 0); }
    // The order matters: "rear" stands at index 1, which the enum row expects both in the combo
    // box and in the table.
    QStringList fieldEnumLabels(int) const override { return {"front", "rear", "4WD"}; }
    int fieldDecimals(int) const override { return 2; }
    void slot_contextMenuEvent(QList<int>, int, QPoint) override { }
    void slot_keyEvent(QList<int>, int) override { }

private:
    QList<int> kinds;
};

// Records the text the delegate draws.
class RecordingCheckBoxDelegate : public CheckBoxDelegate
{
public:
    // Mutable because drawDisplay() is const and still has to add to it.
    mutable QStringList drawn;

protected:
    // Notes the text and then passes the call on, so the cell is still painted as usual.
    void drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QString& text) const override
    {
        drawn.append(text);
        CheckBoxDelegate::drawDisplay(painter, option, rect, text);
    }
};

using EditAction = void (*)(QWidget*);

} // namespace

// Lets the function pointer be a test data column. The macro has to stand at global scope, hence
// after the unnamed namespace. Only lambdas without captures convert to this type.
Q_DECLARE_METATYPE(EditAction)

class TestDelegates : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, so spin boxes created later read and write a decimal point
    // whatever the system's locale is.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void multiSqlDelegate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withDescriptor");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("editorClass");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<EditAction>("edit");
        QTest::addColumn<QVariant>("written");

        // Leaves the editor untouched; such a row shows what is written when the user changes
        // nothing.
        const EditAction none = [](QWidget*) {};
        QTest::newRow("flag") << 1 << true << QVariant(true) << "QCheckBox" << QVariant(true)
                              << EditAction([](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(false); })
                              << QVariant(false);
        // Going from the largest int to the smallest fails if the editor keeps the default
        // QSpinBox range of 0 to 99, which would clamp both values.
        QTest::newRow("int full range") << 2 << true << QVariant(std::numeric_limits<int>::max()) << "QSpinBox"
                                        << QVariant(std::numeric_limits<int>::max()) << EditAction([](QWidget* w) {
                                               static_cast<QSpinBox*>(w)->setValue(std::numeric_limits<int>::min());
                                           })
                                        << QVariant(std::numeric_limits<int>::min());
        // The table holds the label, but the editor writes back its index: "rear" turns into 1
        // even without an edit.
        QTest::newRow("enum label") << 3 << true << QVariant("rear") << "QComboBox" << QVariant(1) << none
                                    << QVariant(1);
        // A label missing from the list selects entry 0, and 0 is then what gets written.
        QTest::newRow("enum unknown label")
            << 3 << true << QVariant("sideways") << "QComboBox" << QVariant(0) << none << QVariant(0);
        // With two decimals 3.14159 shows as 3.14, and the rounded value is written although
        // nobody edited it.
        QTest::newRow("real rounded") << 5 << true << QVariant(3.14159) << "QDoubleSpinBox" << QVariant(3.14) << none
                                      << QVariant(3.14);
        QTest::newRow("text") << 6 << true << QVariant("a \"b\"") << "QLineEdit" << QVariant("a \"b\"")
                              << EditAction([](QWidget* w) { static_cast<QLineEdit*>(w)->setText("new"); })
                              << QVariant("new");
        // Unsupported kinds and a missing descriptor keep the stored value.
        QTest::newRow("timestamp") << 4 << true << QVariant(17) << "QWidget" << QVariant() << none << QVariant(17);
        // Kind 5 gets a QDoubleSpinBox in the row "real rounded"; without a descriptor the same
        // kind ends up with a plain QWidget.
        QTest::newRow("no descriptor") << 5 << false << QVariant(2.5) << "QWidget" << QVariant() << none
                                       << QVariant(2.5);
    }

    void multiSqlDelegate()
    {
        QFETCH(int, kind);
        QFETCH(bool, withDescriptor);
        QFETCH(QVariant, stored);
        QFETCH(QString, editorClass);
        QFETCH(QVariant, shown);
        QFETCH(EditAction, edit);
        QFETCH(QVariant, written);

        // The tested kind sits at field 1 to match row 1 of the index. A delegate that took the
        // field from the column would find kind 0 instead.
        DelegateFieldsModel fields({0, kind});
        QStandardItemModel table(2, 1);
        const QModelIndex index = table.index(1, 0);
        table.setData(index, stored, Qt::EditRole);
        MultiSqlDelegate delegate;
        if (withDescriptor)
            delegate.setTableDescriptor(&fields);
        QWidget parent;
        // Has to be set up before the call that logs. It is a check as well: the test fails if the
        // expected message never comes.
        if (editorClass == QLatin1String("QWidget"))
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("MultiSqlDelegate::createEditor.*not supported widgetType"));
        QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
        QVERIFY(editor);
        QCOMPARE(editor->parent(), &parent);
        // Compares the exact class name, whereas qobject_cast would also accept a subclass.
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);

        if (editorClass == QLatin1String("QWidget"))
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("MultiSqlDelegate::setEditorData.*not supported widgetType"));
        delegate.setEditorData(editor, index);
        // A plain QWidget matches none of these casts, so the empty "shown" value of its rows is
        // never compared.
        if (auto* box = qobject_cast<QCheckBox*>(editor))
            QCOMPARE(QVariant(box->isChecked()), shown);
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            QCOMPARE(QVariant(spin->value()), shown);
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            QCOMPARE(QVariant(combo->currentIndex()), shown);
        else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor))
            QCOMPARE(QVariant(real->value()), shown);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            QCOMPARE(QVariant(line->text()), shown);

        // Changes the editor alone; the table is expected to follow through setModelData().
        edit(editor);
        if (editorClass == QLatin1String("QWidget"))
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("MultiSqlDelegate::setModelData.*not supported widgetType"));
        delegate.setModelData(editor, &table, index);
        QCOMPARE(table.data(index, Qt::EditRole), written);

        QStyleOptionViewItem option;
        // The offset is not zero, so the position is checked along with the size.
        option.rect = QRect(3, 4, 50, 20);
        delegate.updateEditorGeometry(editor, option, index);
        QCOMPARE(editor->geometry(), option.rect);
    }

    // Each toggle is written at once; the cell paints six spaces and "Var" / "Yok".
    void checkBoxDelegate()
    {
        QStandardItemModel table(2, 1);
        table.setData(table.index(0, 0), true);
        table.setData(table.index(1, 0), false);
        QTableView view;
        RecordingCheckBoxDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&table);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Showing the view has already painted its cells through this delegate, so the record is
        // emptied before the two direct calls.
        delegate.drawn.clear();
        // Merely gives the painter something to draw on; the recorded text is compared, not the
        // pixels.
        QImage image(300, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 20);
        delegate.paint(&painter, option, table.index(0, 0));
        delegate.paint(&painter, option, table.index(1, 0));
        painter.end();
        QCOMPARE(delegate.drawn, (QStringList{"      Var", "      Yok"}));

        view.edit(table.index(1, 0));
        auto* box = view.findChild<QCheckBox*>();
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        // The editor stays open and keeps its focus, so the toggle itself must cause the write.
        // Switching back afterwards shows that this works more than once.
        box->setChecked(true);
        QCOMPARE(table.data(table.index(1, 0)).toBool(), true);
        box->setChecked(false);
        QCOMPARE(table.data(table.index(1, 0)).toBool(), false);
    }

    void editableHeader_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("section");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // lowest() is the most negative double; min() would be the smallest positive one and is no
        // substitute for a missing lower bound.
        const double lowest = std::numeric_limits<double>::lowest();
        const double highest = std::numeric_limits<double>::max();
        // The sections hold 10, 20 and 30, so the middle one may move between 10 and 30.
        QTest::newRow("middle, bounded by its neighbours") << Qt::Horizontal << 1 << 10.0 << 30.0 << "25"
                                                           << "25.0";
        QTest::newRow("first, no lower bound") << Qt::Horizontal << 0 << lowest << 20.0 << "-5.5"
                                               << "-5.5";
        QTest::newRow("last, no upper bound, whole numbers") << Qt::Horizontal << 2 << 20.0 << highest << "42"
                                                             << "42";
        QTest::newRow("vertical") << Qt::Vertical << 1 << 10.0 << 30.0 << "12.5"
                                  << "12.5";
    }

    void editableHeader()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, section);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, typed);
        QFETCH(QString, written);

        QStandardItemModel table(3, 3);
        const QList<double> values = {10.0, 20.0, 30.0};
        for (int s = 0; s < 3; ++s) {
            table.setHeaderData(s, orientation, values.at(s), Qt::EditRole);
            // The user role carries the number of decimals: one for the first two sections, none
            // for the last. Hence "25" is written as "25.0" but "42" stays "42".
            table.setHeaderData(s, orientation, s == 2 ? 0 : 1, Qt::UserRole);
        }
        QTableView view;
        auto* header = new EditableHeaderView(orientation, &view);
        if (orientation == Qt::Horizontal)
            view.setHorizontalHeader(header);
        else
            view.setVerticalHeader(header);
        view.setModel(&table);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A QHeaderView built by hand is not clickable by default, and QTableView switches this on
        // just for the headers it makes itself.
        QVERIFY(header->sectionsClickable());

        // Aims at the centre of the section, because a double click near its edge would hit the
        // resize handle instead.
        const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        const QPoint at = orientation == Qt::Horizontal ? QPoint(middle, header->height() / 2)
                                                        : QPoint(header->width() / 2, middle);
        // Goes to the viewport, which receives the header's mouse events and in whose coordinates
        // the point was computed.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto* editor = header->findChild<QDoubleSpinBox*>(QStringLiteral("headerEditor"));
        QVERIFY(editor);
        QCOMPARE(editor->minimum(), minimum);
        QCOMPARE(editor->maximum(), maximum);
        QCOMPARE(editor->value(), values.at(section));
        QCOMPARE(editor->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // A horizontal header's editor is as wide as its section, a vertical one's as wide as the
        // whole header.
        QCOMPARE(editor->size().width(),
                 orientation == Qt::Horizontal ? header->sectionSize(section) : header->width());

        // Selects the old value so that the typed text replaces it instead of being inserted into
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // A stored double 25.0 would read back as "25", so the expected "25.0" shows that
        // formatted text is written.
        QCOMPARE(table.headerData(section, orientation, Qt::EditRole).toString(), written);
        // Polls, because the editor may not be deleted until the event loop runs again.
        QTRY_VERIFY(!header->findChild<QDoubleSpinBox*>(QStringLiteral("headerEditor")));
    }

    // A double click beyond the sections opens nothing.
    void editableHeaderOutsideSections()
    {
        QStandardItemModel table(1, 1);
        table.setHeaderData(0, Qt::Horizontal, 1.0, Qt::EditRole);
        QTableView view;
        auto* header = new EditableHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setModel(&table);
        // Wide enough to leave empty header space to the right of the single section, where the
        // click has to land.
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(header->sectionSize(0) + 50, header->height() / 2));
        // Checked at once, as the editor in the test above is also there right after the double
        // click.
        QVERIFY(!header->findChild<QDoubleSpinBox*>(QStringLiteral("headerEditor")));
    }
};

VARNIX_TEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
