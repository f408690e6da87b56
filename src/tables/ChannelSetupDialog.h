#pragma once
// Edits one channel setup in place, modally, through a ChannelSetupWidget
// framed by OK and Cancel. Every rejection (Cancel, Escape, the close button)
// first puts back the values the setup had when the dialog was built.

#include <QDialog>

class ChannelSetup;
class ChannelSetupWidget;

class ChannelSetupDialog : public QDialog
{
    Q_OBJECT
public:
    // The setup must outlive the dialog.
    ChannelSetupDialog(ChannelSetup* setup, QWidget* parent, bool hideInListsEditable, bool analyzeSetup);
    ~ChannelSetupDialog() override;

    // Restores the setup, then closes with Rejected.
    void reject() override;

    // Registers the dialog as the channel-setup tables' and plots' setup editor.
    static void registerAsEditor();
};
