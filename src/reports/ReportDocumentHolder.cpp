/*
 * Splits the editor's resource requests: pictures are taken from the budget for the current
 * document, and every other type goes to ReportDocument::otherResource.
 */
#include "reports/ReportDocumentHolder.h"

#include "reports/ReportDocument.h"

ReportDocumentHolder::ReportDocumentHolder(std::shared_ptr<PictureBudget> budget, QWidget* parent)
    : QTextEdit(parent)
    , budget(std::move(budget))
{ }

QVariant ReportDocumentHolder::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return ReportDocument::otherResource(type, name);
    return ReportDocument::imageResource(document(), budget.get(), name);
}
