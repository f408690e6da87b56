#pragma once
// The editor of one UDS channel: the request rows on the left, bound straight
// to the channel's fields, and its channel-setup editor on the right. A
// vehicle-parameter override gives the setup that parameter's quantity and
// locks the quantity editor; the input unit follows the setup's quantity.

#include "tables/AbstractParameterEditorDialog.h"

class ChannelSetupWidget;
class QComboBox;
class UDSChannel;
class UnitComboBox;
struct UDSParameters;

class UDSChannelDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    UDSChannelDialog(QWidget* parent, UDSChannel* channel);
    ~UDSChannelDialog() override;

    bool validateInput() override;

    UDSChannel* const channel;
    UDSParameters* const parameters;
    ChannelSetupWidget* setupWidget = nullptr;

    // The rows the override and the setup couple to.
    UnitComboBox* inputUnitEditor() const { return inputUnitBox; }
    QComboBox* vehicleParameterEditor() const { return overrideBox; }

public slots:
    void slot_overrideChanged();

private:
    UnitComboBox* inputUnitBox = nullptr;
    QComboBox* overrideBox = nullptr;
};
