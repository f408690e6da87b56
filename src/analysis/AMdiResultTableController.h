#pragma once
// What the user does to a result table beside its model: the context menu and
// Ctrl+C (as the event filter of the view and the widget), the clipboard copy,
// the CSV export with its file and progress dialogs, the channel choice and
// the "Master Channel Step" dialog, whose boxes edit the model's steps.

#include <QObject>
#include <QPointer>

class AMdiResultTable;
class AMdiResultTableModel;
class MyMenu;
class QDialog;
class QModelIndex;
class QPoint;
class QTableView;
class SafeSpinBox;

class AMdiResultTableController : public QObject
{
    Q_OBJECT

public:
    // The widget parents the controller, its dialog and its message boxes; the view parents the menu.
    AMdiResultTableController(AMdiResultTable* widget, QTableView* view, AMdiResultTableModel* model);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The context menu for a clicked column (-1: none) and cell, not yet shown.
    MyMenu* buildContextMenu(int clickedColumn, const QModelIndex& clickedIndex);
    // The block of cells the view's selection spans, hidden columns left out, as tab-separated lines.
    void copyTableSelection(QTableView* tableView);
    void exportCsv();
    void chooseChannel();
    // The step dialog, modal; its edits take effect while it is open.
    void showStepDialog();

    SafeSpinBox* engineSpeedStepBox = nullptr;
    SafeSpinBox* roadSpeedStepBox = nullptr;
    SafeSpinBox* timeStepBox = nullptr;
    QDialog* stepDialog = nullptr;

private:
    // The model's steps into the boxes.
    void showSteps();
    void showContextMenu(const QPoint& globalPos);
    void toggleDiffMode();

    AMdiResultTable* widget = nullptr;
    QPointer<QTableView> view;
    QPointer<AMdiResultTableModel> model;
};
