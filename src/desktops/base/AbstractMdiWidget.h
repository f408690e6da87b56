#pragma once
// Base of every widget that lives on a desktop (AbstractMdi): a dialog shown in a
// frameless sub-window. It moves when dragged anywhere inside, resizes at its
// edges (6 px), keeps to a 10 px grid in content coordinates, is selected by
// clicks (Shift adds, Control toggles), shows a violet overlay while selected and
// hands group moves and resizes of a selection to its desktop. Subclasses store
// their own settings through loadSetup/saveSetup and put closeAction() and
// copyAction() into their context menus.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStaticText>

class AbstractMdi;
class MdiWidgetSelectionIndicator;
class QAction;
class QDomElement;
class QMdiSubWindow;
class QMouseEvent;

class AbstractMdiWidget : public QDialog
{
    Q_OBJECT

public:
    explicit AbstractMdiWidget(AbstractMdi* mdi);
    ~AbstractMdiWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape must not close a desktop widget.
    void reject() override { }

    // Reads the widget's own settings from an element of the desktop file (its
    // "setup" child) or of a clipboard fragment (the "widget" element itself).
    virtual void loadSetup(const QDomElement& setup) = 0;
    // Writes them into the element; create children through setup.ownerDocument().
    virtual void saveSetup(QDomElement& setup) = 0;
    // Lets the user choose what a newly created widget shows; nothing here.
    virtual void selectItem() { }

    // Mouse handling shared by the widget and the plots and tables inside it;
    // `watched` is the object that received the event. True = event consumed.
    bool handleMousePress(QObject* watched, QMouseEvent* event);
    bool handleMouseMove(QObject* watched, QMouseEvent* event);
    bool handleMouseRelease(QObject* watched, QMouseEvent* event);

    // The menu for a selection (distribute, copy, close), at a global point.
    void showSelectionContextMenu(const QPoint& globalPos);

    // Per-widget steps of a drag or resize; points are global mouse positions.
    void startDrag(const QPoint& startPos);
    void dragTo(const QPoint& moveEventPos);
    void stopDrag();
    void startResize(const QPoint& startPos, Qt::Edges edges);
    void resizeTo(const QPoint& moveEventPos);
    void stopResize();

    // Places the sub-window at the rectangle, widened to the minimum size with its
    // bottom-right corner on the grid; returns the rectangle applied.
    QRect applyGeometry(const QRect& rect);
    // A point in viewport coordinates moved to the grid of the content.
    QPoint snapToGrid(const QPoint& viewportPos) const;
    // Repaints the widget and its descendants, so the overlay follows `selected`.
    void updateSelectionIndicator();
    // Closes the sub-window without asking the desktop's locks.
    void closeSubWindow();
    bool isDesktopLockedEditing() const;
    bool isDesktopLockedClosing() const;

    // The clipboard element of this widget.
    QString toXml();

    bool isSelected() const { return selected; }
    void setSelected(bool value) { selected = value; }
    bool isDragging() const { return dragging; }
    bool isResizing() const { return resizing; }
    Qt::Edges getHoverEdges() const { return hoverEdges; }
    int getWidgetType() const { return widgetType; }
    void setWidgetType(int type) { widgetType = type; }
    QMdiSubWindow* getSubWindow() const { return subWindow; }
    void setSubWindow(QMdiSubWindow* window) { subWindow = window; }
    AbstractMdi* getMdi() const { return mdi; }
    QAction* closeAction() const { return closeWidgetAction; }
    QAction* copyAction() const { return copyWidgetAction; }
    MdiWidgetSelectionIndicator* getSelectionIndicator() const { return selectionIndicator; }

    // Kept for the result-screen widgets; the base does not use them.
    qint64 lastDisplayUpdateMs = 0;
    QStaticText titleText;
    QSize preferredSize = QSize(-1, -1);

signals:
    void signal_closeEvent();
    void signal_requestSetupSave();
    void signal_clearSelection();
    void signal_dragStart(QPoint startPos);
    void signal_dragMove(QPoint moveEventPos);
    void signal_dragStop();
    void signal_resizeStart(QPoint startPos, Qt::Edges resizeFlags);
    void signal_resizeMove(QPoint moveEventPos);
    void signal_resizeStop();

public slots:
    void slot_closeMdiWidget();
    void slot_copyWidgetToClipboard();

protected:
    // Whether the last press became a drag or a resize; reading clears it, so
    // a button can tell a click from the end of a move.
    bool takeChangedFlag()
    {
        const bool was = changed;
        changed = false;
        return was;
    }
    // The mouse is handled through the event filter only.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createSelectionIndicator();
    void updateHoverEdges(const QPoint& globalPos);

    bool selected = false;
    bool dragging = false;
    QPoint dragStartPos;
    QPoint dragStartWindowPos;
    bool resizing = false;
    QPoint resizeStartPos;
    QRect resizeStartRect;
    Qt::Edges resizeEdges;
    Qt::Edges hoverEdges;
    bool changed = false;
    QAction* closeWidgetAction = nullptr;
    QAction* copyWidgetAction = nullptr;
    AbstractMdi* mdi = nullptr;
    QMdiSubWindow* subWindow = nullptr;
    int widgetType = -1;
    MdiWidgetSelectionIndicator* selectionIndicator = nullptr;
};
