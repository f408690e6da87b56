#pragma once
// The local files an HTML text makes Qt's rich text read, and the same text
// without those that are no regular file. Qt opens a picture or style sheet
// named in the HTML itself (an <img> while laying out, a background while
// parsing), before any resource hook is asked: a FIFO named there would block
// the GUI thread for good, a device would be read without end. So the names
// are checked in the text, before it reaches a document.
//
// Looked at: "src" and "source" (pictures), "background" (body, table and
// cell pictures), url(...) in "style" attributes and <style> elements, and
// @import strings there. The scan takes more than Qt does rather than less
// (any tag, any case, comments in style sheets): dropping a name Qt would not
// have read changes nothing.

#include <QString>
#include <QStringList>
#include <QUrl>

class HtmlLocalFiles
{
public:
    // The local file a name in the HTML resolves to, as the document resolves
    // it against `baseUrl` (a relative name without base against the working
    // folder); empty when it names no local file (a web or data URL).
    static QString localPath(const QString& name, const QUrl& baseUrl);

    // The path of a file that is there but no regular file (a FIFO, a device,
    // a folder), which `name` resolves to against the base or, as Qt's picture
    // fallback takes it, by itself; empty when it names none. An empty name is
    // no file.
    static QString unreadableFile(const QString& name, const QUrl& baseUrl);

    // `html` with every such reference emptied: the attribute goes, a url(...)
    // becomes url(), an @import string "". Each left-out file is logged and
    // appended to `leftOut`. Text without one comes back as it was.
    static QString withoutUnreadableFiles(const QString& html, const QUrl& baseUrl, QStringList* leftOut = nullptr);
};
