/*
 * Builds the label and divisor lists once, on first use, and shares them read-only. Both must
 * change together: index 6 is "1/10" in one and 10 in the other.
 */
#include "tables/RatioLabelTable.h"

RatioLabelTable::RatioLabelTable()
    : labels({QStringLiteral("0/1"), QStringLiteral("1/1"), QStringLiteral("1/2"), QStringLiteral("1/3"),
              QStringLiteral("1/4"), QStringLiteral("1/5"), QStringLiteral("1/10"), QStringLiteral("1/20"),
              QStringLiteral("1/50"), QStringLiteral("1/100"), QStringLiteral("1/200"), QStringLiteral("1/500"),
              QStringLiteral("1/1000")})
    , divisors({0, 1, 2, 3, 4, 5, 10, 20, 50, 100, 200, 500, 1000})
{ }

const RatioLabelTable& RatioLabelTable::instance()
{
    static const RatioLabelTable table;
    return table;
}
