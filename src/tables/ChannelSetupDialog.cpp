/*
 * Wraps a ChannelSetupWidget in a dialog with OK and Cancel. The widget works on the caller's
 * setup; OK simply closes, while reject first has the widget's manager restore its backups.
 * registerAsEditor installs the dialog as ChannelSetupModel's setup editor.
 */
#include "tables/ChannelSetupDialog.h"

#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterEditorManager.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

ChannelSetupDialog::ChannelSetupDialog(ChannelSetup* setup, QWidget* parent, bool hideInListsEditable,
                                       bool analyzeSetup)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* widget = new ChannelSetupWidget(setup, this, hideInListsEditable, analyzeSetup);
    layout->addWidget(widget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // reject() restores, so Escape and the close button undo the edits as Cancel does.
    connect(buttons, &QDialogButtonBox::rejected, this, &ChannelSetupDialog::reject);
    setWindowTitle(tr("Configure ") + setup->key);
    resize(400, sizeHint().height());
}

ChannelSetupDialog::~ChannelSetupDialog() = default;

void ChannelSetupDialog::reject()
{
    // Restored before the base call, so the old values are back by the time exec() returns to the
    // caller.
    if (auto* widget = findChild<ChannelSetupWidget*>())
        widget->parameterEditorManager()->slot_restoreBackups();
    QDialog::reject();
}

void ChannelSetupDialog::registerAsEditor()
{
    ChannelSetupModel::setupEditor().set([](ChannelSetup* setup, bool hideOptionEnabled, bool analysis) {
        // The dialog's constructor reads setup->key for its title, so null must end here.
        if (!setup)
            return;
        ChannelSetupDialog dialog(setup, nullptr, hideOptionEnabled, analysis);
        // The result is not needed: OK and reject have already settled what setup holds.
        dialog.exec();
    });
}
