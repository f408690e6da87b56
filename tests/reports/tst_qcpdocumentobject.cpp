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
QTextCharFormat pictureFormat(const QPicture& picture)
{
    QTextCharFormat format;
    format.setObjectType(QCPDocumentObject::PlotTextFormat);
    format.setProperty(QCPDocumentObject::PicturePropertyId, QVariant::fromValue(picture));
    return format;
}

QPicture redSquare(int side)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, side, side), Qt::red);
    painter.end();
    return picture;
}
} // namespace

class TestQCPDocumentObject : public QObject
{
    Q_OBJECT

private slots:
    void emptyPicture()
    {
        QCPDocumentObject handler;
        QTextDocument document;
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
        auto* handler = new QCPDocumentObject(&document);
        document.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, handler);
        QTextCursor cursor(&document);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter);
        painter.end();
        QCOMPARE(image.pixelColor(60, 45), QColor(0, 0, 255));
    }
};

VARNIX_TEST_MAIN(TestQCPDocumentObject)
#include "tst_qcpdocumentobject.moc"
