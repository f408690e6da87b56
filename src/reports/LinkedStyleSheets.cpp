#include "reports/LinkedStyleSheets.h"

#include "lib/RegularFile.h"
#include "reports/HtmlLocalFiles.h"
#include "reports/TagScanner.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

namespace {

struct Wanted_t
{
    QString href;
    QString tag; // as the refusal names it
};

// The targets of a sheet's @import rules, strings and url(...) alike; more
// than the parser takes (it stops at the first other rule) rather than less.
void appendImports(const QString& css, QList<Wanted_t>* wanted)
{
    static const QRegularExpression comments(QStringLiteral("/\\*.*?(\\*/|$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression import(
        QStringLiteral("@import\\s*(?:url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))|\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    const QString plain = QString(css).remove(comments);
    for (QRegularExpressionMatchIterator it = import.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int group = 1; group <= 5; ++group) {
            if (m.capturedStart(group) < 0)
                continue;
            const QString href = m.captured(group);
            if (!href.isEmpty())
                wanted->append({href, QStringLiteral("@import \"%1\"").arg(href)});
            break;
        }
    }
}

// The bytes of a data: URL, as the document decodes one.
QByteArray dataBytes(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded().mid(5); // past "data:"
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    const bool base64 = encoded.left(comma).toLower().endsWith(";base64");
    return base64 ? QByteArray::fromBase64(payload) : payload;
}

// Why the sheet of `size` bytes named by `tag` is not read when those before
// it took `before` of the bytes all may take together.
QString totalRefusal(const QString& tag, qint64 size, qint64 before)
{
    return QCoreApplication::translate("LinkedStyleSheets",
                                       "%1: its %2 bytes would take the style sheets past the %3 KiB they may take "
                                       "together (those read before it took %4 bytes).")
        .arg(tag)
        .arg(size)
        .arg(LinkedStyleSheets::maxBytes >> 10)
        .arg(before);
}

} // namespace

bool LinkedStyleSheets::read(const QString& html, const QUrl& baseUrl, QList<Sheet_t>* sheets, QString* refused)
{
    QList<Wanted_t> wanted;
    qsizetype styleFrom = -1;
    for (TagScanner tags(html); tags.next();) {
        if (tags.name == QLatin1String("style")) {
            if (!tags.closing && !tags.selfClosing && styleFrom < 0) {
                styleFrom = tags.position;
            } else if (tags.closing && styleFrom >= 0) {
                appendImports(html.mid(styleFrom, tags.start - styleFrom), &wanted);
                styleFrom = -1;
            }
            continue;
        }
        if (tags.closing || tags.name != QLatin1String("link"))
            continue;
        QString type, href;
        for (const TagScanner::Attribute_t& attribute : std::as_const(tags.attributes)) {
            if (attribute.key == QLatin1String("type"))
                type = attribute.value;
            else if (attribute.key == QLatin1String("href"))
                href = attribute.value;
        }
        // The parser loads only these, by the exact type.
        if (type == QLatin1String("text/css") && !href.isEmpty())
            wanted.append({href, QStringLiteral("<link href=\"%1\">").arg(href)});
    }
    if (styleFrom >= 0)
        appendImports(html.mid(styleFrom), &wanted);

    QSet<QString> seen;
    // As read, not as decoded: a byte that is no UTF-8 becomes a character of three.
    qint64 bytes = 0;
    // The sheets a sheet imports join the list as it is read.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Wanted_t next = wanted.at(i);
        if (seen.contains(next.href))
            continue;
        seen.insert(next.href);
        const QUrl url = baseUrl.resolved(QUrl(next.href));
        QByteArray content;
        if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            content = dataBytes(url);
            if (bytes + content.size() > maxBytes) {
                *refused = content.size() > maxBytes
                    ? QCoreApplication::translate("LinkedStyleSheets", "%1: too large.").arg(next.tag)
                    : totalRefusal(next.tag, content.size(), bytes);
                return false;
            }
        } else {
            const QString path = HtmlLocalFiles::localPath(next.href, baseUrl);
            if (path.isEmpty() || !QFileInfo::exists(path)) {
                qDebug().noquote() << Q_FUNC_INFO << "style sheet not found or not local:" << next.href;
                continue;
            }
            QString error;
            if (!RegularFile::read(path, &content, &error, maxBytes - bytes)) {
                // The file alone may be read: the total is what it would pass.
                const qint64 size = QFileInfo(path).size();
                if (bytes > 0 && RegularFile::refusal(path, maxBytes).isEmpty() && size > maxBytes - bytes)
                    error = totalRefusal(next.tag, size, bytes);
                else
                    error = next.tag + QStringLiteral(": ") + error;
                *refused = error;
                qDebug().noquote() << Q_FUNC_INFO << *refused;
                return false;
            }
        }
        bytes += content.size();
        const QString css = QString::fromUtf8(content);
        sheets->append({url, css});
        appendImports(css, &wanted);
    }
    return true;
}

QStringList LinkedStyleSheets::texts(const QList<Sheet_t>& sheets)
{
    QStringList list;
    for (const Sheet_t& sheet : sheets)
        list.append(sheet.css);
    return list;
}

void LinkedStyleSheets::addTo(QTextDocument* document, const QList<Sheet_t>& sheets)
{
    for (const Sheet_t& sheet : sheets)
        document->addResource(QTextDocument::StyleSheetResource, sheet.url, sheet.css);
}

QString LinkedStyleSheets::refusal(const QString& refused, const QString& sourceName)
{
    return QCoreApplication::translate("LinkedStyleSheets",
                                       "The report template %1 names a style sheet that is not read (style "
                                       "sheets are read only from regular files, %3 KiB at most together): %2")
        .arg(sourceName, refused)
        .arg(maxBytes >> 10);
}
