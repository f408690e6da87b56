/*
 * Builds analysis widgets on a desktop, numbers them and paints the area they leave free. A new
 * widget gets its print id from a search over the manager's desktops, then the loaded runs, and
 * only then joins this desktop. Naming a desktop also fixes its file path and saves it at once.
 */
#include "desktops/AnalyzeMdi.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "app/MySettings.h"
#include "desktops/MdiManager.h"
#include "lib/ui/AppColors.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QTableView>

AnalyzeMdi::AnalyzeMdi(MdiManager* manager, QWidget* parent)
    : AbstractMdi(parent ? parent : manager, 1)
    , manager(manager)
{ }

QList<AbstractAMdiWidget*> AnalyzeMdi::analysisWidgets() const
{
    QList<AbstractAMdiWidget*> result;
    for (AbstractMdiWidget* widget : getWidgets())
        if (auto* analysisWidget = qobject_cast<AbstractAMdiWidget*>(widget))
            result.append(analysisWidget);
    return result;
}

int AnalyzeMdi::nextFreePrintId(int type) const
{
    // Only widgets still on a desktop count: a closed one waits for deletion.
    QList<const AnalyzeMdi*> desktops;
    // The search covers the whole object tree below the manager, so it also finds desktops that
    // sit in their own window.
    if (manager)
        for (const AnalyzeMdi* desktop : manager->findChildren<AnalyzeMdi*>())
            desktops.append(desktop);
    // Covers a desktop without a manager, or one that is not below it.
    if (!desktops.contains(this))
        desktops.append(this);
    QSet<int> taken;
    for (const AnalyzeMdi* desktop : std::as_const(desktops))
        for (const AbstractAMdiWidget* widget : desktop->analysisWidgets())
            if (widget->getWidgetType() == type)
                taken.insert(widget->getPrintId());
    // The first gap is used: with 0, 1 and 3 taken the result is 2.
    for (int id = 0; id < 1000; ++id)
        if (!taken.contains(id))
            return id;
    return 1000;
}

AbstractMdiWidget* AnalyzeMdi::createWidget(int type, const QRect& rect, bool /*stayOnTop*/)
{
    // Picked before the new widget joins the desktop, so its own initial id cannot count as taken.
    const int id = nextFreePrintId(type);
    AbstractAMdiWidget* widget = buildWidget(type, this);
    if (!widget)
        return nullptr;
    // Without an ANALYZE tab above the manager the widget is created with no runs attached.
    if (AnalyzeWidget* tab = manager ? manager->getAnalyzeWidget() : nullptr)
        widget->attachRuns(tab->loadedRuns(), tab->runTable() ? tab->runTable()->selectionModel() : nullptr);
    widget->setPrintId(id);
    // Analysis widgets never stay on top.
    addMdiWidget(widget, type, rect);
    return widget;
}

bool AnalyzeMdi::setDesktopName(const QString& name)
{
    const QDir& folder = MySettings::instance().analyzeDesktopsDir;
    setDesktopNameAndFile(name, folder.filePath(name + QStringLiteral(".xml")));
    return slot_saveToFile(false);
}

void AnalyzeMdi::updatePrintIds()
{
    const QList<AbstractAMdiWidget*> own = analysisWidgets();
    // All ids of this desktop are released first, otherwise a widget would find its own number
    // taken and move on. If another desktop holds 0, two widgets of that type numbered 0 and 1
    // become 1 and 2.
    for (AbstractAMdiWidget* widget : own)
        widget->setPrintId(-1);
    for (AbstractAMdiWidget* widget : own)
        widget->setPrintId(nextFreePrintId(widget->getWidgetType()));
}

void AnalyzeMdi::paintEvent(QPaintEvent* event)
{
    // Only the damaged area outside the visible windows is painted.
    QRegion region = event->region();
    for (const QMdiSubWindow* window : subWindowList())
        if (window->isVisible())
            region -= window->geometry();
    QPainter painter(viewport());
    painter.setClipRegion(region);
    const QPixmap& picture = getBackground();
    if (!picture.isNull()) {
        // Drawn at the viewport's corner: the picture does not scroll.
        painter.drawPixmap(0, 0, picture);
        // What the picture does not cover is left over for the window colour.
        region -= QRect(QPoint(0, 0), picture.size());
    }
    if (!region.isEmpty()) {
        painter.setClipRegion(region);
        const QColor window = AppColors::windowColor.isValid() ? AppColors::windowColor : palette().window().color();
        painter.fillRect(region.boundingRect(), window);
    }
}

void AnalyzeMdi::scrollContentsBy(int dx, int dy)
{
    AbstractMdi::scrollContentsBy(dx, dy);
    // Without a picture the free area has a single colour, so the moved pixels already look right.
    if (!getBackground().isNull())
        viewport()->update();
}
