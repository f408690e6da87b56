#pragma once
// One desktop: a scrollable area of freely placed widget windows (frameless
// sub-windows holding AbstractMdiWidgets). It keeps its widgets in creation
// order, selects them with a rubber band, moves, resizes and spreads a selection
// as a group, offers the desktop menu (undo, paste, new widget), holds the
// editing and closing locks and a background picture, and keeps itself in one
// XML desktop file, written 500 ms after the last change. Subclasses decide which
// widgets exist (createWidget) and where the file lives (setDesktopName).

#include <QMdiArea>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class AbstractMdiWidget;
class QMouseEvent;
class QRubberBand;
class QTimer;

class AbstractMdi : public QMdiArea
{
    Q_OBJECT

public:
    // mdiType: 0 result-screen desktop, 1 analysis desktop. The widget-type tables
    // are copied from the parent when it implements AbstractMdiTypeTables.
    AbstractMdi(QWidget* parent, int mdiType);
    // Writes the desktop file (no undo entry) while every widget still exists.
    ~AbstractMdi() override;

    // The rubber band; public so that widgets can pass their Shift/Control
    // presses, moves and releases on to it. Positions are taken from the global
    // position of the event.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Builds one widget of a type (index into the type tables) with its
    // sub-window at rect's top-left corner (on the grid) and, when width and
    // height are both >= 0, of that size; null for a type without a widget.
    virtual AbstractMdiWidget* createWidget(int type, const QRect& rect, bool stayOnTop) = 0;

public slots:
    // The desktop menu at a point in viewport coordinates.
    virtual void slot_contextMenu(const QPoint& pos);

public:
    // Sets the name and the desktop file, and writes the file (no undo entry).
    // True when the file was written.
    virtual bool setDesktopName(const QString& name) = 0;
    // The desktop becomes, or stops being, the visible one.
    virtual void activateUpdates() { }
    virtual void deactivateUpdates() { }
    virtual void beforeSynced() { }
    virtual void afterSynced() { }
    virtual void runStarted() { }
    virtual void reservedHook1() { }
    // Renumbers the print identifiers of the desktop's widgets.
    virtual void updatePrintIds() { }
    virtual void reservedHook2() { }

    // Called by createWidget: hooks the widget's signals to the desktop.
    void connectWidget(AbstractMdiWidget* widget);

    // Makes the path the desktop file, reads it and adds its content. False when
    // the file cannot be read (the desktop stays as it was) or holds no desktop.
    bool loadFromFile(const QString& path);
    // Adds the content of a desktop text (locks, standalone flag, window
    // rectangle, picture, widgets); removes nothing and writes nothing. False
    // when the text does not parse or has no root "widgets" (the locks and the
    // standalone flag are then cleared).
    bool loadFromXml(const QString& text);
    // Why the last load that returned false failed, as a sentence; empty after one that succeeded.
    QString loadError() const { return lastLoadError; }
    // The last load failed on an encoding this program cannot read; the desktop then has no file.
    bool loadFailedOnEncoding() const { return lastLoadUndecodable; }
    // The desktop file's text as slot_saveToFile writes it.
    QString toXml();

    // Whether a clipboard text is a widget fragment this desktop can paste.
    bool canPaste(const QString& clipboardText) const;
    // Pastes a fragment with its top-left widget at clickPos (viewport
    // coordinates) and starts the save timer. Returns the widgets created.
    QList<AbstractMdiWidget*> pasteWidgets(const QString& clipboardText, const QPoint& clickPos);

    bool isLockedClosing() const { return lockedClosing; }
    bool isLockedEditing() const { return lockedEditing; }
    bool isStandalone() const { return standalone; }
    void setLockedClosing(bool value);
    void setLockedEditing(bool value);
    void setStandalone(bool value);

    // An empty path clears the picture; one that does not load leaves none.
    void setBackground(const QString& path);
    const QPixmap& getBackground() const { return background; }
    QString getBackgroundSource() const { return pixmapSrc; }

    // When the desktop lives in a window of its own, raises that window.
    void raiseDetachedWindow();
    // Closes every widget's sub-window, the last first.
    void closeAllWidgets();
    // Bounding rectangle of the selected widgets' sub-windows (viewport
    // coordinates); right < left and bottom < top when nothing is selected.
    QRect selectionBounds() const;

    const QList<AbstractMdiWidget*>& getWidgets() const { return widgets; }
    QList<AbstractMdiWidget*> selectedWidgets() const;
    QString getDesktopName() const { return desktopName; }
    QString getFileName() const { return fileName; }
    int getMdiType() const { return mdiType; }
    const QStringList& getTypeNames() const { return typeNames; }
    const QStringList& getTypeKeys() const { return typeKeys; }
    const QStringList& getUndoList() const { return undoList; }
    // Window of a standalone desktop as read from its file; null (0, 0, -1, -1)
    // otherwise. Kept for the desktop manager.
    QRect getWindowRect() const { return windowRect; }
    void setWindowRect(const QRect& rect) { windowRect = rect; }
    QRubberBand* getRubberBand() const { return rubberBand; }
    QTimer* getSaveTimer() const { return saveTimer; }

public slots:
    void slot_subWindowDestroyed();
    void slot_widgetDragStart(QPoint startPos);
    void slot_widgetDragMove(QPoint moveEventPos);
    void slot_widgetDragStop();
    void slot_widgetResizeStart(QPoint startPos, Qt::Edges resizeFlags);
    void slot_widgetResizeMove(QPoint moveEventPos);
    void slot_widgetResizeStop();
    void slot_distributeVertically();
    void slot_distributeHorizontally();
    void slot_copyWidgets();
    void slot_closeSelectedWidgets();
    void slot_clearSelection();
    // Writes the desktop file; with createUndo the text joins the undo history.
    // A failed write keeps the old file and the history. True when written.
    bool slot_saveToFile(bool createUndo = true);

protected:
    // For setDesktopName of a subclass.
    void setDesktopNameAndFile(const QString& name, const QString& filePath);
    // The common part of createWidget: the widget joins the list, gets its
    // sub-window (frameless plus `extraFlags`), is placed as createWidget says
    // and connected.
    void addMdiWidget(AbstractMdiWidget* widget, int type, const QRect& rect,
                      Qt::WindowFlags extraFlags = Qt::WindowFlags());

private:
    void distribute(bool vertically);
    void setBackgroundPicture(const QString& path);
    void undo();
    void recordStateBeforeChange();

    QTimer* saveTimer = nullptr;
    QString fileName;
    // The file's place holds no regular file, and the user was told.
    bool notRegularTold = false;
    QString lastLoadError;
    bool lastLoadUndecodable = false;
    bool lockedClosing = false;
    bool lockedEditing = false;
    QList<AbstractMdiWidget*> widgets;
    bool standalone = false;
    QPixmap background;
    QString pixmapSrc;
    QRubberBand* rubberBand = nullptr;
    QPoint rubberBandOrigin;
    QString desktopName;
    QStringList typeNames;
    QStringList typeKeys;
    QStringList undoList;
    int mdiType = 0;
    QRect windowRect;
};
