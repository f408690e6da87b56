#pragma once
// Lets a rich-text document carry a plot as a vector picture: the plot is
// recorded into a QPicture held by a character format of its own object type,
// and this handler sizes and draws it. Register it with a document's layout for
// PlotTextFormat before inserting such a character.

#include <QObject>
#include <QSizeF>
#include <QTextCharFormat>
#include <QTextObjectInterface>

class QCustomPlot;

class QCPDocumentObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    enum {
        PlotTextFormat = QTextFormat::UserObject + 3902
    };
    enum {
        PicturePropertyId = 1
    };

    explicit QCPDocumentObject(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    static QTextCharFormat generatePlotFormat(QCustomPlot* plot, int width, int height);
};
