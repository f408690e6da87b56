#pragma once
// What the user does to an XY table beside its model: the context menu and
// Ctrl+C (as the event filter of the view and the widget), the clipboard copy,
// the CSV export with its file and progress dialogs, the channel choice and the
// "Widget Configuration" dialog, whose boxes edit the model's filters.

#include <QObject>
#include <QPointer>

class AMdiXYTable;
class AMdiXYTableModel;
class MyMenu;
class QContextMenuEvent;
class QDialog;
class QPoint;
class QSpinBox;
class QTableView;

class AMdiXYTableController : public QObject
{
    Q_OBJECT

public:
    // The widget parents the controller, its dialog and its menus.
    AMdiXYTableController(AMdiXYTable* widget, AMdiXYTableModel* model);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The menu for a click at a global position (the caller owns it); its
    // entries depend on whether the point lies over a header or the cells.
    MyMenu* buildContextMenu(const QPoint& globalPos);
    // The block of cells the view's selection spans, hidden columns left out, as tab-separated lines.
    void copySelection(QTableView* view) const;
    void exportCsv();
    void chooseChannel(int position);
    // The configuration dialog at a screen position, modal; then the table is computed again.
    void configure(const QPoint& globalPos);

    QDialog* configDialog = nullptr;
    QSpinBox* centerFilterBox = nullptr;
    QSpinBox* transientFilterBox = nullptr;

private:
    // The model's filters into the boxes.
    void showFilters();
    void showContextMenu(QContextMenuEvent* event);
    void requestUpdate();

    AMdiXYTable* widget = nullptr;
    QPointer<AMdiXYTableModel> model;
};
