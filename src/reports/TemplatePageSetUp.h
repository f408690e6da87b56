#pragma once
// The sheet a report template is made for, as its leading comments say it:
// "PAGE SIZE: A4" and "Use 7mm print margins"; the orientation is the one of
// its file. Such a template is printed on that sheet, whatever the printer
// was set up for.

#include <QPageLayout>
#include <QPageSize>
#include <QString>

class TemplatePageSetUp
{
public:
    TemplatePageSetUp(const QString& text, QPageLayout::Orientation orientation);

    // Whether the text names a page size this program knows.
    bool isDeclared() const { return size.isValid(); }
    // `layout` on the size and in the orientation made for, with the margins
    // made for where it has larger ones.
    QPageLayout appliedTo(const QPageLayout& layout) const;
    bool matches(const QPageLayout& layout) const;
    // "A4 portrait with margins of at most 7 mm".
    QString describe() const;
    // "Letter landscape with margins of 20 mm".
    static QString describe(const QPageLayout& layout);
    static QString orientationName(QPageLayout::Orientation orientation);
    // Whether anything but comments and blanks is in the text.
    static bool hasContent(const QString& text);

private:
    QPageSize size;
    QPageLayout::Orientation orientation;
    qreal margin = -1; // millimetres on every side; less than 0 for any
};
