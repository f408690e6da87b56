/*
 * Edits the result screen's HTML template and shows its expansion in a separate browser process
 * for a limited time. The template file is loaded into the text editor and written back on saving,
 * while expandTemplate works on the editor's current text, saved or not. showResultScreen ends the
 * previous browser, writes the page file, starts a new browser and then the display timer, whose
 * timeout leads to endBrowser. The browser pointer is shared by these steps and names only the
 * process currently on show.
 */
#include "reports/ResultScreenEditor.h"

#include "app/MySettings.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "reports/FieldValueText.h"
#include "reports/ReportFieldCatalogue.h"
#include "reports/TemplateCommand.h"
#include "runs/RunData.h"
#include "lib/RegularFile.h"

#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString templateFileName = QStringLiteral("resultScreen.html");
// In the data folder, not the shared temporary folder: other users cannot
// plant a link or swap the page there.
const QString pageFileName = QStringLiteral("Varnix_resultScreen.html");
// Time endBrowser leaves a browser between the request to terminate and the kill.
constexpr int terminateGraceMs = 2000;
} // namespace

ResultScreenEditor::ResultScreenEditor(QWidget* parent)
    : QWidget(parent)
{
    const QString target = templateFilePath();
    // Copied only when missing, so an edited template survives the next start.
    if (!QFileInfo::exists(target)) {
        // A file copied out of Qt's resources is read-only; without the owner's write permission
        // slot_save could not replace it.
        if (QFile::copy(defaultTemplateResource(), target))
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
        else
            qDebug() << Q_FUNC_INFO << "cannot copy the default template to" << target;
    }

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    enableBox = new QCheckBox(tr("Enable"), this);
    enableBox->setObjectName(QStringLiteral("checkBox_settings_afterRunResultScreen"));
    durationBox = new QSpinBox(this);
    durationBox->setObjectName(QStringLiteral("spinBox_settings_afterRunResultScreenDuration"));
    durationBox->setRange(1, 600);
    durationBox->setValue(5);
    durationBox->setSuffix(tr("s"));
    saveButton = new QPushButton(tr("Save"), this);
    loadDefaultButton = new QPushButton(tr("Load default"), this);
    insertItemButton = new QPushButton(tr("Insert item"), this);
    previewButton = new QPushButton(tr("Preview"), this);
    row->addWidget(enableBox);
    row->addWidget(durationBox);
    for (QPushButton* button : {saveButton, loadDefaultButton, insertItemButton, previewButton})
        row->addWidget(button);
    row->addStretch();

    editor = new QTextEdit(this);
    // The text is HTML source, so pasted content must arrive as plain characters without
    // formatting.
    editor->setAcceptRichText(false);
    layout->addWidget(editor);

    displayTimer = new QTimer(this);
    // One timeout for each start; a repeating timer would call endBrowser again and again.
    displayTimer->setSingleShot(true);
    connect(displayTimer, &QTimer::timeout, this, &ResultScreenEditor::endBrowser);

    connect(saveButton, &QPushButton::clicked, this, &ResultScreenEditor::slot_save);
    auto* saveShortcut = new QShortcut(QKeySequence::Save, this);
    connect(saveShortcut, &QShortcut::activated, this, &ResultScreenEditor::slot_save);
    connect(loadDefaultButton, &QPushButton::clicked, this, &ResultScreenEditor::slot_loadDefault);
    connect(insertItemButton, &QPushButton::clicked, this, &ResultScreenEditor::slot_insertItem);
    connect(previewButton, &QPushButton::clicked, this, &ResultScreenEditor::slot_preview);
    connect(editor, &QTextEdit::textChanged, this, &ResultScreenEditor::onTextChanged);

    MySettings& settings = MySettings::instance();
    settings.bindCheckBox(enableBox);
    settings.bindSpinBox(durationBox);

    // The textChanged connection already exists here; loadingEditor keeps this first load from
    // counting as an edit.
    slot_updateEditorContent();
}

// A browser still running is ended by QProcess's destructor.
ResultScreenEditor::~ResultScreenEditor() = default;

QString ResultScreenEditor::templateFilePath() const
{
    return MySettings::instance().settingsDir.filePath(templateFileName);
}

QString ResultScreenEditor::pageFilePath() const
{
    return MySettings::instance().settingsDir.filePath(pageFileName);
}

bool ResultScreenEditor::isShowing() const
{
    // The QPointer turns null when the process object is deleted. endBrowser also clears it at
    // once, so this is false during the grace time too.
    return browser && browser->state() != QProcess::NotRunning;
}

void ResultScreenEditor::onTextChanged()
{
    if (loadingEditor)
        return;
    unsavedChanges = true;
    // Falls back to a fixed amber when the application colour is not valid.
    setButtonColor(saveButton, AppColors::amberAccent.isValid() ? AppColors::amberAccent : QColor(255, 191, 0));
}

void ResultScreenEditor::slot_updateEditorContent()
{
    QByteArray content;
    QString error;
    // On a failed read the editor keeps its text, and the unsaved state stays as it was.
    if (!RegularFile::read(templateFilePath(), &content, &error)) {
        qDebug().noquote() << Q_FUNC_INFO << error;
        return;
    }
    // setPlainText emits textChanged before it returns, so the flag has to surround the call;
    // otherwise loading would mark the template as changed.
    loadingEditor = true;
    editor->setPlainText(QString::fromUtf8(content));
    loadingEditor = false;
    unsavedChanges = false;
    resetButtonColor(saveButton);
}

void ResultScreenEditor::slot_save()
{
    QSaveFile file(templateFilePath());
    const QByteArray text = editor->toPlainText().toUtf8();
    // The tests run in order and stop at the first failure. Only a successful commit replaces the
    // old template; after a failure the file stays as it was and the changes still count as
    // unsaved.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() || !file.commit()) {
        qDebug() << Q_FUNC_INFO << "error opening file" << file.fileName() << file.errorString();
        showError(tr("error opening file") + QStringLiteral(" ") + file.fileName(), this);
        return;
    }
    unsavedChanges = false;
    resetButtonColor(saveButton);
}

void ResultScreenEditor::slot_loadDefault()
{
    QFile file(defaultTemplateResource());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << Q_FUNC_INFO << "error loading default result screen template";
        return;
    }
    // loadingEditor is not set here, so the default text counts as an unsaved edit; the template
    // file changes only with the next save.
    editor->setPlainText(QString::fromUtf8(file.readAll()));
}

void ResultScreenEditor::slot_insertItem()
{
    bool ok = false;
    // The two choices are the command words expandTemplate knows, and the list is not editable, so
    // no other word can be inserted.
    const QString item
        = QInputDialog::getItem(this, tr("Select item"), tr("Select item"),
                                {QStringLiteral("run_info"), QStringLiteral("project_info")}, 0, false, &ok);
    if (!ok)
        return;
    const bool runField = item == QLatin1String("run_info");
    // Internal fields are offered as well, in field order, since this is fieldKeys and not
    // userFieldKeys.
    const QStringList keys
        = ReportFieldCatalogue::fieldKeys(runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable);
    const QString key = runField
        ? QInputDialog::getItem(this, tr("Select run property"), tr("Run property"), keys, 0, false, &ok)
        : QInputDialog::getItem(this, tr("Select project property"), tr("Project property"), keys, 0, false, &ok);
    if (!ok)
        return;
    // Choosing run_info and a key abc inserts ${run_info abc} at the cursor, replacing any
    // selection.
    editor->insertPlainText(QStringLiteral("${%1 %2}").arg(item, key));
}

void ResultScreenEditor::slot_preview()
{
    // A preview also stores the template, and it ignores the Enable box, which only
    // showAfterRunResultScreen checks.
    slot_save();
    showResultScreen();
}

bool ResultScreenEditor::expandTemplate(QIODevice* device)
{
    const QString text = editor->toPlainText();
    // The last run of the source is used; without a source or with no runs this is null and
    // placeholders are written below.
    RunData* run
        = reportSource && reportSource->runCount() > 0 ? reportSource->run(reportSource->runCount() - 1) : nullptr;
    const auto write = [device](const QString& piece) { device->write(piece.toUtf8()); };
    qsizetype p = 0;
    while (p < text.size()) {
        qsizetype opening = -1;
        qsizetype closing = -1;
        // In "A ${run_info k} B" opening is 2 and closing is 14: "A " is written as it stands, the
        // command is the 10 characters from 4, and the search goes on at 15.
        const TemplateCommand::Search search = TemplateCommand::find(text, p, &opening, &closing);
        if (search == TemplateCommand::NoCommand) {
            write(text.mid(p));
            break;
        }
        write(text.mid(p, opening - p));
        if (search == TemplateCommand::Unterminated) {
            showError(QString::number(opening) + QStringLiteral(" Error parsing file"), this);
            return false;
        }
        p = closing + 1;
        const QStringList words = TemplateCommand::splitWords(text.mid(opening + 2, closing - opening - 2));
        const QString& name = words.first();
        const qsizetype position = opening + 2;
        // An unknown command is only logged: it leaves nothing in the output, and the expansion
        // goes on behind it.
        if (name != QLatin1String("run_info") && name != QLatin1String("project_info")) {
            qDebug() << Q_FUNC_INFO << "Unknown command" << words;
            continue;
        }
        // Only the key is required. A third word goes to the formatting as the unit, and
        // words.value(2) gives an empty string when there is none.
        if (words.size() < 2) {
            showError(QStringLiteral("%1 %2 syntax error. Usage: ${%2 keyName}").arg(position).arg(name), this);
            return false;
        }
        const bool runField = name == QLatin1String("run_info");
        const QString& key = words.at(1);
        // Without a run, ${run_info abc} becomes RI(abc). The key is not looked up in this case,
        // so an unknown one raises no error until a run is loaded.
        if (!run) {
            write(QStringLiteral("%1(%2)").arg(runField ? QStringLiteral("RI") : QStringLiteral("PI"), key));
            continue;
        }
        const ReportFieldCatalogue::Table table = runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable;
        const int id = ReportFieldCatalogue::fieldId(table, key);
        if (id < 0) {
            showError(QStringLiteral("%1 %2 key not found %3").arg(position).arg(name, key), this);
            return false;
        }
        const QVariant value
            = runField ? run->getRunInfo(RunListFieldId(id)) : run->getProjectInfo(ProjectListFieldId(id));
        // Names and notes come from users and the vehicle database: never markup.
        write(
            FieldValueText::format(value, ReportFieldCatalogue::descriptor(table, id), words.value(2)).toHtmlEscaped());
    }
    return true;
}

void ResultScreenEditor::showResultScreen()
{
    endBrowser();
    // A timeout left from the previous page would otherwise end the new browser early.
    displayTimer->stop();

    QSaveFile file(pageFilePath());
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // Before the rename, so the page is never readable by others.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        expandTemplate(&file);
        // The page gets its final name only here, so the browser never opens a half-written file
        // under that name.
        written = file.commit();
    }
    if (!written) {
        qDebug() << Q_FUNC_INFO << "error opening file" << file.fileName() << file.errorString();
        showError(tr("error opening file") + QStringLiteral(" ") + file.fileName(), this);
        return;
    }

    const QString program = MySettings::instance().value(browserSettingKey(), QStringLiteral("chromium")).toString();
    browser = new QProcess(this);
    // The handlers hold their own process, because the member may be null or name a newer browser
    // by the time a signal arrives.
    QProcess* process = browser;
    // Ending a browser through terminate or kill can be reported as a crash, so only a failed
    // start brings up a message.
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qDebug() << Q_FUNC_INFO << "cannot start" << program << process->errorString();
        showError(tr("Cannot start the browser %1: %2").arg(program, process->errorString()), this);
    });
    // With the process as receiver, the object is deleted after its browser exits, whether the
    // user closed it or endBrowser did.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(program, {QStringLiteral("--kiosk"), pageFilePath()});
    // A process that failed to start emits no finished signal, so it is deleted here and the
    // display timer stays off.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        process->deleteLater();
        return;
    }
    // Seconds to milliseconds: the default of 5 gives 5000.
    displayTimer->start(std::max(1, durationBox->value()) * 1000);
}

void ResultScreenEditor::showAfterRunResultScreen()
{
    if (enableBox->isChecked())
        showResultScreen();
}

void ResultScreenEditor::endBrowser()
{
    // Cleared first, so a second call finds nothing to end and a new browser can be stored while
    // the old one is still closing.
    QProcess* process = browser;
    browser = nullptr;
    if (!process)
        return;
    // This also disposes of a process whose failed start became known only after showResultScreen
    // had returned.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->terminate();
    // The process is the timer's context object: if it exits and is deleted within the grace time,
    // the call is dropped and the captured pointer is not used.
    QTimer::singleShot(terminateGraceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}
