#pragma once
// Edits a strictly rising list of bin values as text, one value per line, with
// an arithmetic series generator. The caller's list changes only on OK, and
// only with values that pass every check.

#include <QDialog>
#include <QList>

class QDoubleSpinBox;
class QTextEdit;

class BinsEditorDialog : public QDialog
{
    Q_OBJECT
public:
    BinsEditorDialog(QList<double>* bins, QWidget* parent = nullptr);

    // Registers the dialog as the value boxes' and channel setups' bins editor.
    static void registerAsEditor();

public slots:
    void slot_buttonBox_accept();
    void slot_generate();

private:
    QDoubleSpinBox* startBox = nullptr;
    QDoubleSpinBox* stepBox = nullptr;
    QDoubleSpinBox* endBox = nullptr;
    QTextEdit* binsEdit = nullptr;
    QList<double>* bins = nullptr;
};
