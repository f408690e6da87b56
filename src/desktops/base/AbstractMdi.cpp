/*
 * Keeps a free-form area of widgets in step with one XML file and with a list of undo texts. toXml
 * turns the present state into text and loadFromXml builds widgets from such a text; file loading,
 * saving and undo all go through this pair. Edits normally start saveTimer, whose timeout writes
 * the file and appends the same text to undoList, so the newest entry stands for the state last
 * recorded. For this to work, an edit has to call recordStateBeforeChange before it alters
 * anything. Selection, dragging and resizing run over the shared widgets list, so that an action
 * begun on one widget reaches the whole selection.
 */
#include "desktops/base/AbstractMdi.h"

#include "app/MySettings.h"
#include "desktops/base/AbstractMdiTypeTables.h"
#include "desktops/base/AbstractMdiWidget.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "lib/XmlInput.h"
#include "lib/ui/AppColors.h"
#include "widgets/menu/MyMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDialog>
#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A desktop is one screen: real ones hold a few dozen widgets. Thousands would
// keep the window busy for minutes while they are built.
constexpr int mdiMaxWidgets = 200;

// Missing, empty, malformed or out-of-range numbers read as 0.
int mdiIntAttribute(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok);
    return ok ? value : 0;
}

// A position or size: kept far beyond any screen but small enough that sums of a
// few of them (offsets, scroll positions, QRect's right edge) cannot overflow.
int mdiGeometryAttribute(const QDomElement& element, const QString& name)
{
    constexpr int limit = 1000000;
    // A stored 5000000 becomes 1000000, and adding up four such values still stays far below the
    // int limit of about 2.1 billion. Negative sizes pass through; addMdiWidget takes them as
    // "keep the widget's own size".
    return std::clamp(mdiIntAttribute(element, name), -limit, limit);
}

// A missing attribute reads as 0, so an element without w and h gives an empty size and not the -1
// that means "no size given".
QRect mdiGeometry(const QDomElement& element)
{
    return QRect(mdiGeometryAttribute(element, QStringLiteral("x")), mdiGeometryAttribute(element, QStringLiteral("y")),
                 mdiGeometryAttribute(element, QStringLiteral("w")),
                 mdiGeometryAttribute(element, QStringLiteral("h")));
}

// A text that does not parse, or declares entities (a file or the clipboard
// can carry any text), gives an empty document.
QDomDocument mdiParse(const QString& text, QString* errorText = nullptr)
{
    QDomDocument doc;
    QString error;
    if (!XmlInput::parse(doc, text, QStringLiteral("The desktop"), &error)) {
        qDebug().noquote() << Q_FUNC_INFO << error;
        if (errorText)
            *errorText = error;
        // A new document is returned instead of doc, so that nothing the failed parse may have
        // left behind is used. Callers then get a null root element, which they test for.
        return QDomDocument();
    }
    return doc;
}

// Loads a picture and blends it onto white, so that the result has no transparent parts. A picture
// that cannot be read gives a null pixmap, which toXml takes as "no background".
QPixmap mdiOpaqueOverWhite(const QString& path)
{
    QString error;
    QImage image = RegularFile::readImage(path, &error);
    if (image.isNull()) {
        qDebug().noquote() << "QPixmap mdiOpaqueOverWhite(const QString&)"
                           << "no picture file:" << error;
        return {};
    }
    // The loop reads the scan lines as QRgb with plain, not premultiplied, colours; other formats
    // have to be converted before the cast holds.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            // Weighted mean of the channel and white: alpha 255 keeps the channel, alpha 0 gives
            // 255, and black at alpha 128 gives 255 * 127 / 255 = 127.
            const auto over = [alpha](int channel) { return (alpha * channel + 255 * (255 - alpha)) / 255; };
            line[x] = qRgb(over(qRed(pixel)), over(qGreen(pixel)), over(qBlue(pixel)));
        }
    }
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
}

} // namespace

AbstractMdi::AbstractMdi(QWidget* parent, int mdiType)
    : QMdiArea(parent)
    , mdiType(mdiType)
{
    // The type tables are copied from the parent given here, since the desktop may later sit in a
    // dialog that has none. With another parent both lists stay empty, and then the menu offers no
    // new widgets and toXml writes none.
    if (const auto* tables = dynamic_cast<const AbstractMdiTypeTables*>(parent)) {
        typeNames = tables->mdiTypeNames();
        typeKeys = tables->mdiTypeKeys();
    }
    saveTimer = new QTimer(this);
    saveTimer->setSingleShot(true);
    // Starting a running timer begins its 500 ms anew, so a burst of changes ends in one write and
    // one undo entry.
    saveTimer->setInterval(500);
    connect(saveTimer, &QTimer::timeout, this, [this]() { slot_saveToFile(true); });
    rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    rubberBand->hide();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AbstractMdi::slot_contextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The last save runs here, in the body, while the sub-windows still exist; the base class deletes
// them afterwards. It also covers changes whose timer had not yet run out. An empty fileName, as
// left by a file that could not be decoded, means there is nothing to write to.
AbstractMdi::~AbstractMdi()
{
    saveTimer->stop();
    // Too late for a box: what is not written is only logged.
    notRegularTold = true;
    if (!fileName.isEmpty())
        slot_saveToFile(false);
}

// ---- widgets -------------------------------------------------------------------

void AbstractMdi::connectWidget(AbstractMdiWidget* widget)
{
    // The widgets report to the desktop and do not act on their neighbours: a drag or resize begun
    // on one comes back as a signal, and the slots apply it to the selected widgets.
    connect(widget, &AbstractMdiWidget::signal_closeEvent, this, &AbstractMdi::slot_subWindowDestroyed);
    connect(widget, &AbstractMdiWidget::signal_requestSetupSave, saveTimer, qOverload<>(&QTimer::start));
    connect(widget, &AbstractMdiWidget::signal_clearSelection, this, &AbstractMdi::slot_clearSelection);
    connect(widget, &AbstractMdiWidget::signal_dragStart, this, &AbstractMdi::slot_widgetDragStart);
    connect(widget, &AbstractMdiWidget::signal_dragMove, this, &AbstractMdi::slot_widgetDragMove);
    connect(widget, &AbstractMdiWidget::signal_dragStop, this, &AbstractMdi::slot_widgetDragStop);
    connect(widget, &AbstractMdiWidget::signal_resizeStart, this, &AbstractMdi::slot_widgetResizeStart);
    connect(widget, &AbstractMdiWidget::signal_resizeMove, this, &AbstractMdi::slot_widgetResizeMove);
    connect(widget, &AbstractMdiWidget::signal_resizeStop, this, &AbstractMdi::slot_widgetResizeStop);
}

// Puts a finished widget into a frameless sub-window and registers it. It is shown before it is
// moved and resized, and connected last, so signals sent while it is being placed do not start a
// save.
void AbstractMdi::addMdiWidget(AbstractMdiWidget* widget, int type, const QRect& rect, Qt::WindowFlags extraFlags)
{
    widget->setWidgetType(type);
    widgets.append(widget);
    // Flags given here: changing them later would hide the sub-window again.
    QMdiSubWindow* subWindow = addSubWindow(widget, Qt::FramelessWindowHint | extraFlags);
    // Closing the sub-window also deletes it together with the widget inside, so the widget has to
    // leave the list when it reports its closing.
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    widget->setSubWindow(subWindow);
    subWindow->show();
    subWindow->move(widget->snapToGrid(rect.topLeft()));
    // The context menu passes a size of -1 by -1 for a new widget, which then keeps the size it
    // was shown with.
    if (rect.width() >= 0 && rect.height() >= 0)
        subWindow->resize(rect.size());
    connectWidget(widget);
}

QList<AbstractMdiWidget*> AbstractMdi::selectedWidgets() const
{
    QList<AbstractMdiWidget*> result;
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            result.append(widget);
    return result;
}

void AbstractMdi::closeAllWidgets()
{
    // Works on a copy, because closing a widget leads to slot_subWindowDestroyed, which takes it
    // out of the list being walked.
    const QList<AbstractMdiWidget*> all = widgets;
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        (*it)->closeSubWindow();
}

// Encloses the selected sub-windows, in viewport coordinates. With nothing selected, left and top
// stay at the largest int and right and bottom at the smallest, so a caller has to compare the
// edges; width() or height() would overflow on them.
QRect AbstractMdi::selectionBounds() const
{
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::min();
    for (const AbstractMdiWidget* widget : widgets) {
        if (!widget->isSelected() || !widget->getSubWindow())
            continue;
        const QRect r = widget->getSubWindow()->geometry();
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void AbstractMdi::slot_subWindowDestroyed()
{
    // Relies on being called by a signal, while the sender is still a complete AbstractMdiWidget.
    // A failed cast gives null, which is not in the list and removes nothing.
    widgets.removeAll(qobject_cast<AbstractMdiWidget*>(sender()));
    saveTimer->start();
}

void AbstractMdi::slot_clearSelection()
{
    for (AbstractMdiWidget* widget : widgets) {
        widget->setSelected(false);
        widget->updateSelectionIndicator();
    }
}

void AbstractMdi::slot_closeSelectedWidgets()
{
    if (lockedEditing) {
        showInfo(tr("Desktop locked"), this);
        return;
    }
    // Has to come before the first widget closes, so that undo can bring back the whole selection
    // in one step.
    recordStateBeforeChange();
    const QList<AbstractMdiWidget*> all = widgets;
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if ((*it)->isSelected())
            (*it)->closeSubWindow();
}

// ---- group moves ---------------------------------------------------------------

void AbstractMdi::slot_widgetDragStart(QPoint startPos)
{
    // The state is recorded once for the group, before the first widget moves. Each selected
    // widget then gets the same start point, so the group keeps its layout while it follows the
    // pointer.
    recordStateBeforeChange();
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            widget->startDrag(startPos);
}

void AbstractMdi::slot_widgetDragMove(QPoint moveEventPos)
{
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            widget->dragTo(moveEventPos);
}

void AbstractMdi::slot_widgetDragStop()
{
    // Sent to the unselected widgets as well, so that one whose selection was lost during the move
    // does not go on dragging.
    for (AbstractMdiWidget* widget : widgets)
        widget->stopDrag();
}

void AbstractMdi::slot_widgetResizeStart(QPoint startPos, Qt::Edges resizeFlags)
{
    // Same scheme as for dragging: one undo step for the group, then the same start point and
    // edges for each selected widget.
    recordStateBeforeChange();
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            widget->startResize(startPos, resizeFlags);
}

void AbstractMdi::slot_widgetResizeMove(QPoint moveEventPos)
{
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            widget->resizeTo(moveEventPos);
}

void AbstractMdi::slot_widgetResizeStop()
{
    for (AbstractMdiWidget* widget : widgets)
        widget->stopResize();
}

void AbstractMdi::slot_distributeVertically()
{
    distribute(true);
}

void AbstractMdi::slot_distributeHorizontally()
{
    distribute(false);
}

// Lays the selected widgets edge to edge inside their common bounds, in the order of their top or
// left edges, and stretches them across the other direction.
void AbstractMdi::distribute(bool vertically)
{
    recordStateBeforeChange();
    const QRect b = selectionBounds();
    // False when nothing is selected. When it holds, at least one widget went into the bounds and
    // will go into the map, so n below is not zero.
    if (b.bottom() >= b.top() && b.right() >= b.left()) {
        // Keyed by the leading edge; of equal edges the later widget wins.
        QMap<int, int> byEdge;
        for (int i = 0; i < widgets.size(); ++i) {
            const AbstractMdiWidget* widget = widgets.at(i);
            if (!widget->isSelected() || !widget->getSubWindow())
                continue;
            const QRect r = widget->getSubWindow()->geometry();
            byEdge.insert(vertically ? r.top() : r.left(), i);
        }
        // Counts distinct edges, not widgets: three widgets of which two share a top edge give 2.
        const int n = int(byEdge.size());
        const int extent = vertically ? b.bottom() - b.top() + 1 : b.right() - b.left() + 1;
        const int step = extent / n;
        // Rounds to the nearest ten. Bounds from 0 to 399 with three widgets give an extent of
        // 400, a step of 133 and a span of 130.
        const int span = ((step + 5) / 10) * 10;
        int edge = vertically ? b.top() : b.left();
        for (const int index : std::as_const(byEdge)) {
            AbstractMdiWidget* widget = widgets.at(index);
            const QRect target = vertically ? QRect(QPoint(b.left(), edge), QPoint(b.right(), edge + span))
                                            : QRect(QPoint(edge, b.top()), QPoint(edge + span, b.bottom()));
            const QRect applied = widget->applyGeometry(target);
            // Goes on from the geometry the widget really took, which may differ from the target.
            // If the targets are taken as they are, a span of 130 gives 0 to 130, 130 to 260 and
            // 260 to 390, neighbours sharing one pixel line.
            edge = vertically ? applied.bottom() : applied.right();
        }
    }
    saveTimer->start();
}

// ---- rubber band ---------------------------------------------------------------

void AbstractMdi::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The event may come from the viewport while the band is a child of the desktop, so the
        // point goes through global coordinates to reach the desktop's own.
        rubberBandOrigin = mapFromGlobal(event->globalPosition().toPoint());
        rubberBand->setGeometry(QRect(rubberBandOrigin, QSize()));
        rubberBand->show();
        rubberBand->raise();
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            slot_clearSelection();
    } else if (event->button() == Qt::RightButton) {
        // A right click during a drag cancels the band: the release handler ignores a hidden one,
        // and the selection stays as it is.
        rubberBand->hide();
    }
}

void AbstractMdi::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = mapFromGlobal(event->globalPosition().toPoint());
    // Blue rightwards selects what it covers, green leftwards also what it touches.
    const QBrush brush(pos.x() >= rubberBandOrigin.x() ? QColor(Qt::blue) : QColor(Qt::green), Qt::SolidPattern);
    if (AppColors::useStyleSheets)
        rubberBand->setStyleSheet(QStringLiteral(" "));
    QPalette palette = rubberBand->palette();
    // Set for the three colour groups alike, so that the colour does not depend on whether the
    // window is active.
    palette.setBrush(QPalette::Active, QPalette::Highlight, brush);
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, brush);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight, brush);
    rubberBand->setPalette(palette);
    // Dragging up or left puts pos before the origin; normalized swaps the edges so that the size
    // is not negative.
    rubberBand->setGeometry(QRect(rubberBandOrigin, pos).normalized());
}

void AbstractMdi::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QRect band = rubberBand->geometry();
    // right - left is the width minus one, so the band must be at least 6 pixels wide and 6 high.
    // Anything smaller counts as a click and leaves the selection as the press set it.
    if (rubberBand->isVisible() && band.right() - band.left() > 4 && band.bottom() - band.top() > 4) {
        const QPoint pos = mapFromGlobal(event->globalPosition().toPoint());
        const bool leftwards = pos.x() < rubberBandOrigin.x();
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const bool control = event->modifiers() & Qt::ControlModifier;
        // The band lives on the desktop, the sub-windows on its viewport.
        const QRect bandInViewport = band.translated(-viewport()->pos());
        for (AbstractMdiWidget* widget : widgets) {
            if (!widget->getSubWindow())
                continue;
            const QRect r = widget->getSubWindow()->geometry();
            // A leftward drag also takes widgets the band merely touches. Below, Shift adds the
            // hits, Control toggles them, and a plain drag makes them the whole selection.
            const bool hit = bandInViewport.contains(r) || (leftwards && bandInViewport.intersects(r));
            if (shift) {
                if (hit)
                    widget->setSelected(true);
            } else if (control) {
                if (hit)
                    widget->setSelected(!widget->isSelected());
            } else {
                widget->setSelected(hit);
            }
            widget->updateSelectionIndicator();
        }
    }
    rubberBand->hide();
}

// ---- menu, clipboard, undo -----------------------------------------------------

void AbstractMdi::slot_contextMenu(const QPoint& pos)
{
    MyMenu menu(this);
    if (lockedEditing) {
        menu.addAction(tr("Desktop locked"));
        menu.exec(viewport()->mapToGlobal(pos));
        return;
    }
    // Before the menu counts the undo entries.
    recordStateBeforeChange();
    QAction* undoAction = nullptr;
    // The newest entry is the present state, so there must be another one before it to go back to.
    if (undoList.size() >= 2)
        undoAction = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("Undo"));
    QAction* pasteAction = nullptr;
    // Kept in a variable so that the text tested here is the one pasted later, even if the
    // clipboard changes while the menu is open.
    const QString clipboardText = QApplication::clipboard()->text();
    if (canPaste(clipboardText))
        pasteAction = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-paste")), tr("Paste widgets"));
    QList<QAction*> newActions;
    for (int type = 0; type < typeNames.size(); ++type) {
        QAction* action = menu.addAction(tr("New ") + typeNames.at(type));
        // The action carries its type number, so removing an entry below does not shift the types
        // of those after it.
        action->setData(type);
        newActions.append(action);
    }
    if (mdiType == 0 && newActions.size() > 6
        && MySettings::instance().value(QStringLiteral("script")).toString() == QLatin1String("quellmax1")) {
        menu.removeAction(newActions.at(6));
        newActions.removeAt(6);
    }

    QAction* chosen = menu.exec(viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == undoAction) {
        undo();
    } else if (chosen == pasteAction) {
        pasteWidgets(clipboardText, pos);
    } else if (newActions.contains(chosen)) {
        // The click point becomes the corner of the new widget, and the size of -1 leaves its own
        // size in force. createWidget may return null, which is why the result is tested.
        AbstractMdiWidget* widget = createWidget(chosen->data().toInt(), QRect(pos, QSize(-1, -1)), false);
        if (widget)
            widget->selectItem();
        saveTimer->start();
    }
}

// Steps back one entry. With entries A, B and C, C being the present state, C is dropped, B is
// taken out and loaded, and the save started at the end appends it again, leaving A and B.
void AbstractMdi::undo()
{
    // A change still waiting for the timer becomes the newest entry first; otherwise the two
    // removals below would go back one step too far.
    recordStateBeforeChange();
    if (undoList.size() < 2)
        return;
    undoList.removeLast();
    // loadFromXml adds to the widgets already there, so they have to be closed beforehand.
    closeAllWidgets();
    const QString previous = undoList.takeLast();
    loadFromXml(previous);
    saveTimer->start();
}

// Accepts text whose root is "widgets" and whose first "widget" belongs to this kind of desktop.
// Other clipboard content fails to parse or has another root, and gives false. An element without
// mdiType counts as type 0.
bool AbstractMdi::canPaste(const QString& clipboardText) const
{
    QString text = clipboardText;
    text.remove(QLatin1Char('\n'));
    const QDomDocument doc = mdiParse(text);
    const QDomElement root = doc.firstChildElement(QStringLiteral("widgets"));
    if (root.isNull())
        return false;
    const QDomElement first = root.firstChildElement(QStringLiteral("widget"));
    return !first.isNull() && mdiIntAttribute(first, QStringLiteral("mdiType")) == mdiType;
}

QList<AbstractMdiWidget*> AbstractMdi::pasteWidgets(const QString& clipboardText, const QPoint& clickPos)
{
    QList<AbstractMdiWidget*> created;
    if (!canPaste(clipboardText))
        return created;
    recordStateBeforeChange();
    QString text = clipboardText;
    text.remove(QLatin1Char('\n'));
    QDomDocument doc = mdiParse(text);
    const QDomElement root = doc.firstChildElement(QStringLiteral("widgets"));
    const QString widgetTag = QStringLiteral("widget");

    // The smallest x and y of the matching widgets form the corner of the group. canPaste has made
    // sure that at least one matches, so both end up as real coordinates.
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    for (QDomElement e = root.firstChildElement(widgetTag); !e.isNull(); e = e.nextSiblingElement(widgetTag)) {
        if (mdiIntAttribute(e, QStringLiteral("mdiType")) != mdiType)
            continue;
        minX = std::min(minX, mdiGeometryAttribute(e, QStringLiteral("x")));
        minY = std::min(minY, mdiGeometryAttribute(e, QStringLiteral("y")));
    }
    for (QDomElement e = root.firstChildElement(widgetTag); !e.isNull(); e = e.nextSiblingElement(widgetTag)) {
        if (mdiIntAttribute(e, QStringLiteral("mdiType")) != mdiType)
            continue;
        const int type = mdiIntAttribute(e, QStringLiteral("widgetType"));
        const QRect stored = mdiGeometry(e);
        // Moves the group's corner to the click and keeps the distances: widgets stored at x 100
        // and 300, pasted at x 50, land at 50 and 250 before any snapping.
        const QRect rect(stored.topLeft() - QPoint(minX, minY) + clickPos, stored.size());
        const bool stayOnTop = mdiIntAttribute(e, QStringLiteral("stayOnTop")) != 0;
        // A pasted widget keeps the print id its creation gave it.
        e.removeAttribute(QStringLiteral("printId"));
        if (AbstractMdiWidget* widget = createWidget(type, rect, stayOnTop)) {
            // Here the widget element itself carries the setup, whereas a desktop file keeps it in
            // a "setup" child.
            widget->loadSetup(e);
            created.append(widget);
        }
    }
    saveTimer->start();
    return created;
}

void AbstractMdi::slot_copyWidgets()
{
    // Builds the text canPaste looks for. With nothing selected the clipboard still gets an empty
    // "widgets" element, which canPaste refuses.
    QString text = QStringLiteral("<widgets>\n");
    for (AbstractMdiWidget* widget : widgets)
        if (widget->isSelected())
            text += widget->toXml();
    text += QStringLiteral("</widgets>");
    QApplication::clipboard()->setText(text);
}

// ---- locks and picture ---------------------------------------------------------

void AbstractMdi::setLockedClosing(bool value)
{
    lockedClosing = value;
    // Written at once and without an undo entry. The lock is part of toXml all the same, so the
    // next recordStateBeforeChange finds a difference from the newest entry and records it.
    slot_saveToFile(false);
}

void AbstractMdi::setLockedEditing(bool value)
{
    lockedEditing = value;
    slot_saveToFile(false);
}

void AbstractMdi::setStandalone(bool value)
{
    standalone = value;
    // Stores the flag only; moving the desktop between tab and window is left to the caller.
    slot_saveToFile(false);
}

// Neither saves nor records an undo step, so that loadFromXml can use it. setBackground is the
// entry for a change made by the user.
void AbstractMdi::setBackgroundPicture(const QString& path)
{
    pixmapSrc = path;
    background = path.isEmpty() ? QPixmap() : mdiOpaqueOverWhite(path);
    viewport()->update();
}

void AbstractMdi::setBackground(const QString& path)
{
    recordStateBeforeChange();
    setBackgroundPicture(path);
    saveTimer->start();
}

void AbstractMdi::raiseDetachedWindow()
{
    // A desktop shown as a tab has no dialog as its parent, so nothing happens for it.
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget()))
        dialog->raise();
}

// ---- file ----------------------------------------------------------------------

void AbstractMdi::setDesktopNameAndFile(const QString& name, const QString& filePath)
{
    desktopName = name;
    fileName = filePath;
}

// Describes the whole desktop as text. The same text goes into the file, serves as an undo entry
// and is compared in recordStateBeforeChange, so whatever is added here also counts as a change
// there.
QString AbstractMdi::toXml()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("widgets"));
    doc.appendChild(root);
    if (!background.isNull())
        root.setAttribute(QStringLiteral("pixmapSrc"), pixmapSrc);
    root.setAttribute(QStringLiteral("lockedEditing"), lockedEditing ? 1 : 0);
    root.setAttribute(QStringLiteral("lockedClosing"), lockedClosing ? 1 : 0);
    root.setAttribute(QStringLiteral("standalone"), standalone ? 1 : 0);
    if (standalone) {
        // Until the desktop sits in its own window, the window it will get is
        // the one read from its file.
        const bool inOwnWindow = qobject_cast<QDialog*>(parentWidget()) != nullptr;
        const QRect g = inOwnWindow || windowRect.isNull() ? window()->geometry() : windowRect;
        root.setAttribute(QStringLiteral("x"), g.x());
        root.setAttribute(QStringLiteral("y"), g.y());
        root.setAttribute(QStringLiteral("w"), g.width());
        root.setAttribute(QStringLiteral("h"), g.height());
    }
    // A sub-window's geometry moves with scrolling, so the offset is added to get a position that
    // does not depend on it: x 20 in a view scrolled by 100 is stored as 120.
    const int scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    for (AbstractMdiWidget* widget : widgets) {
        const QMdiSubWindow* subWindow = widget->getSubWindow();
        const int type = widget->getWidgetType();
        // The tag name comes from typeKeys, so a widget with a type outside the table has no name
        // to be stored under and is left out.
        if (!subWindow || type < 0 || type >= typeKeys.size())
            continue;
        QDomElement element = doc.createElement(typeKeys.at(type));
        const QRect r = subWindow->geometry();
        element.setAttribute(QStringLiteral("x"), r.x() + scrollX);
        element.setAttribute(QStringLiteral("y"), r.y() + scrollY);
        element.setAttribute(QStringLiteral("w"), r.width());
        element.setAttribute(QStringLiteral("h"), r.height());
        element.setAttribute(QStringLiteral("stayOnTop"),
                             subWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1 : 0);
        root.appendChild(element);
        QDomElement setup = doc.createElement(QStringLiteral("setup"));
        widget->saveSetup(setup);
        element.appendChild(setup);
    }
    return doc.toString(1);
}

bool AbstractMdi::slot_saveToFile(bool createUndo)
{
    // A FIFO, socket or device in the file's place is no desktop to replace
    // (the save would put a file there): said once, and the path is left as it
    // is. A folder there makes the save fail, which its callers tell.
    if (const QFileInfo place(fileName);
        !fileName.isEmpty() && place.exists() && !RegularFile::isRegular(fileName) && !place.isDir()) {
        qDebug().noquote() << Q_FUNC_INFO << "not writing over" << fileName << "(not a regular file)";
        if (!notRegularTold)
            showError(tr("The desktop file %1 is not a regular file (a FIFO, a socket or a device); the desktop "
                         "\"%2\" is not saved there.")
                          .arg(QDir::toNativeSeparators(fileName), desktopName),
                      this);
        notRegularTold = true;
        return false;
    }
    const QString text = toXml();
    // Written aside and renamed over the old file, so a failure keeps it whole.
    QSaveFile file(fileName);
    // An empty fileName ends as a failed save, so the desktop that could not be decoded reports
    // false here and writes nothing.
    bool ok = !fileName.isEmpty() && file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = text.toUtf8();
        // Until commit the old file is untouched; a short write skips the commit and the
        // unfinished copy is discarded.
        ok = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok) {
        qDebug().noquote() << Q_FUNC_INFO << "Error writing mdi.xml file" << fileName;
        return false;
    }
    // Reached only after a successful write, so a failed save leaves no undo entry.
    if (createUndo)
        undoList.append(text);
    return true;
}

// A change that begins gets an undo step of its own: what still waits for the
// save timer, or changed since the newest entry without asking for a save (a
// table's channel choice), is written first, so undoing this change keeps it.
// Before the first entry there is nothing to compare with: loading is no change.
void AbstractMdi::recordStateBeforeChange()
{
    const bool pending = saveTimer->isActive();
    // A waiting save is enough reason to record; only without one is the present text built and
    // compared with the newest entry.
    if (!pending && (undoList.isEmpty() || toXml() == undoList.last()))
        return;
    // Stopped before saving, or the timer would write the same state again and add a second, equal
    // undo entry.
    saveTimer->stop();
    slot_saveToFile(true);
}

bool AbstractMdi::loadFromFile(const QString& path)
{
    // Taken over before reading, so a file that is missing or broken still stays the desktop's
    // file. The undecodable case below is the exception and clears it.
    fileName = path;
    lastLoadUndecodable = false;
    QFile file(path);
    QByteArray content;
    QString error;
    // A file far above any real desktop is not read at all.
    if (!XmlInput::read(&file, QStringLiteral("The desktop file"), &content, &error)) {
        qDebug().noquote() << Q_FUNC_INFO << path << error;
        lastLoadError = error;
        return false;
    }
    QString text;
    bool invalidBytes = false;
    if (!XmlInput::decode(content, QStringLiteral("The desktop file"), &text, &error, &invalidBytes)) {
        qDebug().noquote() << Q_FUNC_INFO << path << error;
        lastLoadError = error;
        // Bytes not valid in their encoding do not parse, as for the reader: the
        // file is unreadable like a broken one, which the manager sets aside.
        if (invalidBytes)
            return false;
        // Not the desktop's file: nothing is ever written over what could not be read.
        fileName.clear();
        lastLoadUndecodable = true;
        return false;
    }
    // A save that was already waiting before the load belongs to a real change and is left
    // running.
    const bool wasPending = saveTimer->isActive();
    const bool parsed = loadFromXml(text);
    // Loading is no change: widgets that asked for a save while loading their
    // setup must not add an undo entry.
    if (!wasPending)
        saveTimer->stop();
    return parsed;
}

// Applies the root's settings and then adds the widgets to those already present. An unreadable
// text gives a null root: both locks and the standalone flag are then switched off, no widget is
// made and the result is false.
bool AbstractMdi::loadFromXml(const QString& text)
{
    lastLoadError.clear();
    const QDomDocument doc = mdiParse(text, &lastLoadError);
    const QDomElement root = doc.firstChildElement(QStringLiteral("widgets"));
    if (root.hasAttribute(QStringLiteral("pixmapSrc")))
        setBackgroundPicture(root.attribute(QStringLiteral("pixmapSrc")));
    // A single "locked" attribute sets both locks and takes precedence over the separate
    // attributes, which are the ones toXml writes.
    if (root.hasAttribute(QStringLiteral("locked"))) {
        lockedEditing = lockedClosing = mdiIntAttribute(root, QStringLiteral("locked")) != 0;
    } else {
        lockedClosing = mdiIntAttribute(root, QStringLiteral("lockedClosing")) != 0;
        lockedEditing = mdiIntAttribute(root, QStringLiteral("lockedEditing")) != 0;
    }
    standalone = mdiIntAttribute(root, QStringLiteral("standalone")) != 0;
    // Kept for toXml, which stores it again until the desktop really sits in its own window.
    if (standalone)
        windowRect = mdiGeometry(root);
    // Counted before the first widget is built, so a desktop over the limit creates none: 200
    // known elements are accepted, 201 are refused. Elements with unknown tags do not count, as
    // the loop below skips them too.
    int widgetCount = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        widgetCount += typeKeys.contains(e.tagName()) ? 1 : 0;
    if (widgetCount > mdiMaxWidgets) {
        lastLoadError
            = tr("The desktop holds %1 widgets; a desktop holds at most %2.").arg(widgetCount).arg(mdiMaxWidgets);
        qDebug().noquote() << Q_FUNC_INFO << lastLoadError << "Not loaded.";
        return false;
    }
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The position of the tag in typeKeys is the widget type, the reverse of the lookup in
        // toXml, so the order of the table must match the type numbers.
        const int type = int(typeKeys.indexOf(e.tagName()));
        if (type < 0)
            continue;
        const QRect rect = mdiGeometry(e);
        AbstractMdiWidget* widget = createWidget(type, rect, mdiIntAttribute(e, QStringLiteral("stayOnTop")) != 0);
        const QDomElement setup = e.firstChildElement(QStringLiteral("setup"));
        // An element without a "setup" child still gives a widget, which keeps the settings it was
        // created with.
        if (widget && !setup.isNull())
            widget->loadSetup(setup);
    }
    // A parse error already set above says more and is kept; this text is for a well-formed
    // document with another root.
    if (root.isNull() && lastLoadError.isEmpty())
        lastLoadError = tr("The desktop has no root element \"widgets\".");
    return !root.isNull();
}
