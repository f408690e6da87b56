/*
 * Builds a widget with one push button and a dialog that edits its label and shell command. The
 * two line edits hold the setup: loadSetup fills them, saveSetup and command() read them, and a
 * click takes the command from there. A click looks the text up in ShellCommandApprovals and, if
 * it is not approved, asks first with the text that shownCommand prepares. Text is approved in two
 * places, an accepted configuration and a Yes to that question; loading a setup approves nothing.
 */
#include "desktops/resultscreen/RMdiCommandButton.h"

#include "functions/ShellCommandApprovals.h"
#include "lib/Tools.h"

#include <QDialog>
#include <QDialogButtonBox>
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
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The caption follows the label field, so loading, typing and the restore after Cancel need no
    // separate call on the button.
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
    // The dialog edits the live fields directly, so the old texts are kept here to be put back if
    // it is cancelled.
    const QString label = labelEdit->text();
    const QString command = commandEdit->text();
    // exec() runs a nested event loop in which this widget can be deleted. The pointer is then
    // null and no member may be touched.
    QPointer<RMdiCommandButton> self(this);
    const int result = dialog->exec();
    if (!self)
        return;
    if (result == QDialog::Accepted) {
        // The user confirmed the command as written.
        if (!commandEdit->text().isEmpty())
            ShellCommandApprovals::approve(commandEdit->text());
    } else {
        // Cancelled or closed: nothing of it applies, nothing is approved.
        labelEdit->setText(label);
        commandEdit->setText(command);
    }
    emit signal_requestSetupSave();
}

// Strips the blank lines at both ends, breaks the rest into rows and joins them with the marks. A
// line of 150 characters becomes rows of 64, 64 and 22, the last two led by an arrow.
QString RMdiCommandButton::shownCommand(const QString& command, bool* shortened)
{
    constexpr qsizetype maxRows = 12;
    constexpr qsizetype rowLength = 64; // the box breaks lines only at blanks
    QStringList lines = command.split(QLatin1Char('\n'));
    const auto blank = [](const QString& line) { return line.trimmed().isEmpty(); };
    qsizetype before = 0;
    while (before < lines.size() && blank(lines.at(before)))
        ++before;
    // Looks only at what the first loop left: a command of three blank lines gives before = 3 and
    // after = 0, so none is counted twice.
    qsizetype after = 0;
    while (after < lines.size() - before && blank(lines.at(lines.size() - 1 - after)))
        ++after;
    lines = lines.mid(before, lines.size() - before - after);
    QStringList rows;
    for (QString line : std::as_const(lines)) {
        // Control characters would hide or move text: each shows as its symbol.
        for (QChar& c : line)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                c = QChar(0x2400 + c.unicode());
            else if (c.unicode() == 0x7f)
                c = QChar(0x2421);
        rows << line.left(rowLength);
        for (qsizetype at = rowLength; at < line.size(); at += rowLength)
            rows << QStringLiteral("\u21AA\u00A0") + line.mid(at, rowLength);
    }
    QStringList shown;
    if (before > 0)
        shown << (before == 1 ? tr("[1 blank line before the command]")
                              : tr("[%1 blank lines before the command]").arg(before));
    shown << rows.mid(0, maxRows);
    // The count is of rows after breaking, not of lines in the command: with 15 rows, 12 are shown
    // and the mark says 3.
    if (rows.size() > maxRows)
        shown << tr("… [%1 more lines: see the details]").arg(rows.size() - maxRows);
    if (after > 0)
        shown << (after == 1 ? tr("[1 blank line after the command]")
                             : tr("[%1 blank lines after the command]").arg(after));
    const QString text = shown.join(QLatin1Char('\n'));
    // Comparing the finished text catches every kind of change, including a broken row or a
    // replaced control character.
    if (shortened)
        *shortened = text != command;
    return text;
}

void RMdiCommandButton::slot_buttonClicked()
{
    if (takeChangedFlag())
        return;
    // One copy serves the check, the question, the approval and the run, so an edit of the field
    // while the box is open cannot change what runs.
    const QString text = commandEdit->text();
    if (text.isEmpty())
        return;
    if (!ShellCommandApprovals::isApproved(text)) {
        bool shortened = false;
        QMessageBox box(QMessageBox::Question, tr("Run command"),
                        tr("This button runs a command that was not approved here:") + QStringLiteral("\n\n")
                            + shownCommand(text, &shortened) + QStringLiteral("\n\n") + tr("Run it?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        // As plain text, markup inside the command is shown literally instead of being rendered.
        box.setTextFormat(Qt::PlainText);
        // The whole text, to scroll through, where the question shows less of it.
        if (shortened)
            box.setDetailedText(text);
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
