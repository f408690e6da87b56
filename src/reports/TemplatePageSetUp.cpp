/*
 * Reads from a report template's comments the paper size and margin limit it asks for, and puts
 * them on a printer layout. Parsing happens once, in the constructor; the other members work from
 * the stored size, orientation and margin. Without a recognised size, appliedTo hands the layout
 * back unchanged, so matches accepts it as well.
 */
#include "reports/TemplatePageSetUp.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
// Rounds to tenths before formatting, so 6.9999 becomes "7" and 12.74 becomes "12.7". Margins are
// compared as these texts further down, so sides that print alike count as equal.
QString millimetres(qreal value)
{
    return QString::number(qRound(value * 10) / 10.0);
}
} // namespace

TemplatePageSetUp::TemplatePageSetUp(const QString& text, QPageLayout::Orientation orientation)
    : orientation(orientation)
{
    static const QRegularExpression sizeComment(QStringLiteral("<!--\\s*PAGE SIZE:\\s*([A-Za-z0-9]+)\\s*-->"));
    // No '>' may stand before "Use", which keeps the phrase inside the comment that was opened.
    static const QRegularExpression marginComment(
        QStringLiteral("<!--[^>]*Use\\s+([0-9]+(?:\\.[0-9]+)?)\\s*mm print margins"));
    const QString name = sizeComment.match(text).captured(1);
    // Keys are compared without regard to case, so "a4" finds A4. An unknown name runs through the
    // ids and leaves size invalid.
    for (int id = 0; !name.isEmpty() && id <= int(QPageSize::LastPageSize); ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(name, Qt::CaseInsensitive) == 0) {
            size = QPageSize(QPageSize::PageSizeId(id));
            break;
        }
    const QRegularExpressionMatch margins = marginComment.match(text);
    if (margins.hasMatch())
        margin = margins.captured(1).toDouble();
}

QPageLayout TemplatePageSetUp::appliedTo(const QPageLayout& layout) const
{
    if (!isDeclared())
        return layout;
    QPageLayout made = layout;
    // Passing the minimum margins on matters: setPageSize would otherwise reset them to zero.
    made.setPageSize(size, layout.minimumMargins());
    made.setOrientation(orientation);
    if (margin < 0)
        return made;
    made.setUnits(QPageLayout::Millimeter);
    const QMarginsF asked = made.margins();
    // The extra hundredth absorbs rounding from unit conversion. With a margin of 7, sides of
    // 7.005 stay, while one side of 7.02 sets all four to 7.
    const qreal most = margin + 0.01;
    if (asked.left() > most || asked.top() > most || asked.right() > most || asked.bottom() > most)
        made.setMargins(QMarginsF(margin, margin, margin, margin));
    return made;
}

bool TemplatePageSetUp::matches(const QPageLayout& layout) const
{
    return appliedTo(layout).isEquivalentTo(layout);
}

QString TemplatePageSetUp::describe() const
{
    const QString sheet = size.name() + QLatin1Char(' ') + orientationName(orientation);
    return margin < 0 ? sheet
                      : QCoreApplication::translate("TemplatePageSetUp", "%1 with margins of at most %2 mm")
                            .arg(sheet, millimetres(margin));
}

QString TemplatePageSetUp::describe(const QPageLayout& layout)
{
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const QString sheet = layout.pageSize().name() + QLatin1Char(' ') + orientationName(layout.orientation());
    if (millimetres(m.left()) == millimetres(m.top()) && millimetres(m.left()) == millimetres(m.right())
        && millimetres(m.left()) == millimetres(m.bottom()))
        return QCoreApplication::translate("TemplatePageSetUp", "%1 with margins of %2 mm")
            .arg(sheet, millimetres(m.left()));
    return QCoreApplication::translate("TemplatePageSetUp",
                                       "%1 with margins of %2, %3, %4 and %5 mm (left, top, right, bottom)")
        .arg(sheet, millimetres(m.left()), millimetres(m.top()), millimetres(m.right()), millimetres(m.bottom()));
}

QString TemplatePageSetUp::orientationName(QPageLayout::Orientation orientation)
{
    return orientation == QPageLayout::Landscape ? QCoreApplication::translate("TemplatePageSetUp", "landscape")
                                                 : QCoreApplication::translate("TemplatePageSetUp", "portrait");
}

bool TemplatePageSetUp::hasContent(const QString& text)
{
    // An unclosed comment runs to the end of the text through the $ branch.
    static const QRegularExpression comments(QStringLiteral("<!--.*?(-->|$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    return !QString(text).remove(comments).trimmed().isEmpty();
}
