/*
 * Tests how HtmlLocalFiles turns names in a report's HTML into local paths and takes out
 * references to files Qt could not read as regular files, such as FIFOs and folders.
 * initTestCase() first fills one temporary folder with such files and a regular picture; its URL
 * is the base that names are resolved against. The path tests compare results directly, while
 * filter() uses Qt as the judge: it loads each HTML text into a recording document before and
 * after filtering and compares which paths were asked for.
 */
#include "TestMain.h"

#include "reports/HtmlLocalFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/stat.h>

namespace {
// Tells every resource Qt's rich text asks for and reads none: it answers
// each with a small picture or an empty style sheet, so that Qt does not fall
// back to reading the file itself (a FIFO in an unfiltered text would block).
class RecordingDocument : public QTextDocument
{
public:
    // Absolute paths in the order Qt asked for them, so that they compare as plain strings with
    // what path() builds.
    QStringList localFiles;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // toLocalFile() is empty for a URL without the file scheme, so such a request is not
        // recorded under its own name.
        localFiles.append(QFileInfo(name.toLocalFile()).absoluteFilePath());
        if (type == QTextDocument::ImageResource) {
            QImage dot(1, 1, QImage::Format_RGB32);
            dot.fill(Qt::white);
            return dot;
        }
        return QString();
    }
};

// The local files the document reads for `html`: parsed, laid out and drawn.
QStringList filesReadFor(const QString& html, const QUrl& baseUrl)
{
    RecordingDocument document;
    // Set before the HTML goes in, because relative names in the text are resolved against it.
    document.setBaseUrl(baseUrl);
    QTextCursor(&document).insertHtml(html);
    document.setPageSize(QSizeF(400, 600));
    QImage page(400, 600, QImage::Format_ARGB32_Premultiplied);
    // Nobody looks at the pixels; drawing is there to bring out requests that parsing and layout
    // did not make. Declared after the image, the painter ends before its paint device is
    // destroyed.
    QPainter painter(&page);
    document.drawContents(&painter);
    return document.localFiles;
}
} // namespace

class TestHtmlLocalFiles : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class and removed with its contents when the test object goes,
    // so a file one test leaves here is visible to the next.
    QTemporaryDir dir;
    QUrl baseUrl;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        baseUrl = QUrl::fromLocalFile(dir.path() + QLatin1Char('/'));
        // Opening a FIFO for reading waits for a writer, and none comes here. One name stands for
        // a picture, the other for an imported style sheet.
        for (const char* fifo : {"pipe.png", "pipe.css"})
            QCOMPARE(::mkfifo(QFile::encodeName(path(QLatin1String(fifo))).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // The counterpart to the FIFOs: a regular picture whose references must survive the
        // filter.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path(QStringLiteral("red.png"))));
    }

    void localPath_data()
    {
        QTest::addColumn<QString>("name");
        // "%1" stands for the test folder and "%2" for its parent, filled in by localPath(). An
        // empty value means that the name is no local file.
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << QStringLiteral("a b.png") << QStringLiteral("%1/a b.png");
        QTest::newRow("up a folder") << QStringLiteral("../x.png") << QStringLiteral("%2/x.png");
        QTest::newRow("plain absolute path") << QStringLiteral("/tmp/x.png") << QStringLiteral("/tmp/x.png");
        QTest::newRow("file URL") << QStringLiteral("file:///tmp/x.png") << QStringLiteral("/tmp/x.png");
        // "%70" is an encoded "p", so the path must hold the decoded name. This column gets no
        // replacements, so the percent sign reaches the function as written.
        QTest::newRow("percent-encoded") << QStringLiteral("%70ipe.png") << QStringLiteral("%1/pipe.png");
        QTest::newRow("query and fragment") << QStringLiteral("x.png?a=1#b") << QStringLiteral("%1/x.png");
        QTest::newRow("resource") << QStringLiteral("qrc:/resources/no-image.png")
                                  << QStringLiteral(":/resources/no-image.png");
        QTest::newRow("web") << QStringLiteral("https://example.org/x.png") << QString();
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA") << QString();
    }

    void localPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QDir parent(dir.path());
        parent.cdUp();
        // For a test folder /tmp/t the row "../x.png" expects /tmp/x.png. Rows without a marker
        // pass through unchanged.
        expected = expected.replace(QLatin1String("%1"), dir.path()).replace(QLatin1String("%2"), parent.path());
        QCOMPARE(HtmlLocalFiles::localPath(name, baseUrl), expected);
        // Without a base a relative name is taken from the working folder, as the document takes it.
        if (name == QLatin1String("a b.png"))
            QCOMPARE(QFileInfo(HtmlLocalFiles::localPath(name, QUrl())).absoluteFilePath(),
                     QDir::current().absoluteFilePath(name));
    }

    // A picture the document does not get through its base is loaded by its
    // bare name, from the working folder: a FIFO there counts too.
    void bareNameInTheWorkingFolder()
    {
        // A second folder, so that the name exists in the working folder but not below the base
        // URL.
        QTemporaryDir workingFolder;
        QVERIFY(workingFolder.isValid());
        const QString fifo = QDir(workingFolder.path()).filePath(QStringLiteral("only-here.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The working folder belongs to the whole process. It is put back before the comparisons,
        // because a failing QCOMPARE leaves the function at once and later tests would run in a
        // folder that has been removed.
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        // Made absolute while the temporary folder is still current; after the switch back a
        // relative result would resolve to another place.
        const QString found
            = QFileInfo(HtmlLocalFiles::unreadableFile(QStringLiteral("only-here.png"), baseUrl)).absoluteFilePath();
        // Announced before the call that logs it. The test also fails if the message never comes,
        // so this checks that the removal is reported.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("not found, no regular file")));
        const QString filtered
            = HtmlLocalFiles::withoutUnreadableFiles(QStringLiteral("<img src=\"only-here.png\">"), baseUrl);
        QVERIFY(QDir::setCurrent(previousFolder));
        QCOMPARE(found, fifo);
        // Just the attribute goes: the tag and the blank before the attribute stay.
        QCOMPARE(filtered, QStringLiteral("<img >"));
    }

    // Beside a regular picture, the variant a high-density screen would take.
    void screenDensityVariant()
    {
        const QString fifo = path(QStringLiteral("logo@2x.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QImage logo(4, 4, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(path(QStringLiteral("logo.png"))));
        // logo.png itself is a regular file, yet the result names the FIFO beside it, since that
        // is what Qt might open in its place.
        QCOMPARE(HtmlLocalFiles::unreadableFile(QStringLiteral("logo.png"), baseUrl), fifo);
        QCOMPARE(HtmlLocalFiles::unreadableFile(QStringLiteral("red.png"), baseUrl), QString());
        QFile::remove(fifo);
    }

    // Every row is checked against Qt itself: the unfiltered text makes the
    // document read the FIFO or folder (the row means something), the filtered
    // one reads none of them and still reads the regular files it names.
    void filter_data()
    {
        QTest::addColumn<QString>("html");
        // The number of references taken out, not of distinct files; filter() expects one debug
        // message for each. 0 means the text must come back unchanged.
        QTest::addColumn<int>("leftOut");
        // A name in the test folder that the document must still ask for after filtering; empty
        // skips that check.
        QTest::addColumn<QString>("stillRead");

        QTest::newRow("img src") << QStringLiteral("<p>a</p><img src=\"pipe.png\"><p>b</p>") << 1 << QString();
        QTest::newRow("img src, absolute path") << QStringLiteral("<img src=\"%DIR%/pipe.png\">") << 1 << QString();
        QTest::newRow("img src, file URL") << QStringLiteral("<img src='file://%DIR%/pipe.png'>") << 1 << QString();
        QTest::newRow("img source") << QStringLiteral("<img width=5 source='pipe.png'>") << 1 << QString();
        QTest::newRow("capitals, unquoted, character reference")
            << QStringLiteral("<IMG SRC=pipe&#46;png WIDTH=10>") << 1 << QString();
        QTest::newRow("blanks around =, line breaks")
            << QStringLiteral("<img\nsrc =\n\"pipe.png\"\n>") << 1 << QString();
        // Qt asks for the second name. With that attribute gone the first one takes effect, which
        // is why red.png is read afterwards.
        QTest::newRow("the last src counts")
            << QStringLiteral("<img src=\"red.png\" src=\"pipe.png\">") << 1 << QStringLiteral("red.png");
        QTest::newRow("folder") << QStringLiteral("<img src=\"folder\" height=3>") << 1 << QString();
        QTest::newRow("unterminated tag at the end")
            << QStringLiteral("<p>x</p><img src=\"pipe.png\"") << 1 << QString();
        // Three references go although they name two files: pipe.png twice and the folder once.
        // The cell with red.png keeps its background.
        QTest::newRow("table, row and cell backgrounds")
            << QStringLiteral("<table background=\"pipe.png\"><tr background=folder><th background='pipe.png'>x</th>"
                              "<td background=\"red.png\">y</td></tr></table>")
            << 3 << QStringLiteral("red.png");
        QTest::newRow("body background") << QStringLiteral("<body background=\"pipe.png\"><p>x</p></body>") << 1
                                         << QString();
        QTest::newRow("style attribute") << QStringLiteral(
            "<p style=\"color: blue; background-image: url(&quot;pipe.png&quot;)\">x</p>"
            "<span style='background: url(red.png)'>y</span>")
                                         << 1 << QStringLiteral("red.png");
        // In CSS "\65" is the letter "e" by its hexadecimal code, and the dot ends the escape, so
        // the name reads pipe.png.
        QTest::newRow("style attribute, CSS escape")
            << QStringLiteral("<p style='background: url(pip\\65.png)'>x</p>") << 1 << QString();
        QTest::newRow("style element") << QStringLiteral(
            "<style>td { background-image: url('pipe.png') } p { background: url(red.png) }</style>"
            "<table><tr><td>x</td></tr></table><p>y</p>")
                                       << 1 << QStringLiteral("red.png");
        QTest::newRow("style sheet import")
            << QStringLiteral("<STYLE>@import \"pipe.css\"; @import url(folder); p { color: blue }</STYLE><p>x</p>")
            << 2 << QString();
        QTest::newRow("regular picture") << QStringLiteral("<img src=\"red.png\"><img src=\"\" width=1>") << 0
                                         << QStringLiteral("red.png");
        // A name with nothing behind it is not filtered. "Still read" here means that the document
        // asks for it, not that a file exists.
        QTest::newRow("missing picture stays Qt's")
            << QStringLiteral("<img src=\"none.png\">") << 0 << QStringLiteral("none.png");
        QTest::newRow("comment") << QStringLiteral("<!-- <img src=\"pipe.png\"> --><p>x</p>") << 0 << QString();
        QTest::newRow("link and text") << QStringLiteral("<a href=\"pipe.png\">pipe.png</a> 1 < 2 src=pipe.png") << 0
                                       << QString();
    }

    void filter()
    {
        QFETCH(QString, html);
        QFETCH(int, leftOut);
        QFETCH(QString, stillRead);
        html.replace(QLatin1String("%DIR%"), dir.path());
        const QStringList unreadable{path(QStringLiteral("pipe.png")), path(QStringLiteral("pipe.css")),
                                     path(QStringLiteral("folder"))};
        const auto readsUnreadable = [&](const QStringList& read) {
            for (const QString& file : read)
                if (unreadable.contains(file))
                    return true;
            return false;
        };
        // Guards the row itself: if Qt did not ask for the FIFO or folder in the unfiltered text,
        // a clean result after filtering would prove nothing.
        QCOMPARE(readsUnreadable(filesReadFor(html, baseUrl)), leftOut > 0);

        QStringList files;
        for (int i = 0; i < leftOut; ++i)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("not found, no regular file")));
        const QString filtered = HtmlLocalFiles::withoutUnreadableFiles(html, baseUrl, &files);
        QCOMPARE(files.size(), leftOut);
        if (leftOut == 0)
            QCOMPARE(filtered, html);
        const QStringList read = filesReadFor(filtered, baseUrl);
        // The filtered text is loaded afresh in a new document, so nothing cached from the first
        // pass can hide a request.
        QVERIFY2(!readsUnreadable(read), qPrintable(filtered));
        if (!stillRead.isEmpty())
            QVERIFY2(read.contains(path(stillRead)), qPrintable(filtered));
    }
};

VARNIX_TEST_MAIN(TestHtmlLocalFiles)
#include "tst_htmllocalfiles.moc"
