#pragma once
// Draws an SVG file with QSvgRenderer at whatever size is asked for; used
// where Qt's own SVG icon plugin is not installed.

#include <QIconEngine>
#include <QString>

class QSvgRenderer;

class SvgIconEngine : public QIconEngine
{
public:
    explicit SvgIconEngine(const QString& fileName);
    ~SvgIconEngine() override;

    // False when the file is missing or not valid SVG.
    bool isValid() const;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QString m_fileName;
    QSvgRenderer* m_renderer;
};
