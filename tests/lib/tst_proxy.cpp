/*
 * Checks a proxy model that filters rows by one text per column and sorts them by the user role. A
 * text is either a set of words or a comparison such as ">= 100", and a row must pass the filters
 * of all its columns. Changing a filter starts a timer and the rows are evaluated again when it
 * fires, so tests call flush() between setting a filter and looking at the rows. Two counting
 * subclasses measure how often rows are evaluated and cells are read.
 */
#include "TestMain.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <cmath>

namespace {

// Counts the rows the proxy evaluates, to see how often it re-filters.
class CountingProxy : public MultipleSortFilterProxyModel
{
public:
    using MultipleSortFilterProxyModel::MultipleSortFilterProxyModel;
    // Mutable because filterAcceptsRow() is const. Tests set it back to 0 before the part they
    // measure.
    mutable int evaluated = 0;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        ++evaluated;
        return MultipleSortFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

// Counts display-role reads per column.
class CountingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Reads per column number; a column that was never read has no entry, so isEmpty() means no
    // display text was read at all.
    mutable QHash<int, int> displayReads;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++displayReads[index.column()];
        return QStandardItemModel::data(index, role);
    }
};

// rows x columns of display texts; column 0 gets the row number as user role.
void fill(QStandardItemModel& model, const QList<QStringList>& rows)
{
    // clear() removes the columns as well, so the new rows alone decide how wide the model is.
    model.clear();
    for (int r = 0; r < rows.size(); ++r) {
        QList<QStandardItem*> items;
        for (const QString& text : rows.at(r)) {
            auto* item = new QStandardItem(text);
            item->setData(r, Qt::UserRole);
            items << item;
        }
        // The model takes ownership of the items.
        model.appendRow(items);
    }
}

QStringList shownColumn(const QAbstractItemModel& proxy, int column)
{
    QStringList texts;
    // Goes through the proxy's own row numbers, so the texts come out filtered and in sorted
    // order.
    for (int r = 0; r < proxy.rowCount(); ++r)
        texts << proxy.index(r, column).data().toString();
    return texts;
}

// Waits until the proxy's pending re-filter has run (none pending: returns at once).
void flush(const QObject& proxy)
{
    // Relies on the proxy keeping its timer as a direct QTimer child.
    const QList<QTimer*> timers = proxy.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        // A stopped timer would never fire, and waiting for it would use up the full five seconds
        // and fail.
        if (!timer->isActive())
            continue;
        // The spy watches the very signal that triggers the re-filter. The wait ends as soon as it
        // arrives, so five seconds is just the upper limit.
        QSignalSpy timeout(timer, &QTimer::timeout);
        QVERIFY(timeout.wait(5000));
    }
}

} // namespace

class TestProxy : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void singleColumn_data();
    void singleColumn();
    void allColumnsMustPass();
    void unchangedTextDoesNotRefilter();
    void burstIsCoalesced();
    void readsOnlyFilteredColumns();
    void clearingAcceptsAllRows();
    void becomesVisibleOnlyAfterTimer();
    void sortsByUserRoleCaseInsensitive();
    void replacingSourceKeepsRemainingFilters();
    void columnChangesKeepOneRecordPerColumn();
    void outOfRangeColumnIsIgnored();
};

void TestProxy::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("comparison");
    QTest::addColumn<double>("value");

    // The comparison codes are 0 for words, 1 for <, 2 for <=, 3 for > and 4 for >=.
    QTest::newRow("words") << "kw 12" << 0 << 0.0;
    QTest::newRow("less") << "<5" << 1 << 5.0;
    QTest::newRow("less or equal, blank") << "<= 1e3" << 2 << 1000.0;
    QTest::newRow("greater") << ">-3.5" << 3 << -3.5;
    QTest::newRow("greater or equal, trailing blank") << ">= 100 " << 4 << 100.0;
    // An operator without a number behind it is no comparison and falls back to words.
    QTest::newRow("only <") << "<" << 0 << 0.0;
    QTest::newRow("only <=") << "<=" << 0 << 0.0;
    QTest::newRow("only >=") << ">=" << 0 << 0.0;
    QTest::newRow("= and number") << "=5" << 0 << 0.0;
    QTest::newRow("operator then text") << "> abc" << 0 << 0.0;
    QTest::newRow("decimal comma is no number") << "<5,5" << 0 << 0.0;
    // The operator must be the very first character, whereas a blank between operator and number
    // is allowed, as in "<= 1e3".
    QTest::newRow("leading blank is a word") << " <5" << 0 << 0.0;
    // After the first < the rest is "<5", which is no number.
    QTest::newRow("double operator") << "<<5" << 0 << 0.0;
}

void TestProxy::parse()
{
    QFETCH(QString, text);
    QFETCH(int, comparison);
    QFETCH(double, value);

    MultipleSortFilterProxyModel::ColumnFilter filter;
    filter.parse(text);
    // The text is kept exactly as typed, even when it is understood as a comparison.
    QCOMPARE(filter.text, text);
    QCOMPARE(filter.comparison, comparison);
    // For words the value column is a mere filler, so it is not compared.
    if (comparison != 0)
        QCOMPARE(filter.value, value);
}

void TestProxy::singleColumn_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");

    const QStringList power{"12.5 kW", "1.2 kW", "kW 12"};
    // Each word must occur somewhere in the cell, in any order. "1.2 kW" fails because "12" is not
    // in it.
    QTest::newRow("words in any order and case") << power << "kw 12" << QStringList{"12.5 kW", "kW 12"};
    // Splitting at blanks leaves no words, and so nothing that a cell could fail.
    QTest::newRow("blanks only match everything") << power << "   " << power;
    QTest::newRow("double blank between words") << power << "12  kw" << QStringList{"12.5 kW", "kW 12"};
    QTest::newRow("no match") << power << "ps" << QStringList{};

    const QStringList numbers{"99.9", "100", "n/a"};
    // "n/a" is no number and does not contain the text ">= 100" either, so it is hidden.
    QTest::newRow(">= with blank") << numbers << ">= 100" << QStringList{"100"};
    // As texts "100" would sort before "99.9"; the row passes only when both are compared as
    // numbers.
    QTest::newRow(">") << numbers << ">99.9" << QStringList{"100"};
    QTest::newRow("<") << numbers << "<100" << QStringList{"99.9"};
    QTest::newRow("<=") << numbers << "<=100" << QStringList{"99.9", "100"};

    // A cell that is no number matches when it contains the whole filter text.
    const QStringList mixed{"<5 rpm", "3", "x"};
    // "3" passes as a number below 5, "<5 rpm" because it contains the filter text; "x" does
    // neither.
    QTest::newRow("non-number cell contains filter") << mixed << "<5" << QStringList{"<5 rpm", "3"};
    QTest::newRow("lone operator is a word") << QStringList{"a<b", "5", "<"} << "<" << QStringList{"a<b", "<"};
    QTest::newRow("= and number is a word") << QStringList{"=5", "5"} << "=5" << QStringList{"=5"};
    // Any ordered comparison with NaN is false, and the cell doesn't contain the text ">0" either.
    QTest::newRow("NaN cell never compares") << QStringList{"nan", "1"} << ">0" << QStringList{"1"};
    QTest::newRow("NaN filter never matches numbers") << QStringList{"1", "2"} << "<nan" << QStringList{};
    // Ignoring case must work beyond ASCII: the capital and the small umlaut match, while a plain
    // "a" is a different letter.
    QTest::newRow("unicode case folding") << QStringList{"Ärger", "arg"} << "äR" << QStringList{"Ärger"};
}

void TestProxy::singleColumn()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);

    // Declared ahead of the proxy, so it is destroyed after it.
    QStandardItemModel model;
    QList<QStringList> rows;
    for (const QString& cell : cells)
        rows << QStringList{cell};
    fill(model, rows);
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setColumnFilter(0, filter);
    flush(proxy);
    QCOMPARE(shownColumn(proxy, 0), shown);
}

void TestProxy::allColumnsMustPass()
{
    QStandardItemModel model;
    fill(model, {{"golf", "90"}, {"golf", "150"}, {"polo", "150"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setColumnFilter(0, "GOLF");
    proxy.setColumnFilter(1, ">100");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 1);
    // Source row 0 fails on 90 and row 2 on "polo". Mapping back shows that the right one of the
    // two "golf" rows is left.
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 1);
}

void TestProxy::unchangedTextDoesNotRefilter()
{
    QStandardItemModel model;
    fill(model, {{"a"}, {"b"}, {"ab"}});
    CountingProxy proxy;
    proxy.setSourceModel(&model);
    proxy.setColumnFilter(0, "a");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 2);

    // Drops the evaluations of the first filter run, so that the count below covers the repeated
    // call alone.
    proxy.evaluated = 0;
    proxy.setColumnFilter(0, "a");
    flush(proxy);
    QCOMPARE(proxy.evaluated, 0);

    // The comparison is case-sensitive: another case is another text.
    proxy.setColumnFilter(0, "A");
    flush(proxy);
    // The result is the same two rows, so the evaluation count is what shows that a new run took
    // place.
    QVERIFY(proxy.evaluated > 0);
    QCOMPARE(proxy.rowCount(), 2);
}

void TestProxy::burstIsCoalesced()
{
    QStandardItemModel model;
    fill(model, {{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}, {"d", "4", "w"}});
    CountingProxy proxy;
    proxy.setSourceModel(&model);
    // Asking for the row count makes the proxy build its row mapping, which Qt does lazily.
    // Without this, those evaluations would be counted in the burst below.
    QCOMPARE(proxy.rowCount(), 4);

    proxy.evaluated = 0;
    proxy.setColumnFilter(0, "a");
    proxy.setColumnFilter(1, "<3");
    proxy.setColumnFilter(2, "x");
    // Takes back the "a" set above before it was ever applied. What remains is "<3" and "x", which
    // row 0 alone passes.
    proxy.setColumnFilter(0, "");
    flush(proxy);
    // Four calls lead to one pass over the four rows, not to sixteen evaluations.
    QCOMPARE(proxy.evaluated, model.rowCount());
    QCOMPARE(proxy.rowCount(), 1);
}

void TestProxy::readsOnlyFilteredColumns()
{
    CountingModel model;
    QList<QStringList> rows;
    for (int r = 0; r < 50; ++r)
        rows << QStringList{QString::number(r), QStringLiteral("name %1").arg(r), QStringLiteral("x")};
    fill(model, rows);
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 50);
    // Without a filter, rows are accepted without reading a single cell's display text.
    QVERIFY(model.displayReads.isEmpty());

    proxy.setColumnFilter(0, ">=10");
    proxy.setColumnFilter(1, "name 1");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 13); // 10..19, 21, 31, 41: both words occur
    // One read per row, although two filters were set: both are applied in the same pass.
    QCOMPARE(model.displayReads.value(0), 50);
    QCOMPARE(model.displayReads.value(1), 40); // rows failing column 0 stop there
    QCOMPARE(model.displayReads.value(2), 0);
}

void TestProxy::clearingAcceptsAllRows()
{
    QStandardItemModel model;
    fill(model, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setColumnFilter(0, "a");
    proxy.setColumnFilter(1, ">5");
    flush(proxy);
    // No number is above 5, so the second filter alone hides each row.
    QCOMPARE(proxy.rowCount(), 0);
    proxy.setColumnFilter(0, "");
    proxy.setColumnFilter(1, "");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 3);
}

void TestProxy::becomesVisibleOnlyAfterTimer()
{
    QStandardItemModel model;
    fill(model, {{"a"}, {"b"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setColumnFilter(0, "a");
    // The old count must still be visible here; control has not returned to the event loop, so the
    // timer can't have fired.
    QCOMPARE(proxy.rowCount(), 2);
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 1);
}

void TestProxy::sortsByUserRoleCaseInsensitive()
{
    QStandardItemModel model;
    // Text and sort value are kept apart: sorted as text, "9 kW" would come last, while the
    // numbers in the user role put it first.
    const QList<QPair<QString, QVariant>> cells{{"10 kW", 10.0}, {"9 kW", 9.0}, {"100 kW", 100.0}};
    for (const auto& cell : cells) {
        auto* item = new QStandardItem(cell.first);
        item->setData(cell.second, Qt::UserRole);
        auto* name = new QStandardItem();
        model.appendRow({item, name});
    }
    const QStringList names{"beta", "Alpha", "charlie"};
    for (int r = 0; r < names.size(); ++r) {
        model.item(r, 1)->setText(names.at(r));
        // Sorting reads the user role, so the name has to be stored there as well as in the
        // display text.
        model.item(r, 1)->setData(names.at(r), Qt::UserRole);
    }

    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(shownColumn(proxy, 0), (QStringList{"9 kW", "10 kW", "100 kW"}));
    proxy.sort(1, Qt::AscendingOrder);
    QCOMPARE(shownColumn(proxy, 1), (QStringList{"Alpha", "beta", "charlie"}));
}

void TestProxy::replacingSourceKeepsRemainingFilters()
{
    QStandardItemModel wide;
    fill(wide, {{"a", "1", "p"}, {"b", "2", "q"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&wide);
    proxy.setColumnFilter(0, "b");
    proxy.setColumnFilter(2, "p");
    flush(proxy);
    // Row "b" has "q" in column 2 and row "a" fails column 0, so nothing passes both filters.
    QCOMPARE(proxy.rowCount(), 0);

    QStandardItemModel narrow;
    fill(narrow, {{"a", "1"}, {"b", "2"}});
    proxy.setSourceModel(&narrow);
    flush(proxy);
    QCOMPARE(proxy.columnFilter(0), QString("b"));
    // The new model ends at column 1, so the filter of column 2 is dropped. Were it still applied,
    // row "b" could not show up below.
    QCOMPARE(proxy.columnFilter(2), QString());
    QCOMPARE(shownColumn(proxy, 0), QStringList{"b"});
}

void TestProxy::columnChangesKeepOneRecordPerColumn()
{
    QStandardItemModel model;
    fill(model, {{"a", "1"}, {"b", "2"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setColumnFilter(1, "2");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 1);

    // A column inserted before shifts the filter with its column.
    model.insertColumn(0, {new QStandardItem("x"), new QStandardItem("y")});
    flush(proxy);
    QCOMPARE(proxy.columnFilter(2), QString("2"));
    // The old position must be empty, otherwise the filter would have been copied instead of
    // moved.
    QCOMPARE(proxy.columnFilter(1), QString());
    QCOMPARE(proxy.rowCount(), 1);
    proxy.setColumnFilter(0, "x");
    flush(proxy);
    // "x" is in the first row and "2" in the second, so no row passes both.
    QCOMPARE(proxy.rowCount(), 0);

    // Removing the filtered columns drops their filters.
    model.removeColumns(0, 1);
    flush(proxy);
    // The "x" filter went with its column and the other one moved back from 2 to 1, where it again
    // selects row "b".
    QCOMPARE(proxy.rowCount(), 1);
    // Column 1 now carries the last filter, so removing it brings both rows back.
    model.removeColumns(1, 1);
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 2);
}

void TestProxy::outOfRangeColumnIsIgnored()
{
    MultipleSortFilterProxyModel unset;
    unset.setColumnFilter(0, "a"); // no source model yet: no filter list

    QStandardItemModel model;
    fill(model, {{"a"}, {"b"}});
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // With one column the valid range is just 0, so -1 and 1 lie on either side of it. If either
    // were applied to the cells, row "b" would be hidden.
    proxy.setColumnFilter(-1, "a");
    proxy.setColumnFilter(1, "a");
    flush(proxy);
    QCOMPARE(proxy.rowCount(), 2);
    // Reading a column out of range gives an empty text.
    QCOMPARE(proxy.columnFilter(1), QString());
}

VARNIX_TEST_MAIN(TestProxy)
#include "tst_proxy.moc"
