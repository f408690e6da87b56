#pragma once
// One row of loss-model coefficient fields c1..c4 (c0 is kept but not shown)
// editing a list its creator owns, with loading from another run and zeroing.
// Every change is announced 500 ms after the last one.

#include <QList>
#include <QTimer>
#include <QWidget>

class QPushButton;
class SciNotDoubleSpinBox;

class LossModelEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ChangeDelayMs = 500;

    // The list must outlive the editor.
    LossModelEditor(QList<double>* list, QWidget* parent = nullptr);

    // Field i shows entry i of the list, 0 when it has none; announces nothing.
    void updateEditors();

    SciNotDoubleSpinBox* field(int index) const { return fields.value(index); }
    QPushButton* loadButton() const { return loadFromRunButton; }
    QPushButton* zeroButton() const { return zeroModelButton; }

signals:
    void signal_lossModelChanged();

public slots:
    void slot_modelEdited(double coefValue);
    void slot_loadModelFromAnotherRun();
    void slot_lossModelZero();
    void slot_copyToClipboard();
    void slot_pasteFromClipboard();

private:
    QList<double>* list;
    QList<SciNotDoubleSpinBox*> fields;
    QPushButton* loadFromRunButton = nullptr;
    QPushButton* zeroModelButton = nullptr;
    QTimer changeTimer;
};
