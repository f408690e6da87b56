// Style-sheet benchmark: what Qt's rich-text parser spends matching the rules
// of a <style> element against nested elements, beside the cost the report's
// limit gives it (TemplateCommand::measure). For each case it prints the
// parse's CPU time, the cost, the nanoseconds per unit of cost and whether a
// template with it is refused; then the slowest accepted case, its ratio to
// the time a parse may take in a fill, and the fastest refused one.
//
//   bench_reports_style_cost

#include "reports/TemplateCommand.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

#include <time.h>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

QString html(int rules, const char* selector, int depth, int elements)
{
    return QStringLiteral("<style>") + QStringLiteral("%1{color:red}").arg(QLatin1String(selector)).repeated(rules)
        + QStringLiteral("</style>") + QStringLiteral("<div>").repeated(depth)
        + QStringLiteral("<span>x</span>").repeated(std::max(0, elements - depth))
        + QStringLiteral("</div>").repeated(depth);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    struct Case_t
    {
        int rules;
        const char* selector;
        int depth;
    };
    const Case_t cases[]
        = {{1, ".q *", 250},      {10, ".q *", 250}, {1, ".q *", 125}, {10, ".q *", 50}, {10, ".q *", 20},
           {50, ".q *", 20},      {10, "*", 250},    {40, "*", 250},   {10, ".c", 250},  {10, "span.q", 250},
           {10, "div span", 250}, {40, "td p", 250}, {0, "", 250}};
    double slowestAccepted = 0, fastestRefused = 1e300;
    std::printf("%-8s %-10s %6s %10s %14s %10s %s\n", "rules", "selector", "depth", "parse ms", "cost", "ns/unit",
                "refused");
    for (const Case_t& c : cases) {
        const QString text = html(c.rules, c.selector, c.depth, 1700);
        const qint64 cost = TemplateCommand::measure(text).styleCost;
        QTextDocument document;
        const double before = threadCpuMs();
        QTextCursor(&document).insertHtml(text);
        const double ms = threadCpuMs() - before;
        const bool refused = cost > TemplateCommand::maxStyleCost;
        (refused ? fastestRefused : slowestAccepted)
            = refused ? std::min(fastestRefused, ms) : std::max(slowestAccepted, ms);
        std::printf("%-8d %-10s %6d %10.1f %14lld %10.2f %s\n", c.rules, c.selector, c.depth, ms, cost,
                    cost > 0 ? ms * 1e6 / double(cost) : 0.0, refused ? "yes" : "no");
    }
    // A fill parses its HTML about twice; the generator gives a fill 3 s.
    std::printf("slowest accepted parse %.1f ms, ratio to the 1.5 s of a parse in a fill %.2f; fastest refused "
                "%.1f ms (a descendant rule whose ancestor is near is charged its whole walk)\n",
                slowestAccepted, slowestAccepted / 1500, fastestRefused);
    return 0;
}
