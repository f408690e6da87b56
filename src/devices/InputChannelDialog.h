#pragma once
// The editor of one input channel: the bindings, gamepad value, shell command
// and step on the left, the channel setup on the right. Accepting it with a
// shell command approves that command (ShellCommandApprovals).

#include "tables/AbstractParameterEditorDialog.h"

class InputChannel;
class SpinBoxWithUnit;
class UnitComboBox;

class InputChannelDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    static constexpr int DialogWidth = 800;

    InputChannelDialog(QWidget* parent, InputChannel* channel);
    ~InputChannelDialog() override;

    bool validateInput() override;
    void accept() override;

    InputChannel* channel() const { return editedChannel; }
    SpinBoxWithUnit* stepEditor() const { return stepBox; }
    SpinBoxWithUnit* valueEditor() const { return valueBox; }
    UnitComboBox* inputUnitEditor() const { return inputUnitBox; }

private slots:
    void slot_channelSetupChanged();

private:
    void showChannelValue();

    InputChannel* editedChannel;
    SpinBoxWithUnit* stepBox = nullptr;
    SpinBoxWithUnit* valueBox = nullptr;
    UnitComboBox* inputUnitBox = nullptr;
};
