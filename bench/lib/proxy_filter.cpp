// Time per re-filter of MultipleSortFilterProxyModel over a 100 000-row
// in-memory table, and how many cells each pass reads.

#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {

// Serves generated text from memory and counts the reads, so the cost of the proxy's filtering can
// be told in cells as well as time. For each scenario main clears the filters, then alternates two
// sets of filter texts over the passes. Each pass sets the texts, zeroes the counter and calls the
// proxy's re-filter slot directly under the clock.
class MemoryTable : public QAbstractTableModel
{
public:
    static constexpr int columns = 6;

    explicit MemoryTable(int rows)
    {
        static const char* names[] = {"Golf GTI", "Polo", "Astra", "Corsa", "Golf", "Civic Type R", "Focus"};
        m_display.resize(columns);
        for (auto& column : m_display)
            column.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            // Runs from 40.0 to 439.9 in scattered order and repeats after 4000 rows; row 1 gives
            // 43.7.
            const double power = 40.0 + (r * 37 % 4000) / 10.0;
            m_display[0] << QString::number(r + 1);
            m_display[1] << QString::fromLatin1(names[r % 7]);
            m_display[2] << QString::number(power, 'f', 1);
            m_display[3] << ((r % 3) ? QStringLiteral("⚐") : QStringLiteral("⚑"));
            // Days stop at 28 so that they exist in each month: r = 13 gives 2024-02-14.
            m_display[4] << QStringLiteral("2024-%1-%2 12:00:00")
                                .arg(1 + r % 12, 2, 10, QChar('0'))
                                .arg(1 + r % 28, 2, 10, QChar('0'));
            m_display[5] << QStringLiteral("customer %1 remark").arg(r % 977);
        }
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_display[0].size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only these two roles return text and count as reads. The index is used unchecked, so it
        // must be valid.
        if (role == Qt::DisplayRole || role == Qt::UserRole) {
            ++reads;
            return m_display[index.column()][index.row()];
        }
        return QVariant();
    }

    // Mutable because data() is const; main resets it before each timed pass.
    mutable qint64 reads = 0;

private:
    // Stored by column first, then row.
    QList<QStringList> m_display;
};

struct Scenario
{
    const char* name;
    QList<QPair<int, QString>> first;  // alternated with `second`, so every
    QList<QPair<int, QString>> second; // pass changes the filter texts
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = 100000;
    const int passes = 20;
    MemoryTable table(rows);
    MultipleSortFilterProxyModel proxy;
    proxy.setSourceModel(&table);
    proxy.rowCount(); // build the mapping, as an attached view would
    auto* timer = proxy.findChild<QTimer*>();

    const QList<Scenario> scenarios{
        {"word filter, one column", {{1, "golf"}}, {{1, "polo"}}},
        {"two-word filter, one column", {{1, "gti golf"}}, {{1, "type r"}}},
        {"numeric comparison", {{2, ">= 100"}}, {{2, "<250.5"}}},
        {"flag column", {{3, "⚑"}}, {{3, "⚐"}}},
        {"three columns", {{1, "golf"}, {2, ">100"}, {5, "remark 1"}}, {{1, "o"}, {2, "<300"}, {5, "customer"}}},
        {"no filter left", {{1, ""}, {2, ""}, {3, ""}, {5, ""}}, {{1, ""}, {2, ""}, {3, ""}, {5, ""}}},
    };

    std::printf("MultipleSortFilterProxyModel re-filter, %d rows x %d columns, %d passes each\n", rows,
                MemoryTable::columns, passes);
    std::printf("%-30s %12s %12s %14s\n", "scenario", "ms/refilter", "rows shown", "cells/refilter");
    for (const Scenario& s : scenarios) {
        // Each scenario starts from an unfiltered table.
        for (int c = 0; c < MemoryTable::columns; ++c)
            proxy.setColumnFilter(c, QString());
        // Applies the cleared filters outside the timing, so the first pass does not pay for
        // undoing the previous scenario.
        QMetaObject::invokeMethod(&proxy, "slot_invalidateFilterUpdateAllFiltersEmptyFlag");
        qint64 nanoseconds = 0;
        qint64 reads = 0;
        for (int p = 0; p < passes; ++p) {
            // Both sets of a scenario name the same columns, so each pass overwrites the texts of
            // the one before. A column named in one set only would keep its old filter.
            for (const auto& f : (p % 2 ? s.second : s.first))
                proxy.setColumnFilter(f.first, f.second);
            // Zeroed after the filters are set, so only reads made by the slot count.
            table.reads = 0;
            QElapsedTimer clock;
            clock.start();
            // What the 1 ms timer runs; timed directly so its latency is left out.
            QMetaObject::invokeMethod(&proxy, "slot_invalidateFilterUpdateAllFiltersEmptyFlag");
            nanoseconds += clock.nsecsElapsed();
            reads += table.reads;
            // Leaves no timeout armed from one pass to the next.
            if (timer)
                timer->stop();
        }
        // Times and reads are averages over the passes, but the row count is that of the last
        // pass. With 20 passes that is p = 19, which uses the second set.
        std::printf("%-30s %12.3f %12d %14lld\n", s.name, nanoseconds / 1e6 / passes, proxy.rowCount(),
                    static_cast<long long>(reads / passes));
    }
    return 0;
}
