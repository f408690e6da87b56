#include "reports/QCPDocumentObject.h"

#include <QDebug>
#include <QPainter>
#include <QPicture>
#include <qcustomplot.h>

QCPDocumentObject::QCPDocumentObject(QObject* parent)
    : QObject(parent)
{ }

QSizeF QCPDocumentObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QPicture picture = format.property(PicturePropertyId).value<QPicture>();
    if (picture.isNull()) {
        qDebug() << Q_FUNC_INFO << "Plot object is empty";
        return QSizeF(10, 10);
    }
    return QSizeF(picture.boundingRect().size());
}

void QCPDocumentObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                   const QTextFormat& format)
{
    const QPicture picture = format.property(PicturePropertyId).value<QPicture>();
    if (picture.isNull())
        return;
    const QRect bounding = picture.boundingRect();
    if (bounding.width() <= 0)
        return;
    const QSize scaled = bounding.size().scaled(rect.size().toSize(), Qt::KeepAspectRatio);
    const double s = double(scaled.width()) / double(bounding.width());
    painter->save();
    painter->setClipRect(rect, Qt::ReplaceClip);
    // The picture's box, wherever its recording put it, starts at the
    // rectangle's corner; only its size is scaled, not the rectangle's place.
    painter->translate(rect.topLeft());
    painter->scale(s, s);
    painter->drawPicture(-bounding.topLeft(), picture);
    painter->restore();
}

QTextCharFormat QCPDocumentObject::generatePlotFormat(QCustomPlot* plot, int width, int height)
{
    QPicture picture;
    QCPPainter painter;
    painter.begin(&picture);
    plot->toPainter(&painter, width, height);
    painter.end();
    // The box is the plot's own, as toPainter sized it: what the recording
    // drew or left blank must neither move nor resize it.
    const QSize box = width == 0 || height == 0 ? plot->size() : QSize(width, height);
    if (!box.isEmpty())
        picture.setBoundingRect(QRect(QPoint(0, 0), box));

    QTextCharFormat format;
    format.setObjectType(PlotTextFormat);
    format.setProperty(PicturePropertyId, QVariant::fromValue(picture));
    return format;
}
