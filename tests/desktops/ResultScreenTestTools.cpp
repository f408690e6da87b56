/*
 * Supplies the result-screen tests with channels to feed, menus answered without a user, paint
 * counts, and images and files to compare. The two QObject helpers work from inside the event
 * loop: the menu reader polls until a popup opens, and the paint counter listens as an event
 * filter. Both must therefore exist before the action they observe.
 */
#include "ResultScreenTestTools.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <limits>

namespace ResultScreenTest {

std::unique_ptr<RunChannel> makeChannel(const QString& key, Quantity quantity)
{
    auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), quantity);
    channel->setup->key = key;
    channel->setup->displayName = key.toUpper();
    channel->setup->slot_setQuantity(quantity);
    channel->setup->filter = 0.0;
    return channel;
}

void setLimits(RunChannel* channel, double alarmLow, double warningLow, double warningHigh, double alarmHigh,
               double alarmDelaySeconds)
{
    // An infinite bound cannot be crossed by a finite value, so NaN turns into minus infinity for
    // the low limits and plus infinity for the high ones.
    constexpr double inf = std::numeric_limits<double>::infinity();
    ChannelSetup* s = channel->setup;
    s->alarmLow = std::isnan(alarmLow) ? -inf : alarmLow;
    s->warningLow = std::isnan(warningLow) ? -inf : warningLow;
    s->warningHigh = std::isnan(warningHigh) ? inf : warningHigh;
    s->alarmHigh = std::isnan(alarmHigh) ? inf : alarmHigh;
    s->alarmDelay = alarmDelaySeconds;
}

PopupMenuReader::PopupMenuReader(const QString& choose, int occurrence)
    : choose(choose)
    , occurrence(occurrence)
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &PopupMenuReader::poll);
    // Started at once, because the caller then blocks in the menu's own event loop, where this
    // timer still fires.
    timer.start();
}

void PopupMenuReader::poll()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || seen)
        return;
    seen = true;
    timer.stop();
    QAction* target = nullptr;
    int found = 0;
    for (QAction* action : menu->actions()) {
        entries.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        // The counter moves on matching texts alone, since the tests before it short-circuit. With
        // occurrence 1 the first match compares 0 and is passed over, the second compares 1 and is
        // taken.
        if (!target && !choose.isEmpty() && action->text() == choose && found++ == occurrence)
            target = action;
    }
    if (target) {
        // Through the menu, so exec() returns the action.
        menu->setActiveAction(target);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        menu->close();
    }
}

PaintCounter::PaintCounter(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++count;
    // Counting must not swallow the event, or the widget would not paint.
    return QObject::eventFilter(watched, event);
}

int settledPaints(PaintCounter& counter)
{
    // Several rounds, as handling one event can post another, such as a layout change that then
    // asks for a repaint.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return counter.count;
}

QImage renderWidget(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A loud colour shows up wherever the widget leaves pixels unpainted.
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

QList<QDomElement> desktopFileWidgets(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(file.readAll()))
        return {};
    QList<QDomElement> list;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list.append(e);
    return list;
}

QMap<QString, QString> attributesOf(const QDomElement& element)
{
    QMap<QString, QString> map;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        map.insert(a.name(), a.value());
    }
    return map;
}

// For (10, 20, 30) and (15, 20, 18) the differences are 5, 0 and 12, so the distance is 12. Alpha
// is ignored.
int colorDistance(const QColor& a, const QColor& b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

} // namespace ResultScreenTest
