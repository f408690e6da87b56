#pragma once
// The style sheets report HTML has the rich-text parser load: <link> tags of
// type "text/css" (the last type and href of a tag count, as the parser reads
// them) and the @import rules of <style> elements and of the sheets so
// loaded. The parser would read such a file whole, whatever it is: a device
// without end, a FIFO that blocks for good, a sheet of a hundred megabytes.
// So each is read here, before the parser runs, only from a regular file, a
// compiled-in resource or a data: URL, within the size cap, and handed to
// the document as its own resource (a ReportDocument loads none itself);
// their rules are charged as those of <style> elements are
// (TemplateCommand::measure). A sheet that is not there, or not local, is
// left out as the parser leaves it out.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QTextDocument;

class LinkedStyleSheets
{
public:
    // All the sheets one piece of HTML loads, together, in the bytes read
    // (not their text in UTF-8): as large as a template.
    static constexpr qint64 maxBytes = qint64(64) << 10;

    struct Sheet_t
    {
        QUrl url; // as the document asks for it (resolved against its base)
        QString css;
    };

    // The sheets `html` loads, resolved against `baseUrl`, each href once.
    // False when one is not read for what it is (no regular file, too large
    // alone, or too large for what the sheets before it left of the cap):
    // `refused` then names the tag and the reason, and `sheets` holds those
    // read before it.
    static bool read(const QString& html, const QUrl& baseUrl, QList<Sheet_t>* sheets, QString* refused);
    static QStringList texts(const QList<Sheet_t>& sheets);
    // Gives `document` the sheets as its resources, so that its parser takes these.
    static void addTo(QTextDocument* document, const QList<Sheet_t>& sheets);
    // The message for a template `sourceName` whose sheet was refused (`refused` from read).
    static QString refusal(const QString& refused, const QString& sourceName);
};
