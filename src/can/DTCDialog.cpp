/*
 * Builds a text block for each trouble code, shows the blocks in an editable field and writes that
 * field to a file on request. The constructor fills the field once; saving reads it back, so the
 * user's edits reach the file.
 */
#include "can/DTCDialog.h"

#include "app/paths/PathSaver.h"
#include "can/ObdTroubleCodeTable.h"
#include "lib/Tools.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QVBoxLayout>

DTCDialog::DTCDialog(const QStringList& codes, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Diagnostic Trouble Codes"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Note: Active trouble codes can reduce available OBD channels count."), this));
    textView = new QPlainTextEdit(this);
    layout->addWidget(textView);
    auto* saveButton = new QPushButton(tr("Save to file"), this);
    layout->addWidget(saveButton);
    // Plain text: codes come from a vehicle and are never read as markup.
    textView->setPlainText(codesText(codes));
    connect(saveButton, &QPushButton::clicked, this, &DTCDialog::slot_saveToFile);
    resize(1000, 600);
}

QString DTCDialog::codesText(const QStringList& codes)
{
    QString text;
    for (const QString& code : codes) {
        // Guards at(0) and at(2) below; an empty code ends here too.
        if (code.size() != 5) {
            text += code + QStringLiteral(" invalid code length") + QStringLiteral("\n\n");
            continue;
        }
        text += code + QStringLiteral(" - ")
            + ObdTroubleCodeTable::categoryName(code.at(0), QStringLiteral("Invalid category"));
        // P0301 has '3' at index 2, which gives "Ignition systems or misfires". Other letters get
        // no subsystem.
        if (code.at(0) == QLatin1Char('P'))
            text += QStringLiteral(" - ") + ObdTroubleCodeTable::subsystemName(code.at(2));
        text += QLatin1Char('\n') + ObdTroubleCodeTable::description(code) + QStringLiteral("\n\n");
    }
    return text;
}

void DTCDialog::slot_saveToFile()
{
    const QString path
        = pathSaver.getSaveFileName(PathSaver::SaveTxt, tr("Save Diagnostic Trouble Codes"), QStringLiteral("DTC.txt"));
    if (path.isEmpty())
        return;
    // Without QIODevice::Text every line end stays a single line feed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showError(tr("Can't open file for writing"), this);
        return;
    }
    QTextStream stream(&file);
    stream << textView->toPlainText();
    // The stream buffers text, so it must be flushed before its status is judged. QSaveFile
    // replaces the target only in commit(), so a failed write leaves an existing file as it was.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        file.cancelWriting();
        showError(tr("Error writing file"), this);
        return;
    }
    showInfo(tr("File saved"), this);
}
