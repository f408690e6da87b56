#include "reports/HtmlLocalFiles.h"

#include "lib/RegularFile.h"
#include "lib/Tools.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringView>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

bool hasWordAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    return at + word.size() <= text.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Qt decodes character references in double-quoted and unquoted attribute
// values; its own parser decodes them here too (no resource is asked for).
QString decodeEntities(const QString& value)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return QTextDocumentFragment::fromHtml(QStringLiteral("<pre>") + escaped + QStringLiteral("</pre>")).toRawText();
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// CSS escapes: a backslash and up to six hex digits (one blank after them
// belongs to the escape), or a backslash and the character itself.
QString unescapeCss(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        qsizetype j = i + 1;
        char32_t code = 0;
        int digits = 0;
        while (j < text.size() && digits < 6 && hexValue(text.at(j)) >= 0) {
            code = code * 16 + char32_t(hexValue(text.at(j)));
            ++j;
            ++digits;
        }
        if (digits == 0) {
            out += text.at(j);
            i = j;
            continue;
        }
        if (j < text.size() && text.at(j).isSpace())
            ++j;
        out += QString::fromUcs4(&code, 1);
        i = j - 1;
    }
    return out;
}

void logLeftOut(const QString& path, const char* what, QStringList* leftOut)
{
    qDebug().noquote() << Q_FUNC_INFO << what << "not found, no regular file:" << path;
    if (leftOut)
        leftOut->append(path);
}

// `css` with each url(...) and @import string that names no regular file emptied.
QString filterCss(const QString& css, const QUrl& baseUrl, QStringList* leftOut, bool* changed)
{
    QString out;
    qsizetype copied = 0;
    bool emptied = false;
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = css.at(i);
        if (c != QLatin1Char('u') && c != QLatin1Char('U') && c != QLatin1Char('@'))
            continue;
        qsizetype valueStart = -1, valueEnd = -1, tokenStart = i, tokenEnd = -1;
        QString replacement;
        const char* what = "image";
        if (hasWordAt(css, i, QLatin1StringView("url("))) {
            qsizetype p = i + 4;
            while (p < n && css.at(p).isSpace())
                ++p;
            if (p < n && (css.at(p) == QLatin1Char('"') || css.at(p) == QLatin1Char('\''))) {
                valueStart = p + 1;
                valueEnd = css.indexOf(css.at(p), valueStart);
                if (valueEnd < 0)
                    valueEnd = n;
                p = std::min(valueEnd + 1, n);
            } else {
                valueStart = p;
                valueEnd = css.indexOf(QLatin1Char(')'), p);
                if (valueEnd < 0)
                    valueEnd = n;
                p = valueEnd;
            }
            const qsizetype close = css.indexOf(QLatin1Char(')'), p);
            tokenEnd = close < 0 ? n : close + 1;
            replacement = QStringLiteral("url()");
        } else if (hasWordAt(css, i, QLatin1StringView("@import"))) {
            // The url(...) form is found at its own position.
            qsizetype p = i + 7;
            while (p < n && css.at(p).isSpace())
                ++p;
            if (p >= n || (css.at(p) != QLatin1Char('"') && css.at(p) != QLatin1Char('\'')))
                continue;
            valueStart = p + 1;
            valueEnd = css.indexOf(css.at(p), valueStart);
            if (valueEnd < 0)
                valueEnd = n;
            tokenStart = p;
            tokenEnd = std::min(valueEnd + 1, n);
            replacement = QStringLiteral("\"\"");
            what = "style sheet";
        } else {
            continue;
        }
        const QString path
            = HtmlLocalFiles::unreadableFile(unescapeCss(css.sliced(valueStart, valueEnd - valueStart)), baseUrl);
        if (!path.isEmpty()) {
            logLeftOut(path, what, leftOut);
            out += QStringView(css).sliced(copied, tokenStart - copied);
            out += replacement;
            copied = tokenEnd;
            emptied = true;
        }
        i = tokenEnd - 1;
    }
    *changed = emptied;
    if (!emptied)
        return css;
    out += QStringView(css).sliced(copied);
    return out;
}

bool endsUnquotedValue(QStringView html, qsizetype p)
{
    const QChar c = html.at(p);
    return c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=')
        || (c == QLatin1Char('/') && p + 1 < html.size() && html.at(p + 1) == QLatin1Char('>'));
}

} // namespace

QString HtmlLocalFiles::localPath(const QString& name, const QUrl& baseUrl)
{
    QUrl url = baseUrl.resolved(QUrl(name));
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(':') + url.path();
    if (url.scheme().isEmpty())
        url.setScheme(QStringLiteral("file"));
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString HtmlLocalFiles::unreadableFile(const QString& name, const QUrl& baseUrl)
{
    // Qt keeps blanks around a name in some places and not in others: both count.
    for (const QString& candidate : {name, name.trimmed()}) {
        if (candidate.isEmpty())
            continue;
        // The document asks for the name resolved against its base; a picture
        // it did not get that way is then loaded by the name itself, from the
        // working folder when relative.
        const QUrl url(candidate);
        for (const QString& path :
             {localPath(candidate, baseUrl), candidate, url.isLocalFile() ? url.toLocalFile() : QString()}) {
            if (path.isEmpty())
                continue;
            // On a high-density screen Qt takes "name@2x.png" (up to the screen's ratio) in its place when there.
            const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
            const qsizetype at = dot > path.lastIndexOf(QLatin1Char('/')) ? dot : path.size();
            for (const QString& variant : {path, path.left(at) + QStringLiteral("@2x") + path.mid(at),
                                           path.left(at) + QStringLiteral("@3x") + path.mid(at)}) {
                if (QFileInfo::exists(variant) && !RegularFile::isRegular(variant))
                    return variant;
            }
        }
    }
    return QString();
}

QString HtmlLocalFiles::withoutUnreadableFiles(const QString& html, const QUrl& baseUrl, QStringList* leftOut)
{
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    const auto replace = [&](qsizetype from, qsizetype to, const QString& with) {
        out += QStringView(html).sliced(copied, from - copied);
        out += with;
        copied = to;
        changed = true;
    };

    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), i);
        if (open < 0)
            break;
        if (hasWordAt(html, open, QLatin1StringView("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), open + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        qsizetype p = open + 1;
        while (p < n && html.at(p).isSpace())
            ++p;
        // Closing tags, declarations and a "<" in the text carry no file.
        if (p >= n || !html.at(p).isLetter()) {
            i = p;
            continue;
        }
        const qsizetype nameStart = p;
        while (p < n && html.at(p).isLetterOrNumber())
            ++p;
        const QString tag = html.sliced(nameStart, p - nameStart).toLower();

        for (;;) {
            while (p < n && (html.at(p).isSpace() || html.at(p) == QLatin1Char('/')))
                ++p;
            if (p >= n || html.at(p) == QLatin1Char('>') || html.at(p) == QLatin1Char('<'))
                break;
            const qsizetype attributeStart = p;
            while (p < n && !html.at(p).isSpace() && html.at(p) != QLatin1Char('=') && html.at(p) != QLatin1Char('>')
                   && html.at(p) != QLatin1Char('<') && html.at(p) != QLatin1Char('/'))
                ++p;
            if (p == attributeStart) { // a stray "="
                ++p;
                continue;
            }
            const QString key = html.sliced(attributeStart, p - attributeStart).toLower();
            qsizetype q = p;
            while (q < n && html.at(q).isSpace())
                ++q;
            if (q >= n || html.at(q) != QLatin1Char('='))
                continue; // no value
            p = q + 1;
            while (p < n && html.at(p).isSpace())
                ++p;
            QString value;
            if (p < n && html.at(p) == QLatin1Char('"')) {
                const qsizetype end = html.indexOf(QLatin1Char('"'), p + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = decodeEntities(html.sliced(p + 1, stop - p - 1));
                p = end < 0 ? n : end + 1;
            } else if (p < n && html.at(p) == QLatin1Char('\'')) {
                // As Qt reads them: no character references, a quote after a backslash goes on.
                qsizetype end = p + 1;
                while (end < n && !(html.at(end) == QLatin1Char('\'') && html.at(end - 1) != QLatin1Char('\\')))
                    ++end;
                value = html.sliced(p + 1, end - p - 1);
                p = end < n ? end + 1 : n;
            } else {
                const qsizetype start = p;
                while (p < n && !endsUnquotedValue(html, p))
                    ++p;
                value = decodeEntities(html.sliced(start, p - start));
            }

            if (key == QLatin1String("src") || key == QLatin1String("source") || key == QLatin1String("background")) {
                const QString path = unreadableFile(value, baseUrl);
                if (!path.isEmpty()) {
                    logLeftOut(path, "image", leftOut);
                    replace(attributeStart, p, QString());
                }
            } else if (key == QLatin1String("style")) {
                bool cssChanged = false;
                const QString css = filterCss(value, baseUrl, leftOut, &cssChanged);
                if (cssChanged)
                    replace(attributeStart, p, QStringLiteral("style=\"") + css.toHtmlEscaped() + QLatin1Char('"'));
            }
        }
        if (p < n && html.at(p) == QLatin1Char('>'))
            ++p;
        i = p;
        if (tag == QLatin1String("style")) {
            qsizetype end = html.indexOf(QLatin1String("</style"), p, Qt::CaseInsensitive);
            if (end < 0)
                end = n;
            bool cssChanged = false;
            const QString css = filterCss(html.sliced(p, end - p), baseUrl, leftOut, &cssChanged);
            if (cssChanged)
                replace(p, end, css);
            i = end;
        }
    }
    if (!changed)
        return html;
    out += QStringView(html).sliced(copied);
    return out;
}
