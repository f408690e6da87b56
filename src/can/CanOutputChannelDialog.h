#pragma once
// Editor of one CAN output definition. Edits the caller's record in place;
// Cancel restores what it held when the dialog was made.

#include "tables/AbstractParameterEditorDialog.h"

class CanOutputChannel;
class QDoubleSpinBox;

class CanOutputChannelDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    CanOutputChannelDialog(QWidget* parent, CanOutputChannel* channel);

    bool validateInput() override;

signals:
    // After every change a row writes into the record.
    void signal_updatePreview();

private:
    CanOutputChannel* const channel;
    QDoubleSpinBox* multiplierEdit = nullptr;
    QDoubleSpinBox* dividerEdit = nullptr;
};
