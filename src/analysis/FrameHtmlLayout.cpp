/*
 * Measures HTML by laying it out in a temporary text document with the frame's device, font and
 * width; a null device falls back to a one-pixel image.
 */
#include "analysis/FrameHtmlLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextDocument>

QSizeF FrameHtmlLayout::size(const QString& html, const RunTableFrame_t& frame)
{
    QImage screen(1, 1, QImage::Format_RGB32);
    QTextDocument document;
    document.documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(frame.device ? frame.device : &screen));
    document.setDefaultFont(frame.font);
    document.setDocumentMargin(0);
    document.setTextWidth(frame.width);
    document.setHtml(html);
    return document.size();
}
