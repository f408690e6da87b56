/*
 * Drains the posted layout requests in bounded passes, with a temporary event filter on the
 * application that tells whether a pass still delivered any.
 */
#include "lib/ui/LayoutSettling.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Counts the layout requests the application delivers while it is installed.
class LayoutRequestCount : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        // Passes the event on, since counting must not keep a layout from running.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void settlePostedLayouts()
{
    constexpr int maxPasses = 16;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    LayoutRequestCount count;
    application->installEventFilter(&count);
    for (int pass = 0; pass < maxPasses; ++pass) {
        count.seen = 0;
        // The null receiver takes in the requests of all objects, not of one window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (count.seen == 0)
            break;
    }
    application->removeEventFilter(&count);
}
