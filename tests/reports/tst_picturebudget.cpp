// The pictures of one report share a budget of pixels: a template asking for
// more (one graph of 5 GB, a hundred graphs at 600 dpi, colour maps, pictures
// from files, page backgrounds, <img> tags, CSS backgrounds in style
// attributes and <style> blocks) fills quickly within bounded memory, and the
// notice above the pages names each command or picture not printed as asked.
// A picture file is decoded once per fill, at the size it is printed at: one
// file named many times (under distinct URLs too) costs one picture.
#include "ReportTestSource.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

namespace {

// The child's address space: a machine a user has, less than the gigabytes
// such templates took.
constexpr rlim_t childAddressSpace = rlim_t(6) << 30;
const char* const childVariable = "VARNIX_PICTURE_BUDGET_CHILD";
// A fill's work, over all its threads and on the clock, past which it hangs:
// the slowest case takes 3.8 s alone on two cores, and this is 20 times that.
// What a fill costs is what the decoders did, counted (excessWork).
constexpr qint64 fillHangMs = 80000;
// The CPU of a child that fills one picture, over all its threads, start-up
// and the fill: about 0.5 s with the decoders charged, 9 to 29 s when they
// ran; 3 s is six times the first and a third of the least of the second.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 childCpuBoundMs = 20 * 3000;
#else
constexpr qint64 childCpuBoundMs = 3000;
#endif

struct Case_t
{
    const char* tag;
    QString body;
    // Commands the notice must name, and the sentence each is in.
    QStringList named;
    QString said;
    // Pictures the document must hold at least.
    int pictures = 1;
    // The side of the square picture files big.png and big0.png ... big9.png.
    int side = 3000;
    // The most reads of one file's pixels: one at the first size asked of
    // it, one whole for every other size. 0: no bound of its own (files
    // taken in turn at ever other sizes), only that of the pixels decoded.
    int decodesOfAFile = 2;
};

const QString reduced = QStringLiteral("Printed with fewer pixels than asked");
const QString leftOut = QStringLiteral("Left out, as the pictures of a report share");
const QString failed = QStringLiteral("Left out, as their pictures could not be made");
const QString tooLarge = QStringLiteral("Left out, as each alone takes more than");
const QString shrunk = QStringLiteral("Printed at less than half the size asked");

// A square picture file of Case_t::side, by default 3000 x 3000 pixels, 9
// million; with a number, one of ten copies of it.
QString bigPicture(int copy = -1)
{
    return QDir(MySettings::instance().settingsDir.filePath(QStringLiteral("report")))
        .filePath(copy < 0 ? QStringLiteral("big.png") : QStringLiteral("big%1.png").arg(copy));
}

// A grey JPEG of 30000 x 30000 pixels, 900 million, in 3.5 MB: every block
// of it the same, in Huffman tables of one code each.
bool writeHugeJpeg(const QString& path)
{
    constexpr int side = 30000;
    const auto segment = [](char marker, const QByteArray& payload) {
        const int length = int(payload.size()) + 2;
        return QByteArray("\xff") + marker + char(length >> 8) + char(length & 0xff) + payload;
    };
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += segment('\xdb', QByteArray(1, '\0') + QByteArray(64, '\x01'));
    jpeg += segment('\xc0', QByteArray("\x08\x75\x30\x75\x30\x01\x01\x11\x00", 9));
    jpeg += segment('\xc4', QByteArray(1, '\x00') + oneCode);
    jpeg += segment('\xc4', QByteArray(1, '\x10') + oneCode);
    jpeg += segment('\xda', QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    // Two bits a block: its DC difference 0 and the end of the block.
    const qint64 blocks = qint64(side / 8) * (side / 8);
    jpeg += QByteArray((blocks * 2 + 7) / 8, '\0');
    jpeg += QByteArray("\xff\xd9", 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size();
}

// Pictures whose headers ask for far more than they are shown at, made
// here in a few hundred kilobytes (the parent writes them, so that the
// children's CPU is the fill's).
enum Decoded {
    ProgressiveJpeg,
    OneColourPng,
    RectanglesSvg,
    NestedUseSvg
};
const char* const decodedFiles[] = {"prog55000.jpg", "flat30000.png", "rects6000.svg", "uses6000.svg"};

QByteArray jpegSegment(char marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray("\xff") + marker + char(length >> 8) + char(length & 0xff) + payload;
}

// A progressive grey JPEG whose frame says 55000 x 55000, in 164 bytes: its
// decoder would hold a coefficient of every pixel (6 GB) before it drew any.
QByteArray progressiveJpeg()
{
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += jpegSegment('\xdb', QByteArray(1, '\0') + QByteArray(64, '\x01'));
    // SOF2: 8 bits, 55000 x 55000 (0xd6d8), one component.
    jpeg += jpegSegment('\xc2', QByteArray("\x08\xd6\xd8\xd6\xd8\x01\x01\x11\x00", 9));
    jpeg += jpegSegment('\xc4', QByteArray(1, '\x00') + oneCode);
    // The DC scan of the first pass.
    jpeg += jpegSegment('\xda', QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    jpeg += QByteArray(164 - 2 - jpeg.size(), '\0');
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    chunk += char(length >> 24) + QByteArray(1, char(length >> 16)) + char(length >> 8) + char(length);
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    chunk += char(crc >> 24) + QByteArray(1, char(crc >> 16)) + char(crc >> 8) + char(crc);
    return chunk;
}

// A one-colour PNG of 30000 x 30000, 900 million pixels of one bit, in 110
// KB: every row the same, deflated as runs.
QByteArray oneColourPng()
{
    constexpr int side = 30000;
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS, 9, Z_RLE) != Z_OK)
        return QByteArray();
    const QByteArray row((side + 7) / 8 + 1, '\0'); // filter 0, then the pixels
    QByteArray deflated;
    std::vector<char> out(1 << 16);
    for (int y = 0; y <= side; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = y < side ? uInt(row.size()) : 0;
        const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, flush);
            deflated.append(out.data(), qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    // 30000 x 30000, one bit a pixel of a palette of two.
    const QByteArray header("\x00\x00\x75\x30\x00\x00\x75\x30\x01\x03\x00\x00\x00", 13);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("PLTE", QByteArray("\x20\x40\x80\xff\xff\xff", 6)) + pngChunk("IDAT", deflated)
        + pngChunk("IEND", QByteArray());
}

// An SVG of 6000 x 6000 with 2000 half-transparent rectangles, each nearly all of it.
QByteArray rectanglesSvg()
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6000\" height=\"6000\">\n");
    for (int i = 0; i < 2000; ++i)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"5800\" height=\"5800\" fill=\"#%3\" "
                              "fill-opacity=\"0.5\"/>\n")
                   .arg(i % 200)
                   .arg(i / 10)
                   .arg(QString::number(0x100000 + i * 2711, 16).right(6))
                   .toLatin1();
    return svg + "</svg>\n";
}

// An SVG of 6000 x 6000 in 2 KB whose <use>s draw one half-transparent
// rectangle a billion times: nine levels of groups of ten <use>s of the level below.
QByteArray nestedUseSvg()
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"6000\" height=\"6000\">\n<defs>\n"
                   "<rect id=\"l0\" width=\"5800\" height=\"5800\" fill=\"#3366cc\" fill-opacity=\"0.5\"/>\n");
    for (int level = 1; level <= 9; ++level) {
        svg += QStringLiteral("<g id=\"l%1\">").arg(level).toLatin1();
        for (int i = 0; i < 10; ++i)
            svg += QStringLiteral("<use xlink:href=\"#l%1\" x=\"%2\"/>").arg(level - 1).arg(i).toLatin1();
        svg += "</g>\n";
    }
    return svg + "</defs>\n<use xlink:href=\"#l9\"/>\n</svg>\n";
}

QString reportFile(const QString& name)
{
    return QDir(MySettings::instance().settingsDir.filePath(QStringLiteral("report"))).filePath(name);
}

QList<Case_t> cases()
{
    QList<Case_t> list;
    list.append({"one main graph of 5 GB",
                 QStringLiteral("${main_graph 300,300 3000 0}"),
                 {QStringLiteral("${main_graph 300,300 3000 0} at ")},
                 reduced});
    list.append({"one colour map of 5 GB",
                 QStringLiteral("${color_map 300,300 3000 0}"),
                 {QStringLiteral("${color_map 300,300 3000 0} at ")},
                 reduced});
    for (int count : {60, 100}) {
        QString body;
        QStringList commands;
        for (int i = 0; i < count; ++i) {
            const QString command = QStringLiteral("${%1 %2,%3 600 0}")
                                        .arg(i % 2 ? QStringLiteral("user_graph") : QStringLiteral("main_graph"))
                                        .arg(150 + i)
                                        .arg(100 + i);
            body += command;
            commands << command;
        }
        // The first fit whole; the last are beyond what is left.
        list.append(
            {count == 60 ? "60 graphs at 600 dpi" : "100 graphs at 600 dpi", body, commands.mid(count - 3), leftOut});
    }
    {
        QString body;
        QStringList commands;
        for (int i = 0; i < 20; ++i) {
            const QString command = QStringLiteral("${color_map %1,%1 600 0}").arg(100 + 5 * i);
            body += command;
            commands << command;
        }
        list.append({"20 colour maps at 600 dpi", body, commands.mid(17), leftOut});
    }
    {
        QString body, oneFile;
        QStringList commands;
        for (int i = 0; i < 10; ++i) {
            // As large on paper as the file is at 600 dpi: each takes all its pixels.
            const QString command = QStringLiteral("${img \"%1\" %2,%2}").arg(bigPicture(i)).arg(130 + i);
            body += command;
            commands << command;
            oneFile += QStringLiteral("${img \"%1\" %2,%2}").arg(bigPicture()).arg(50 + i);
        }
        list.append({"ten pictures from ten files of 9 million pixels", body, commands.mid(5, 1), reduced});
        list.append({"ten pictures at ten sizes from one file of 9 million pixels", oneFile, {}, reduced, 10});
        QString pages, onePicture;
        for (int i = 0; i < 10; ++i) {
            pages += QStringLiteral("${background_image \"%1\" %2}${page_break}").arg(bigPicture(i)).arg(i);
            onePicture += QStringLiteral("${background_image \"%1\" %2}${page_break}").arg(bigPicture()).arg(i);
        }
        list.append({"ten page backgrounds of ten files of 9 million pixels",
                     pages,
                     {QStringLiteral("${background_image \"%1\" 5}").arg(bigPicture(5))},
                     reduced,
                     0});
        list.append({"ten page backgrounds of one file of 9 million pixels", onePicture, {}, reduced, 0});
        // Each would decode its file again: what is past two budgets' worth of decoding is left out.
        QString turns, last;
        for (int i = 0; i < 60; ++i) {
            last = QStringLiteral("${img \"%1\" %2,*}").arg(bigPicture(i % 3)).arg(20 + i);
            turns += last;
        }
        list.append(
            {"three files of 9 million pixels in turn at ever other sizes", turns, {last}, leftOut, 11, 3000, 0});
    }
    {
        // What a tester found slow or beyond memory.
        QString hundred, forty, pages, tags, manyTags;
        for (int i = 0; i < 40; ++i)
            forty += QStringLiteral("${img big.png 100,100}");
        list.append({"40 pictures of 100 x 100 mm from a file of 5700 x 5700", forty, {}, reduced, 40, 5700});
        for (int i = 0; i < 100; ++i)
            hundred += QStringLiteral("${img big.png 60,*}");
        list.append({"100 pictures from a file of 5000 x 5000", hundred, {}, reduced, 100, 5000});
        for (int i = 0; i < 300; ++i)
            pages += QStringLiteral("${background_image big.png %1}<p>%1</p>${page_break}").arg(i);
        list.append({"300 page backgrounds of one file", pages, {}, reduced, 0});
        for (int i = 0; i < 20; ++i)
            tags += QStringLiteral("<img src=\"big.png?%1\" width=\"300\">").arg(i);
        list.append({"20 <img> tags of a file of 5700 x 5700 under distinct URLs", tags, {}, reduced, 20, 5700});
        for (int i = 0; i < 400; ++i)
            manyTags += QStringLiteral("<img src=\"big.png?%1\">").arg(i);
        list.append({"400 <img> tags of a file of 2000 x 2000 under distinct URLs", manyTags, {}, reduced, 400, 2000});
    }
    {
        // Ten files of 9 million pixels shown whole: five fit, the sixth is
        // reduced and the rest are left out, whichever way the HTML names them.
        QString tags, attributes, sheet, cells;
        for (int i = 0; i < 10; ++i) {
            tags += QStringLiteral("<img src=\"big%1.png\">").arg(i);
            attributes += QStringLiteral("<td style=\"background-image: url('big%1.png')\">x</td>").arg(i);
            sheet += QStringLiteral(".b%1 { background-image: url(big%1.png) }").arg(i);
            cells += QStringLiteral("<td class=\"b%1\">x</td>").arg(i);
        }
        list.append({"<img> tags of ten files of 9 million pixels", tags, {QStringLiteral("big9.png")}, leftOut, 10});
        list.append({"CSS backgrounds of ten files in style attributes",
                     QStringLiteral("<table><tr>%1</tr></table>").arg(attributes),
                     {QStringLiteral("big9.png")},
                     leftOut,
                     0});
        list.append({"CSS backgrounds of ten files in a <style> block",
                     QStringLiteral("<style>%1</style><table><tr>%2</tr></table>").arg(sheet, cells),
                     {QStringLiteral("big9.png")},
                     leftOut,
                     0});
    }
    // A JPEG of 900 million pixels decodes at the size it is shown at; shown
    // as it is (a CSS background, 8 m wide on paper), it alone is beyond the budget.
    for (const char* form :
         {"<img src=\"huge.jpg\">", "<img src=\"huge.jpg\" width=\"300\">", "${img huge.jpg 100,100}"})
        list.append({form, QString::fromLatin1(form), {}, reduced, 1});
    list.append({"a CSS background of a JPEG of 30000 x 30000",
                 QStringLiteral("<table><tr><td style=\"background-image: url('huge.jpg')\">x</td></tr></table>"),
                 {QStringLiteral("huge.jpg")},
                 tooLarge,
                 0});
    {
        // Two graphs leave less than the picture of 9 million pixels: each of
        // its twenty is the same reduced picture, named once.
        const QString graphs = QStringLiteral("${main_graph 190,270 600 0}${user_graph 190,130 600 0}");
        const QString command = QStringLiteral("${img big.png 150,150}");
        QString tags;
        for (int i = 0; i < 20; ++i)
            tags += QStringLiteral("<img src=\"big.png?%1\" width=\"500\">").arg(i);
        list.append({"20 reduced pictures of one command", graphs + command.repeated(20), {command}, reduced, 20});
        list.append({"20 reduced <img> tags of one file", graphs + tags, {QStringLiteral("big.png?")}, reduced, 20});
    }
    {
        // Each shown at the printable width, less than half its size: one picture, named once.
        QString tags;
        for (int i = 0; i < 20; ++i)
            tags += QStringLiteral("<img src=\"big.png?%1\">").arg(i);
        list.append({"20 <img> tags of a file of 5000 x 5000 shrunk to their place",
                     tags,
                     {QStringLiteral("big.png?")},
                     shrunk,
                     20,
                     5000});
    }
    list.append({"a colour map not yet drawn",
                 QStringLiteral("<p>x</p>${color_map 100,100 96 1}"),
                 {QStringLiteral("${color_map 100,100 96 1}")},
                 failed,
                 0});
    return list;
}

} // namespace

class TestPictureBudget : public QObject
{
    Q_OBJECT

private:
    // The decodes a fill made: a file read again for each picture of it, or
    // more pixels than two budgets' worth made or held by the decoders, fails.
    // Empty when it did not.
    static QString excessWork(const Case_t& c, const PictureBudget::Stats_t& work)
    {
        if (!c.body.contains(QLatin1String("big")) && !c.body.contains(QLatin1String("huge")) && work.decodes != 0)
            return QStringLiteral("%1 decodes without a picture file").arg(work.decodes);
        if (c.decodesOfAFile > 0 && work.mostDecodesOfAFile() > c.decodesOfAFile)
            return QStringLiteral("%1 decodes of one file").arg(work.mostDecodesOfAFile());
        if (work.decodedPixels > 2 * PrintDialog::picturePixelBudget)
            return QStringLiteral("%1 pixels decoded").arg(work.decodedPixels);
        // Each decode charged at least what it made.
        if (work.chargedPixels > 2 * PrintDialog::picturePixelBudget || work.chargedPixels < work.decodedPixels)
            return QStringLiteral("%1 pixels charged to the decoders for %2 made")
                .arg(work.chargedPixels)
                .arg(work.decodedPixels);
        if (work.paintedPixels > PictureBudget::paintBudget)
            return QStringLiteral("%1 pixels painted").arg(work.paintedPixels);
        return QString();
    }

    // .varnix of the suite, and of each child.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The pictures of decodersChargedAtTheirWork, for its children.
    std::unique_ptr<QTemporaryDir> decodedFolder;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(home->isValid());
        decodedFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(decodedFolder->isValid());
    }

    void picturesKeepToTheBudget_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case_t> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).tag) << i;
    }

    void picturesKeepToTheBudget()
    {
        QFETCH(int, index);
        // In a child process under childAddressSpace.
        const QString out = TestUtil::runChildFunction(childVariable, QString::number(index), "fillChild",
                                                       int(TestUtil::hangBoundMs(3 * fillHangMs)));
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("filled in")))
                qInfo("%s", qPrintable(line));
        QVERIFY2(out.contains(QStringLiteral("child done")), qPrintable(out.right(4000)));
    }

    // A picture whose decoder cannot make less than its whole, shown at 5 x 5
    // mm: charged at what its decoder does, printed within a bounded cost or
    // left out with a notice naming it. Each fill runs in a child under the
    // address-space limit and a CPU limit, which the decodes this stops took
    // (6 GB and 9 s for the JPEG, 13 s for the PNG, 29 s over the painter's
    // threads for the SVG): they fail instead of taking the machine.
    void decodersChargedAtTheirWork_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<QString>("form");
        const char* const names[]
            = {"progressive JPEG of 55000 x 55000 in 164 bytes", "one-colour PNG of 30000 x 30000",
               "SVG of 6000 x 6000 with 2000 half-transparent rectangles",
               "SVG of 6000 x 6000 whose <use>s draw a rectangle a billion times"};
        for (int file : {ProgressiveJpeg, OneColourPng, RectanglesSvg, NestedUseSvg}) {
            const QString path = decodedFolder->filePath(QLatin1String(decodedFiles[file]));
            // 19 of the document's pixels: 5 mm.
            QTest::addRow("%s, <img>", names[file])
                << file << QStringLiteral("<img src=\"%1\" width=\"19\" height=\"19\">").arg(path);
            QTest::addRow("%s, ${img}", names[file]) << file << QStringLiteral("${img %1 5,5}").arg(path);
        }
    }

    void decodersChargedAtTheirWork()
    {
        QFETCH(int, file);
        QFETCH(QString, form);
        const QString path = decodedFolder->filePath(QLatin1String(decodedFiles[file]));
        if (!QFileInfo::exists(path)) {
            const std::function<QByteArray()> makers[] = {progressiveJpeg, oneColourPng, rectanglesSvg, nestedUseSvg};
            const QByteArray bytes = makers[file]();
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        }
        TestUtil::ChildLimits_t limits;
#if !defined(__SANITIZE_ADDRESS__)
        // ASan's shadow needs more.
        limits.addressSpaceBytes = qint64(childAddressSpace);
#endif
        // Past this the kernel ends the child: a hang guard, as the decodes this stops took 9 to 29 s.
        limits.cpuSeconds = int(TestUtil::hangBoundMs(10000) / 1000);
        const TestUtil::ChildRun_t run
            = TestUtil::runLimitedChild(childVariable, QStringLiteral("decoded|") + form,
                                        QStringLiteral("decodedChild"), limits, int(TestUtil::hangBoundMs(3 * 10000)));
        for (const QString& line : run.output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("filled in")))
                qInfo("%s", qPrintable(line));
        qInfo("the child took %lld ms of CPU", run.cpuMs);
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        QVERIFY2(run.output.contains(QStringLiteral("child done")), qPrintable(run.output.right(4000)));
        QVERIFY2(run.cpuMs >= 0 && run.cpuMs < childCpuBoundMs, qPrintable(QStringLiteral("%1 ms").arg(run.cpuMs)));
    }

    void decodedChild()
    {
        const QString variable = qEnvironmentVariable(childVariable);
        if (!variable.startsWith(QLatin1String("decoded|")))
            QSKIP("runs only as the child of decodersChargedAtTheirWork");
        const QString form = variable.section(QLatin1Char('|'), 1);
        int file = -1;
        for (int i : {ProgressiveJpeg, OneColourPng, RectanglesSvg, NestedUseSvg})
            if (form.contains(QLatin1String(decodedFiles[i])))
                file = i;
        QVERIFY(file >= 0);
        QVERIFY(QDir().mkpath(QFileInfo(reportFile(QStringLiteral("t"))).path()));
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile template_(reportFile(QStringLiteral("report_t_%1.html").arg(QLatin1String(orientation))));
            QVERIFY(template_.open(QIODevice::WriteOnly | QIODevice::Truncate));
            template_.write(form.toUtf8());
        }
        ReportTestSource source;
        ReportEditor editor;
        editor.setReportSource(&source);
        editor.setCurrentTemplate(QStringLiteral("t"));
        QCOMPARE(editor.currentTemplate(), QStringLiteral("t"));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        const TestUtil::PeakMemory peak;
        const qint64 cpuBefore = TestUtil::processCpuMs();
        emit dialog.paintRequested(&printer);
        dialog.finishPictureFiles();
        const qint64 cpuMs = TestUtil::processCpuMs() - cpuBefore;
        const qint64 growthKb = peak.growthKb();
        const PictureBudget::Stats_t work = dialog.pictureStats();
        const QString notice = dialog.findChild<QLabel*>(QStringLiteral("label_print_runTableNotice"))->text();
        std::printf("filled in %lld ms of the process, peak memory growth %lld kB, %d decodes of %lld pixels, "
                    "%lld charged, %lld painted\n",
                    cpuMs, growthKb, work.decodes, work.decodedPixels, work.chargedPixels, work.paintedPixels);
        QCOMPARE(capture.errorCount(), 0);
        QVERIFY2(growthKb < 3 * 512 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
        if (file == RectanglesSvg) {
            // Drawn at the size printed, 5 mm at 600 dpi: each rectangle painted over its pixels once.
            QCOMPARE(work.decodes, 1);
            QVERIFY2(work.decodedPixels > 0 && work.decodedPixels <= 120 * 120,
                     qPrintable(QString::number(work.decodedPixels)));
            QCOMPARE(work.chargedPixels, work.decodedPixels);
            QCOMPARE(work.paintedPixels, 2000 * work.decodedPixels);
            QVERIFY2(!notice.contains(QLatin1String("pixels")), qPrintable(notice.left(2000)));
        } else {
            // Its decoder would hold or inflate every pixel of the whole, or
            // its elements paint past the budget: not read at all, and named for it.
            QCOMPARE(work.decodes, 0);
            QCOMPARE(work.chargedPixels, 0);
            QCOMPARE(work.paintedPixels, 0);
            if (file != NestedUseSvg)
                QVERIFY(work.beyondDecoding >= 1);
            const qsizetype at = notice.indexOf(QLatin1String(decodedFiles[file]));
            QVERIFY2(at >= 0, qPrintable(notice.left(2000)));
            const QString line
                = notice.mid(notice.lastIndexOf(QLatin1Char('\n'), at) + 1).section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(line.startsWith(tooLarge), qPrintable(line.left(400)));
        }
        std::printf("child done\n");
        std::fflush(stdout);
    }

    void fillChild()
    {
        const QString variable = qEnvironmentVariable(childVariable);
        if (variable.isEmpty() || variable.startsWith(QLatin1String("decoded|")))
            QSKIP("runs only as the child of picturesKeepToTheBudget");
#if !defined(__SANITIZE_ADDRESS__)
        // Before anything asks for memory. ASan's shadow needs more.
        rlimit limit{childAddressSpace, childAddressSpace};
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
#endif
        const Case_t c = cases().value(variable.toInt());
        const QDir folder(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        QVERIFY(QDir().mkpath(folder.path()));
        if (c.body.contains(QLatin1String("huge.jpg")))
            QVERIFY(writeHugeJpeg(folder.filePath(QStringLiteral("huge.jpg"))));
        if (c.body.contains(QLatin1String("big"))) {
            QImage big(c.side, c.side, QImage::Format_RGB32);
            big.fill(Qt::white);
            QPainter painter(&big);
            painter.setPen(QPen(Qt::red, 40));
            painter.drawLine(0, 0, c.side, c.side);
            painter.end();
            QVERIFY(big.save(bigPicture()));
            for (int i = 0; i < 10; ++i)
                QVERIFY(QFile::copy(bigPicture(), bigPicture(i)));
        }
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile file(folder.filePath(QStringLiteral("report_t_%1.html").arg(QLatin1String(orientation))));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.body.toUtf8());
        }
        ReportTestSource source;
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        source.addWidget(AbstractReportSource::ColorMap, 0);
        source.addWidget(AbstractReportSource::ColorMap, 1, false);
        ReportEditor editor;
        editor.setReportSource(&source);
        editor.setCurrentTemplate(QStringLiteral("t"));
        QCOMPARE(editor.currentTemplate(), QStringLiteral("t"));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);

        MessageCapture capture;
        const TestUtil::PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const qint64 cpuBefore = TestUtil::processCpuMs();
        emit dialog.paintRequested(&printer);
        // Over all threads: the painter's and the picture writer's too.
        const qint64 cpuMs = TestUtil::processCpuMs() - cpuBefore;
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const qint64 wallMs = clock.elapsed();
        const PictureBudget::Stats_t work = dialog.pictureStats();
        dialog.finishPictureFiles();
        const qint64 growthKb = peak.growthKb();
        // Time and page faults only to look at: a busy machine multiplies both.
        std::printf("filled in %lld ms of the process (%lld ms on the clock), %ld page faults, peak memory growth "
                    "%lld kB, %lld pixels, %d decodes of %lld pixels, at most %d of a file, %lld charged, %lld "
                    "painted\n",
                    cpuMs, wallMs, after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt, growthKb,
                    dialog.picturePixels(), work.decodes, work.decodedPixels, work.mostDecodesOfAFile(),
                    work.chargedPixels, work.paintedPixels);
        QCOMPARE(capture.errorCount(), 0);
        // The cost: what the decoders did, counted.
        const QString excess = excessWork(c, work);
        QVERIFY2(excess.isEmpty(), qPrintable(excess));
        QVERIFY2(cpuMs < TestUtil::hangBoundMs(fillHangMs), qPrintable(QStringLiteral("%1 ms").arg(cpuMs)));
        QVERIFY2(wallMs < TestUtil::hangBoundMs(fillHangMs), qPrintable(QStringLiteral("%1 ms waited").arg(wallMs)));
        QVERIFY2(growthKb < 1024 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
        QVERIFY(dialog.picturePixels() <= PrintDialog::picturePixelBudget);
        QVERIFY(dialog.document()->toHtml().count(QStringLiteral("<img")) >= c.pictures);
        const QString notice = dialog.findChild<QLabel*>(QStringLiteral("label_print_runTableNotice"))->text();
        // A case that names nothing prints every picture as asked.
        if (c.named.isEmpty())
            QVERIFY2(!notice.contains(QLatin1String("pixels")), qPrintable(notice.left(2000)));
        for (const QString& command : c.named) {
            const qsizetype at = notice.indexOf(command);
            QVERIFY2(at >= 0, qPrintable(command + QStringLiteral(" not in: ") + notice.left(2000)));
            // In the sentence that tells what became of it, once: a picture put in many times is one.
            const qsizetype sentence = notice.lastIndexOf(QLatin1Char('\n'), at) + 1;
            const QString line = notice.mid(sentence).section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(line.startsWith(c.said), qPrintable(line.left(400)));
            QVERIFY2(line.count(command) == 1, qPrintable(line.left(2000)));
        }
        // A second paint (the preview's print button) reuses the plots it can
        // and keeps to the budget with what it kept.
        const TestUtil::PeakMemory again;
        emit dialog.paintRequested(&printer);
        dialog.finishPictureFiles();
        QVERIFY2(again.growthKb() < 1024 * 1024, qPrintable(QStringLiteral("%1 kB").arg(again.growthKb())));
        const QString excessAgain = excessWork(c, dialog.pictureStats());
        QVERIFY2(excessAgain.isEmpty(), qPrintable(excessAgain));
        QVERIFY(dialog.picturePixels() <= PrintDialog::picturePixelBudget);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_print_runTableNotice"))->text(), notice);
        std::printf("child done\n");
        std::fflush(stdout);
    }
};

VARNIX_TEST_MAIN(TestPictureBudget)
#include "tst_picturebudget.moc"
