/*
 * Gives rich-text documents their pictures through a shared budget instead of letting them open
 * files by name. Pictures arrive ahead of time through takeInPictures, or on demand when the
 * document calls loadResource. Both ways end in takeIn, which stores a valid picture as a resource
 * of the document, so that later requests find it there. HTML is appended by readHtml, with its
 * style sheets handed over beforehand.
 */
#include "reports/ReportDocument.h"

#include "reports/HtmlLocalFiles.h"
#include "reports/MarkupNesting.h"
#include "reports/PictureBudget.h"

#include <QDebug>
#include <QTextCursor>

#include <QPixmap>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {
// The size comes as a function so that it need be worked out only if the budget calls for it. An
// invalid answer is returned but not stored.
QVariant takeIn(QTextDocument* document, PictureBudget* budget, const QUrl& url, const std::function<QSizeF()>& shown)
{
    const QVariant taken = budget->documentPicture(url, shown);
    if (taken.isValid())
        document->addResource(QTextDocument::ImageResource, url, taken);
    return taken;
}
} // namespace

ReportDocument::ReportDocument(std::shared_ptr<PictureBudget> budget, QObject* parent)
    : QTextDocument(parent)
    , budget(std::move(budget))
{ }

// Lists each picture address once, in order of first appearance, with the largest width and height
// set for it. A side that is never set stays 0.
QList<std::pair<QUrl, QSizeF>> ReportDocument::shownPictures(const QTextDocument* document)
{
    QList<std::pair<QUrl, QSizeF>> shown;
    // Holds indexes into the list, as references to its entries could dangle when it grows.
    QHash<QUrl, qsizetype> at;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            const QUrl url = document->baseUrl().resolved(QUrl(image.name()));
            const auto found = at.constFind(url);
            if (found == at.constEnd()) {
                at.insert(url, shown.size());
                shown.append({url, QSizeF(0, 0)});
            }
            QSizeF& size = shown[at.value(url)].second;
            // Each side grows on its own: 100 by 50 and 80 by 60 give 100 by 60.
            size = size.expandedTo(QSizeF(image.hasProperty(QTextFormat::ImageWidth) ? image.width() : 0,
                                          image.hasProperty(QTextFormat::ImageHeight) ? image.height() : 0));
        }
    }
    return shown;
}

// The keys of held must be addresses resolved against the base of the piece, as they are compared
// with those.
void ReportDocument::takeInPictures(QTextDocument* into, PictureBudget* budget, const QTextDocument* piece,
                                    const QHash<QUrl, QVariant>& held)
{
    for (const auto& [url, size] : shownPictures(piece)) {
        if (held.contains(url))
            continue;
        takeIn(into, budget, url, [size] { return size; });
    }
}

QVariant ReportDocument::imageResource(QTextDocument* document, PictureBudget* budget, const QUrl& name)
{
    const QUrl url = document->baseUrl().resolved(name);
    return takeIn(document, budget, url, [document, url] {
        for (const auto& [shown, size] : shownPictures(document))
            if (shown == url)
                return size;
        // This invalid size means the document does not show the address, unlike 0 by 0 for a
        // picture shown without a set size.
        return QSizeF();
    });
}

QVariant ReportDocument::otherResource(int type, const QUrl& name)
{
    qDebug().noquote() << Q_FUNC_INFO << "not read by the document itself:" << type << name.toString();
    // An empty sheet rather than none: nothing else reads the file instead.
    return type == QTextDocument::StyleSheetResource ? QVariant(QString()) : QVariant();
}

void ReportDocument::readHtml(QTextDocument* document, const QString& html,
                              const QList<LinkedStyleSheets::Sheet_t>& sheets)
{
    // The sheets must be in the document before insertHtml parses the text they style.
    LinkedStyleSheets::addTo(document, sheets);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(
        HtmlLocalFiles::withoutUnreadableFiles(MarkupNesting::closeVoidElements(html), document->baseUrl()));
}

QVariant ReportDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return otherResource(type, name);
    if (!budget) {
        // Valid, so that the layout does not read the file by its name instead.
        QPixmap none(1, 1);
        // A new pixmap has undefined content until it is filled.
        none.fill(Qt::transparent);
        return none;
    }
    return imageResource(this, budget.get(), name);
}
