/*
 * Checks how a plot recorded as a QPicture travels in a character format and how the text object
 * handler measures and paints it. Most tests call the handler directly with a plain red square, so
 * that scale and position can be read from single pixels on a white image. The later ones take
 * their format from a real plot through generatePlotFormat, and the last registers the handler
 * with a document's layout and lets Qt call it.
 */
#include "TestMain.h"

#include "reports/QCPDocumentObject.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <qcustomplot.h>

namespace {
// Sets the two things a plot in a text needs: the object type, by which a layout picks the
// handler, and the picture as a property. The variant keeps its own copy, so the caller's picture
// may be a temporary.
QTextCharFormat pictureFormat(const QPicture& picture)
{
    QTextCharFormat format;
    format.setObjectType(QCPDocumentObject::PlotTextFormat);
    format.setProperty(QCPDocumentObject::PicturePropertyId, QVariant::fromValue(picture));
    return format;
}

// A position other than (0, 0) moves the recording's bounding box: side 100 at (30, 20) gives a
// box of 100 by 100 that starts at (30, 20).
QPicture redSquare(int side, QPoint at = QPoint(0, 0))
{
    QPicture picture;
    QPainter painter(&picture);
    painter.fillRect(QRect(at, QSize(side, side)), Qt::red);
    // The recording is complete only once the painter has ended, so this comes before the picture
    // is returned.
    painter.end();
    return picture;
}
} // namespace

class TestQCPDocumentObject : public QObject
{
    Q_OBJECT

private slots:
    // Covers two ways of having no picture, a null one and a format without the property. Both are
    // measured as 10 by 10, and drawing the null one leaves the image untouched.
    void emptyPicture()
    {
        QCPDocumentObject handler;
        QTextDocument document;
        // Announced ahead of the call that logs it; an announced message that does not come fails
        // the test.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("intrinsicSize.*Plot object is empty")));
        QCOMPARE(handler.intrinsicSize(&document, 0, pictureFormat(QPicture())), QSizeF(10, 10));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Plot object is empty")));
        QCOMPARE(handler.intrinsicSize(&document, 0, QTextCharFormat()), QSizeF(10, 10));
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        handler.drawObject(&painter, QRectF(0, 0, 20, 20), &document, 0, pictureFormat(QPicture()));
        painter.end();
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    }

    void drawKeepsTheAspectRatio_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        QTest::newRow("own size") << QRectF(0, 0, 100, 100) << QPoint(95, 95) << QPoint(150, 50);
        // The smaller of the two ratios wins: 400 / 100 is 4 and 200 / 100 is 2, so the square
        // becomes 200 by 200. It stays at the left edge, so x = 195 is red and x = 205 white.
        QTest::newRow("twice as wide as high") << QRectF(0, 0, 400, 200) << QPoint(195, 195) << QPoint(205, 100);
    }

    void drawKeepsTheAspectRatio()
    {
        QFETCH(QRectF, rect);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        QCPDocumentObject handler;
        QTextDocument document;
        const QTextCharFormat format = pictureFormat(redSquare(100));
        QCOMPARE(handler.intrinsicSize(&document, 0, format), QSizeF(100, 100));
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        handler.drawObject(&painter, rect, &document, 0, format);
        painter.end();
        QCOMPARE(image.pixelColor(inside), QColor(Qt::red));
        QCOMPARE(image.pixelColor(outside), QColor(Qt::white));
    }

    // The picture's box lands on the rectangle whatever its recording's origin
    // and the scale: red fills the rectangle's square, white is left around it.
    void drawPlacesThePictureBoxOnTheRectangle_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QList<QPoint>>("inside");
        QTest::addColumn<QList<QPoint>>("outside");
        // If the recording's origin were kept, red would cover x 30 to 130 and y 20 to 120: (3, 3)
        // would be white and (104, 50) red.
        QTest::newRow("recorded away from the origin")
            << QPoint(30, 20) << QRectF(0, 0, 100, 100) << QList<QPoint>{{3, 3}, {96, 96}}
            << QList<QPoint>{{104, 50}, {50, 104}};
        // The scale is 2, so red covers x 100 to 300 and y 50 to 250. The points lie a few pixels
        // to either side of those edges, clear of any blending.
        QTest::newRow("enlarged away from the origin")
            << QPoint(0, 0) << QRectF(100, 50, 400, 200) << QList<QPoint>{{104, 54}, {295, 245}}
            << QList<QPoint>{{96, 100}, {305, 100}, {200, 46}, {200, 254}};
        // The scale is one half: red covers x 200 to 250 and y 100 to 150.
        QTest::newRow("shrunk away from the origin")
            << QPoint(0, 0) << QRectF(200, 100, 50, 50) << QList<QPoint>{{203, 103}, {246, 146}}
            << QList<QPoint>{{196, 120}, {254, 120}, {220, 96}, {220, 154}};
        // The origin has to be scaled along with the picture: at scale 2, (30, 20) becomes (60,
        // 40). Taking it off unscaled would leave the square 30 pixels too far right and 20 too
        // low, and (104, 54) white.
        QTest::newRow("recorded elsewhere and enlarged")
            << QPoint(30, 20) << QRectF(100, 50, 200, 200) << QList<QPoint>{{104, 54}, {295, 245}}
            << QList<QPoint>{{96, 100}, {305, 100}, {200, 46}, {200, 254}};
    }

    void drawPlacesThePictureBoxOnTheRectangle()
    {
        QFETCH(QPoint, origin);
        QFETCH(QRectF, rect);
        QFETCH(QList<QPoint>, inside);
        QFETCH(QList<QPoint>, outside);
        QCPDocumentObject handler;
        QTextDocument document;
        const QTextCharFormat format = pictureFormat(redSquare(100, origin));
        QCOMPARE(handler.intrinsicSize(&document, 0, format), QSizeF(100, 100));
        QImage image(600, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        handler.drawObject(&painter, rect, &document, 0, format);
        painter.end();
        for (const QPoint& p : inside)
            QVERIFY2(image.pixelColor(p) == QColor(Qt::red), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint& p : outside)
            QVERIFY2(image.pixelColor(p) == QColor(Qt::white),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    // The picture of a plot has the plot's size whether its background is
    // filled or left clear (then only the axes and grid are drawn).
    void plotPictureHasThePlotsSize_data()
    {
        QTest::addColumn<QBrush>("background");
        QTest::newRow("filled") << QBrush(QColor(0, 0, 255));
        QTest::newRow("clear") << QBrush(Qt::NoBrush);
    }

    void plotPictureHasThePlotsSize()
    {
        QFETCH(QBrush, background);
        QCustomPlot plot;
        plot.setBackground(background);
        plot.xAxis->setLabel(QStringLiteral("speed"));
        const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(&plot, 120, 80);
        const QPicture picture = format.property(QCPDocumentObject::PicturePropertyId).value<QPicture>();
        QVERIFY(!picture.isNull());
        // Compares the corner as well as the size, so a box that starts at the first drawn line
        // and not at the plot's corner fails.
        QCOMPARE(picture.boundingRect(), QRect(0, 0, 120, 80));
        QCPDocumentObject handler;
        QTextDocument document;
        QCOMPARE(handler.intrinsicSize(&document, 0, format), QSizeF(120, 80));
    }

    void plotInADocument()
    {
        QCustomPlot plot;
        plot.setBackground(QBrush(QColor(0, 0, 255)));
        const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(&plot, 120, 80);
        QCOMPARE(format.objectType(), int(QCPDocumentObject::PlotTextFormat));
        const QPicture picture = format.property(QCPDocumentObject::PicturePropertyId).value<QPicture>();
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.boundingRect().size(), QSize(120, 80));

        QTextDocument document;
        // The document is the handler's parent, so the handler lives as long as the layout that
        // calls it and needs no delete.
        auto* handler = new QCPDocumentObject(&document);
        // Comes before the insertion, so the layout can ask the handler for the size when it lays
        // out the new text.
        document.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, handler);
        QTextCursor cursor(&document);
        // A text object is this one character in the text; the object type in its format leads the
        // layout to the handler.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter);
        painter.end();
        // With Qt's default document margin of 4, the 120 by 80 plot covers about x 4 to 124 and y
        // 4 to 84, so this pixel lies near its middle.
        QCOMPARE(image.pixelColor(60, 45), QColor(0, 0, 255));
    }
};

VARNIX_TEST_MAIN(TestQCPDocumentObject)
#include "tst_qcpdocumentobject.moc"
