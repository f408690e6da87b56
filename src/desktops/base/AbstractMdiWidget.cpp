/*
 * Turns mouse input on a desktop widget into selection, grid-snapped moves and resizes, and writes
 * the widget as an XML element. The event filter sends presses, moves and releases to three
 * handlers. A move without a gesture sets the hovered edges, the next press reads them to choose
 * between resize and drag, and the release either requests a save or toggles the selection. An
 * unselected widget moves itself, while a selected one emits signals so that its desktop can act
 * on the whole group. Positions are in viewport coordinates, and scroll bar values are added
 * wherever the place on the desktop matters.
 */
#include "desktops/base/AbstractMdiWidget.h"

#include "desktops/base/AbstractMdi.h"
#include "desktops/base/MdiWidgetSelectionIndicator.h"
#include "lib/Tools.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDomDocument>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>

namespace {

// Distance in pixels from a border within which a press resizes instead of dragging.
constexpr int mdiWidgetEdgeGrip = 6;
constexpr int mdiWidgetGrid = 10;

// Either key alone is enough. Such events are passed to the desktop for its rubber band and do not
// start a drag or resize.
bool mdiWidgetModifierHeld(const QMouseEvent* event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
}

// A press or release on a set-point spin box (or its line edit) is the box's own.
bool isOnSafeSpinBox(const QObject* object)
{
    return qobject_cast<const SafeSpinBox*>(object) || (object && qobject_cast<const SafeSpinBox*>(object->parent()));
}

// Rounds in desktop coordinates, so the grid stays fixed to the content while the viewport
// scrolls. With value 37 and scroll 8 the content position is 45, which rounds to 50 and comes
// back as 42. Positions left of or above the desktop's origin are clamped to it.
int mdiWidgetSnapCoordinate(int value, int scroll)
{
    int content = value + scroll;
    if (content < 0)
        content = 0;
    else
        content = ((content + mdiWidgetGrid / 2) / mdiWidgetGrid) * mdiWidgetGrid;
    return content - scroll;
}

} // namespace

AbstractMdiWidget::AbstractMdiWidget(AbstractMdi* mdi)
    : QDialog(mdi)
    , mdi(mdi)
{
    copyWidgetAction = new QAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("Copy widget"), this);
    connect(copyWidgetAction, &QAction::triggered, this, &AbstractMdiWidget::slot_copyWidgetToClipboard);
    closeWidgetAction = new QAction(QIcon::fromTheme(QStringLiteral("window-close")), tr("Close widget"), this);
    connect(closeWidgetAction, &QAction::triggered, this, &AbstractMdiWidget::slot_closeMdiWidget);
    // Without tracking, moves arrive only while a button is down, and the hovered edges would not
    // be known before the press that needs them.
    setMouseTracking(true);
    // The object filters its own events, so the handlers run before the normal dialog event
    // handling.
    installEventFilter(this);
    // Later, so the overlay lies above the children the subclass builds now.
    QTimer::singleShot(10, this, &AbstractMdiWidget::createSelectionIndicator);
}

AbstractMdiWidget::~AbstractMdiWidget() = default;

void AbstractMdiWidget::createSelectionIndicator()
{
    // Receives the address of the selection flag, not a copy, so the flag can change later without
    // being passed on again.
    if (!selectionIndicator)
        selectionIndicator = new MdiWidgetSelectionIndicator(&selected, this);
}

bool AbstractMdiWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return handleMousePress(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return handleMouseMove(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // Releases of other buttons take the normal path and neither toggle the selection nor
            // end a gesture.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                return handleMouseRelease(watched, static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The empty mouse handlers leave the event accepted; QWidget's own versions would ignore it and
// let it travel on to the parent.
void AbstractMdiWidget::mousePressEvent(QMouseEvent* /*event*/) { }

void AbstractMdiWidget::mouseReleaseEvent(QMouseEvent* /*event*/) { }

void AbstractMdiWidget::mouseMoveEvent(QMouseEvent* /*event*/) { }

// Does not call the QDialog version, which would go through reject().
void AbstractMdiWidget::closeEvent(QCloseEvent* event)
{
    emit signal_closeEvent();
    event->accept();
}

bool AbstractMdiWidget::handleMousePress(QObject* watched, QMouseEvent* event)
{
    // Reset on every press, since the release reads it to tell a finished gesture from a plain
    // click.
    changed = false;
    if (mdiWidgetModifierHeld(event)) {
        if (mdi)
            mdi->mousePressEvent(event);
        return true;
    }
    if (isDesktopLockedEditing() || event->button() != Qt::LeftButton)
        return false;
    if (subWindow)
        subWindow->raise();
    raise();
    if (isOnSafeSpinBox(watched))
        return false;
    const QPoint globalPos = event->globalPosition().toPoint();
    const bool onScrollBar = qobject_cast<QScrollBar*>(watched) != nullptr;
    // The edges come from the last move without a gesture. A press on a scroll bar within the grip
    // is consumed, so that it does not scroll while the widget is resized.
    if (hoverEdges) {
        if (selected)
            emit signal_resizeStart(globalPos, hoverEdges);
        else
            startResize(globalPos, hoverEdges);
        return onScrollBar;
    }
    // Scroll bars and item view contents need the drag motion for themselves.
    if (onScrollBar || (watched && qobject_cast<QAbstractItemView*>(watched->parent())))
        return false;
    if (selected)
        emit signal_dragStart(globalPos);
    else
        startDrag(globalPos);
    return false;
}

bool AbstractMdiWidget::handleMouseMove(QObject* /*watched*/, QMouseEvent* event)
{
    bool consumed = false;
    if (mdiWidgetModifierHeld(event)) {
        if (mdi)
            mdi->mouseMoveEvent(event);
        // The event is consumed, yet a running gesture or the hover state is still updated below.
        consumed = true;
    }
    const QPoint globalPos = event->globalPosition().toPoint();
    if (dragging) {
        if (selected)
            emit signal_dragMove(globalPos);
        else
            dragTo(globalPos);
    } else if (resizing) {
        if (selected)
            emit signal_resizeMove(globalPos);
        else
            resizeTo(globalPos);
    } else {
        // Not reached during a gesture, so the edges and the cursor shape stay as they were when
        // it began.
        updateHoverEdges(globalPos);
    }
    return consumed;
}

void AbstractMdiWidget::updateHoverEdges(const QPoint& globalPos)
{
    const QPoint pos = mapFromGlobal(globalPos);
    hoverEdges = {};
    // Left wins over right and top over bottom if a widget is so small that both grips overlap. At
    // width 200, x = 194 is still on the right edge and x = 193 is not.
    if (pos.x() <= mdiWidgetEdgeGrip)
        hoverEdges |= Qt::LeftEdge;
    else if (width() - pos.x() <= mdiWidgetEdgeGrip)
        hoverEdges |= Qt::RightEdge;
    if (pos.y() <= mdiWidgetEdgeGrip)
        hoverEdges |= Qt::TopEdge;
    else if (height() - pos.y() <= mdiWidgetEdgeGrip)
        hoverEdges |= Qt::BottomEdge;

    const bool left = hoverEdges & Qt::LeftEdge;
    const bool right = hoverEdges & Qt::RightEdge;
    const bool top = hoverEdges & Qt::TopEdge;
    const bool bottom = hoverEdges & Qt::BottomEdge;
    if ((top && left) || (bottom && right))
        setCursor(Qt::SizeFDiagCursor);
    else if ((bottom && left) || (top && right))
        setCursor(Qt::SizeBDiagCursor);
    else if (top || bottom)
        setCursor(Qt::SizeVerCursor);
    else if (left || right)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

bool AbstractMdiWidget::handleMouseRelease(QObject* watched, QMouseEvent* event)
{
    bool consumed = false;
    if (changed) {
        // A gesture that really changed the geometry leaves the selection as it is.
        emit signal_requestSetupSave();
    } else {
        // Checked before the desktop gets the release below. A band counts as drawn once both
        // differences exceed 4, which means at least 6 pixels each way because QRect's right and
        // bottom are inclusive; a smaller one is treated as a click.
        const QRubberBand* band = mdi ? mdi->getRubberBand() : nullptr;
        const bool bandDrawn = band && band->isVisible() && band->geometry().right() - band->geometry().left() > 4
            && band->geometry().bottom() - band->geometry().top() > 4;
        if (!bandDrawn) {
            if (mdiWidgetModifierHeld(event)) {
                selected = !selected;
                updateSelectionIndicator();
                consumed = true;
            } else if (!qobject_cast<QPushButton*>(watched) && !isOnSafeSpinBox(watched)
                       && !qobject_cast<QScrollBar*>(watched)
                       && !(watched && watched->objectName() == QLatin1String("qt_scrollarea_viewport"))) {
                // Remembered before the signal, because clearing the selection may reset this
                // widget's flag too. A click on a selected widget thus deselects it, and a click
                // on an unselected one leaves it selected.
                const bool wasSelected = selected;
                emit signal_clearSelection();
                selected = !wasSelected;
                updateSelectionIndicator();
                consumed = true;
            }
        }
    }
    if (mdi)
        mdi->mouseReleaseEvent(event);
    // Both ends are announced whichever gesture ran, even after a plain click, so receivers must
    // accept a stop without a start.
    emit signal_dragStop();
    emit signal_resizeStop();
    return consumed;
}

void AbstractMdiWidget::showSelectionContextMenu(const QPoint& globalPos)
{
    if (!mdi)
        return;
    MyMenu menu(this);
    // With editing locked, copying is the one action left in the menu.
    const bool locked = isDesktopLockedEditing();
    if (!locked) {
        connect(menu.addAction(tr("Distribute vertically")), &QAction::triggered, mdi,
                &AbstractMdi::slot_distributeVertically);
        connect(menu.addAction(tr("Distribute horizontally")), &QAction::triggered, mdi,
                &AbstractMdi::slot_distributeHorizontally);
    }
    connect(menu.addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("Copy widgets")), &QAction::triggered, mdi,
            &AbstractMdi::slot_copyWidgets);
    if (!locked)
        connect(menu.addAction(QIcon::fromTheme(QStringLiteral("window-close")), tr("Close widgets")),
                &QAction::triggered, mdi, &AbstractMdi::slot_closeSelectedWidgets);
    menu.exec(globalPos);
}

void AbstractMdiWidget::startDrag(const QPoint& startPos)
{
    if (!subWindow)
        return;
    dragStartPos = startPos;
    dragStartWindowPos = subWindow->pos();
    dragging = true;
}

void AbstractMdiWidget::dragTo(const QPoint& moveEventPos)
{
    if (!dragging || !subWindow)
        return;
    // Computed from the start of the drag rather than the last step, so rounding does not add up.
    // From x = 20 unscrolled, a mouse offset of 4 stays at 20 and an offset of 5 gives 30. Shorter
    // movements therefore still count as a click.
    const QPoint target = snapToGrid(dragStartWindowPos + (moveEventPos - dragStartPos));
    if (target != subWindow->pos()) {
        subWindow->move(target);
        changed = true;
    }
}

void AbstractMdiWidget::stopDrag()
{
    dragging = false;
}

void AbstractMdiWidget::startResize(const QPoint& startPos, Qt::Edges edges)
{
    if (!subWindow)
        return;
    resizeStartPos = startPos;
    resizeStartRect = subWindow->geometry();
    resizeEdges = edges;
    resizing = true;
}

void AbstractMdiWidget::resizeTo(const QPoint& moveEventPos)
{
    if (!resizing || !subWindow)
        return;
    const int dx = moveEventPos.x() - resizeStartPos.x();
    const int dy = moveEventPos.y() - resizeStartPos.y();
    int left = resizeStartRect.left();
    int top = resizeStartRect.top();
    int right = resizeStartRect.right();
    int bottom = resizeStartRect.bottom();
    if (resizeEdges & Qt::BottomEdge)
        bottom += dy;
    if (resizeEdges & Qt::RightEdge)
        right += dx;
    if (resizeEdges & Qt::LeftEdge)
        left += dx;
    if (resizeEdges & Qt::TopEdge)
        top += dy;
    // Both corners are snapped, including edges that are not being dragged. Since right is
    // inclusive, left 0 and right 163 become 0 and 160, a width of 161.
    const QPoint topLeft = snapToGrid(QPoint(left, top));
    const QPoint bottomRight = snapToGrid(QPoint(right, bottom));
    left = topLeft.x();
    top = topLeft.y();
    right = bottomRight.x();
    bottom = bottomRight.y();
    const QRect current = subWindow->geometry();
    // Below the minimum, this axis keeps its current extent while the other can still follow the
    // mouse.
    if (right - left + 1 < minimumWidth()) {
        left = current.left();
        right = current.right();
    }
    if (bottom - top + 1 < minimumHeight()) {
        top = current.top();
        bottom = current.bottom();
    }
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    if (rect != current) {
        subWindow->setGeometry(rect);
        changed = true;
    }
}

void AbstractMdiWidget::stopResize()
{
    resizing = false;
}

// Enlarges the rectangle to the minimum size, then snaps its bottom-right corner; the top-left
// corner is taken as given. Unscrolled, left 0 and width 100 give right 99, which snaps to 100.
// The result is returned even when there is no sub-window to apply it to.
QRect AbstractMdiWidget::applyGeometry(const QRect& rect)
{
    QRect applied = rect;
    if (applied.width() < minimumWidth())
        applied.setRight(applied.left() + minimumWidth() - 1);
    if (applied.height() < minimumHeight())
        applied.setBottom(applied.top() + minimumHeight() - 1);
    applied.setBottomRight(snapToGrid(applied.bottomRight()));
    if (subWindow)
        subWindow->setGeometry(applied);
    return applied;
}

QPoint AbstractMdiWidget::snapToGrid(const QPoint& viewportPos) const
{
    const int scrollX = mdi ? mdi->horizontalScrollBar()->value() : 0;
    const int scrollY = mdi ? mdi->verticalScrollBar()->value() : 0;
    return QPoint(mdiWidgetSnapCoordinate(viewportPos.x(), scrollX), mdiWidgetSnapCoordinate(viewportPos.y(), scrollY));
}

void AbstractMdiWidget::updateSelectionIndicator()
{
    // The indicator is created by a timer shortly after construction, so it can still be missing
    // here. It is fitted and raised at each selection because the widget may have been resized or
    // gained children since.
    if (selectionIndicator && selected) {
        selectionIndicator->resize(size());
        selectionIndicator->raise();
    }
    update();
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->update();
}

// Closing a QMdiSubWindow also closes the widget inside it, so closeEvent runs on both paths.
void AbstractMdiWidget::closeSubWindow()
{
    if (subWindow)
        subWindow->close();
    else
        close();
}

// A widget without a desktop counts as unlocked.
bool AbstractMdiWidget::isDesktopLockedEditing() const
{
    return mdi && mdi->isLockedEditing();
}

bool AbstractMdiWidget::isDesktopLockedClosing() const
{
    return mdi && mdi->isLockedClosing();
}

QString AbstractMdiWidget::toXml()
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("widget"));
    doc.appendChild(element);
    const QPoint windowPos = subWindow ? subWindow->pos() : pos();
    const int scrollX = mdi ? mdi->horizontalScrollBar()->value() : 0;
    const int scrollY = mdi ? mdi->verticalScrollBar()->value() : 0;
    element.setAttribute(QStringLiteral("mdiType"), mdi ? mdi->getMdiType() : -1);
    element.setAttribute(QStringLiteral("w"), width());
    element.setAttribute(QStringLiteral("h"), height());
    // Adding the scroll offset makes the stored position independent of scrolling: viewport x 42
    // at scroll 8 is saved as 50.
    element.setAttribute(QStringLiteral("x"), windowPos.x() + scrollX);
    element.setAttribute(QStringLiteral("y"), windowPos.y() + scrollY);
    element.setAttribute(QStringLiteral("widgetType"), widgetType);
    saveSetup(element);
    return doc.toString(1);
}

void AbstractMdiWidget::slot_closeMdiWidget()
{
    if (isDesktopLockedEditing()) {
        showInfo(tr("Desktop locked"), this);
        return;
    }
    closeSubWindow();
}

void AbstractMdiWidget::slot_copyWidgetToClipboard()
{
    // The wrapping element gives the fragment the same root as a desktop text.
    QApplication::clipboard()->setText(QStringLiteral("<widgets>") + toXml() + QStringLiteral("</widgets>"));
}
