/*
 * Draws icons from one SVG file through a renderer the engine owns. pixmap() prepares a
 * transparent canvas and leaves the drawing to paint(); a file that did not load draws nothing and
 * makes the icon null.
 */
#include "lib/ui/SvgIconEngine.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SvgIconEngine::SvgIconEngine(const QString& fileName)
    : m_fileName(fileName)
    , m_renderer(new QSvgRenderer(fileName))
{
    m_renderer->setAspectRatioMode(Qt::KeepAspectRatio);
}

SvgIconEngine::~SvgIconEngine()
{
    delete m_renderer;
}

bool SvgIconEngine::isValid() const
{
    return m_renderer->isValid();
}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    if (!m_renderer->isValid())
        return;
    painter->save();
    // Multiplied rather than set, so the painter's own opacity still counts: 0.5 becomes 0.2.
    if (mode == QIcon::Disabled)
        painter->setOpacity(painter->opacity() * 0.4);
    m_renderer->render(painter, QRectF(rect));
    painter->restore();
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (!m_renderer->isValid() || size.isEmpty())
        return QPixmap();
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    painter.end();
    return pm;
}

QSize SvgIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine* SvgIconEngine::clone() const
{
    // Loads the file anew, because each engine deletes its renderer and two must not share one.
    return new SvgIconEngine(m_fileName);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("VarnixSvgIconEngine");
}

bool SvgIconEngine::isNull()
{
    return !m_renderer->isValid();
}
