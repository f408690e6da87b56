#pragma once
// Helpers of the result-screen widget tests: live channels with private setups,
// the standard context menu read or answered from a timer, the "Select Item"
// list answered, paint events counted and the desktop file read back.

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"

#include <QDomElement>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ResultScreenTest {

// A live channel with a private setup: key, name, SI limits off, no filter.
std::unique_ptr<RunChannel> makeChannel(const QString& key, Quantity quantity = QuantityUnitless);
// Limits in SI; NaN leaves one off (±infinity).
void setLimits(RunChannel* channel, double alarmLow, double warningLow, double warningHigh, double alarmHigh,
               double alarmDelaySeconds = 0.0);

// Entries of the next popup menu, "|" for a separator; the menu is closed, or
// the entry `choose` (the `occurrence`-th with that text) is triggered.
class PopupMenuReader : public QObject
{
    Q_OBJECT
public:
    explicit PopupMenuReader(const QString& choose = QString(), int occurrence = 0);
    QStringList entries;
    bool seen = false;

private:
    void poll();
    QString choose;
    int occurrence = 0;
    QTimer timer;
};

// Counts paint events of a widget.
class PaintCounter : public QObject
{
    Q_OBJECT
public:
    explicit PaintCounter(QWidget* widget);
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Lets the event loop paint what is pending, then returns the paint count.
int settledPaints(PaintCounter& counter);

QImage renderWidget(QWidget* widget);
// The widget elements of a desktop file, in file order.
QList<QDomElement> desktopFileWidgets(const QString& path);
// Attribute names and values of an element, in any order.
QMap<QString, QString> attributesOf(const QDomElement& element);
// Colour distance, the largest channel difference.
int colorDistance(const QColor& a, const QColor& b);

} // namespace ResultScreenTest
