#pragma once
// The modal "Color Scale Editor": edits the colour steps of one channel setup,
// one row per step (type, value, colour). Runs inside its constructor; on OK
// the setup's steps are replaced by the rows, top to bottom, and the setup
// announces the change once.

#include <QColor>
#include <QDialog>
#include <QPointer>

class ChannelSetup;
class QTableWidget;

class ColorScaleEditor : public QDialog
{
    Q_OBJECT

public:
    ColorScaleEditor(QWidget* parent, ChannelSetup* setup);

    // Inserts a row below the current one (at the top without a current row).
    void addStepRow(int type, double value, QColor color);
    QTableWidget* getTable() const { return table; }

    // Runs the constructed dialog; tests replace it to answer the dialog. An
    // empty function restores exec().
    using Runner = std::function<int(ColorScaleEditor& editor)>;
    static Runner setRunner(Runner runner);

public slots:
    void slot_addNewScaleStepAtEnd();
    void slot_addNewScaleStep();
    void slot_removeScaleStep();
    void slot_accept();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<ChannelSetup> setup;
    QTableWidget* table = nullptr;
};
