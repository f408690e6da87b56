#pragma once
// A document of the report: every picture it takes in itself (an <img> tag
// while laid out, a CSS or attribute background while its HTML is read) comes
// from the report's picture budget, never from the file by Qt's own loading,
// which decodes each URL whole (big.png?1 and big.png?2 twice) and again in
// every copy of the document. Without a budget it takes in no picture at all:
// for documents that only count what the HTML builds. Nor does it load a
// style sheet: those come read and charged before the parser runs
// (LinkedStyleSheets, readHtml), as the document's own resources.
// The preview's own document is its editor's (ReportDocumentHolder).

#include "reports/LinkedStyleSheets.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <utility>

class PictureBudget;

class ReportDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit ReportDocument(std::shared_ptr<PictureBudget> budget = nullptr, QObject* parent = nullptr);

    // The sizes the pictures of `document` are shown at, by URL resolved against
    // its base, in the document's pixels (a side 0 where the HTML gives none;
    // the largest where one is shown at several), in the order they stand.
    static QList<std::pair<QUrl, QSizeF>> shownPictures(const QTextDocument* document);
    // Has `into` take in the pictures `piece` shows, at the sizes it shows
    // them, but those it holds already (`held`: the commands' pictures).
    static void takeInPictures(QTextDocument* into, PictureBudget* budget, const QTextDocument* piece,
                               const QHash<QUrl, QVariant>& held);
    // The picture of the budget for an image resource `document` asks for;
    // kept as the document's own, so that its copies (clone) carry it.
    static QVariant imageResource(QTextDocument* document, PictureBudget* budget, const QUrl& name);
    // What a report document loads itself for a resource that is no picture:
    // nothing (logged), whatever file the name gives.
    static QVariant otherResource(int type, const QUrl& name);
    // Reads report HTML into `document` at its end, with the style sheets it
    // loads (LinkedStyleSheets::read), every void element closed and no
    // file named that is no regular file (HtmlLocalFiles).
    static void readHtml(QTextDocument* document, const QString& html, const QList<LinkedStyleSheets::Sheet_t>& sheets);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<PictureBudget> budget;
};
