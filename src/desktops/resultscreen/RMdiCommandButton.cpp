#include "desktops/resultscreen/RMdiCommandButton.h"

#include "functions/ShellCommandApprovals.h"
#include "lib/Tools.h"

#include <QDialog>
#include <QDomElement>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RMdiCommandButton::RMdiCommandButton(AbstractMdi* mdi)
    : AbstractRMdiWidget(mdi)
{
    setMinimumSize(100, 40);
    enableStandardContextMenu(MenuConfigureWidget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pushButton = new QPushButton(this);
    pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addMouseControl(pushButton);
    layout->addWidget(pushButton);
    connect(pushButton, &QPushButton::clicked, this, &RMdiCommandButton::slot_buttonClicked);

    dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Widget Configuration"));
    dialog->setMinimumWidth(600);
    auto* form = new QFormLayout(dialog);
    labelEdit = new QLineEdit(dialog);
    labelEdit->setObjectName(QStringLiteral("label"));
    form->addRow(tr("Label"), labelEdit);
    commandEdit = new QLineEdit(dialog);
    commandEdit->setObjectName(QStringLiteral("command"));
    form->addRow(tr("Command"), commandEdit);
    connect(labelEdit, &QLineEdit::textChanged, pushButton, &QPushButton::setText);
    removeEventFilter(this);
}

QString RMdiCommandButton::command() const
{
    return commandEdit->text();
}

void RMdiCommandButton::loadSetup(const QDomElement& setup)
{
    labelEdit->setText(setup.attribute(QStringLiteral("label")));
    commandEdit->setText(setup.attribute(QStringLiteral("command")));
}

void RMdiCommandButton::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("label"), labelEdit->text());
    setup.setAttribute(QStringLiteral("command"), commandEdit->text());
}

void RMdiCommandButton::selectItem()
{
    configureWidget();
}

void RMdiCommandButton::configureWidget()
{
    QPointer<RMdiCommandButton> self(this);
    dialog->exec();
    if (!self)
        return;
    // The user has seen the command in full.
    if (!commandEdit->text().isEmpty())
        ShellCommandApprovals::approve(commandEdit->text());
    emit signal_requestSetupSave();
}

void RMdiCommandButton::slot_buttonClicked()
{
    if (takeChangedFlag())
        return;
    const QString text = commandEdit->text();
    if (text.isEmpty())
        return;
    if (!ShellCommandApprovals::isApproved(text)) {
        QMessageBox box(QMessageBox::Question, tr("Run command"),
                        tr("This button runs a command that was not approved here:") + QStringLiteral("\n\n") + text
                            + QStringLiteral("\n\n") + tr("Run it?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        // No answer preset: Enter must not run it, Escape refuses.
        box.setDefaultButton(static_cast<QPushButton*>(nullptr));
        box.setEscapeButton(QMessageBox::No);
        QPointer<RMdiCommandButton> self(this);
        const int answer = box.exec();
        if (!self || answer != QMessageBox::Yes)
            return;
        ShellCommandApprovals::approve(text);
    }
    runShellCommand(text);
}
