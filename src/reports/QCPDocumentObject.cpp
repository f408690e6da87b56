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
    const QSize bounding = picture.boundingRect().size();
    if (bounding.width() <= 0)
        return;
    const QSize scaled = bounding.scaled(rect.size().toSize(), Qt::KeepAspectRatio);
    const double s = double(scaled.width()) / double(bounding.width());
    painter->save();
    painter->scale(s, s);
    painter->setClipRect(rect, Qt::ReplaceClip);
    painter->drawPicture(rect.topLeft(), picture);
    painter->restore();
}

QTextCharFormat QCPDocumentObject::generatePlotFormat(QCustomPlot* plot, int width, int height)
{
    QPicture picture;
    QCPPainter painter;
    painter.begin(&picture);
    plot->toPainter(&painter, width, height);
    painter.end();

    QTextCharFormat format;
    format.setObjectType(PlotTextFormat);
    format.setProperty(PicturePropertyId, QVariant::fromValue(picture));
    return format;
}
