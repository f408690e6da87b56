/*
 * Keeps report templates as pairs of HTML files, one for each orientation, lets the user edit
 * them, and expands their ${...} commands into a printed document. The two boxes choose the file;
 * the editor holds a working copy, and printing reads the file again, so edits count once they are
 * saved. A paint of the preview enters at slot_fillPrinterDialog, which walks the template once
 * for the axis columns and once for the commands, handing one Fill_t to the handlers. A handler
 * that returns false has already ended the fill through stopFill, so its caller has nothing to do
 * but return. The template's own limits are checked before the commands run, what they built is
 * checked afterwards, and remarks are gathered into one notice.
 */
#include "reports/ReportEditor.h"

#include "analysis/ShowableText.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "reports/AnalyzeReportSource.h"
#include "reports/DocumentStructure.h"
#include "reports/FieldValueText.h"
#include "reports/LinkedStyleSheets.h"
#include "reports/LongWords.h"
#include "reports/PrintDialog.h"
#include "reports/ReportDocument.h"
#include "reports/ReportFieldCatalogue.h"
#include "reports/TemplateCommand.h"
#include "reports/TagScanner.h"
#include "reports/TemplatePageSetUp.h"
#include "runs/RunData.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {
// Ends in a slash because file names are appended to it directly.
const QString reportResourceFolder = QStringLiteral(":/resources/report/");
// Stands in for a project picture when the run, its picture file or a readable image is missing.
const QString noImageResource = QStringLiteral(":/resources/no-image.png");

// The template file's text: nothing but a regular file of a template's size
// is read (a FIFO would never end). False with the reason to show.
bool readTemplate(const QString& path, QString* text, QString* refusal)
{
    // For messages alone; the reads below go by the path as given.
    const QString source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QByteArray bytes;
    QString error;
    const qint64 size = QFileInfo(path).size();
    // An oversized file is refused by its size on disk, without reading it, so the message can
    // give the real figure.
    if (RegularFile::isRegular(path) && size > TemplateCommand::maxTemplateBytes) {
        *refusal = TemplateCommand::refusal(QString(), source, size);
        return false;
    }
    // The limit is handed over again because the file may have grown since its size was taken.
    if (!RegularFile::read(path, &bytes, &error, TemplateCommand::maxTemplateBytes)) {
        qDebug().noquote() << Q_FUNC_INFO << error;
        *refusal = ReportEditor::tr("Error opening report template ") + source;
        return false;
    }
    *text = QString::fromUtf8(bytes);
    *refusal = TemplateCommand::refusal(*text, source, bytes.size());
    // An empty refusal is the mark of success. On a false return *text may already hold the
    // refused template, so a caller must go by the result and not by the text.
    if (refusal->isEmpty())
        return true;
    qDebug().noquote() << Q_FUNC_INFO << *refusal;
    return false;
}
} // namespace

// The state of one fill. It lives on the stack of slot_fillPrinterDialog and goes by reference
// through the handlers, so no count or remark is carried from one paint to the next; what has to
// outlast a paint is kept by the dialog.
struct ReportEditor::Fill_t
{
    // The preview that asked for the paint; not owned, like the printer.
    PrintDialog* dialog = nullptr;
    QPrinter* printer = nullptr;
    // The orientation of the template file in use. It differs from the one the user asked for when
    // an empty form is replaced by the other one.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The positions in error messages are character offsets into this text.
    QString text;
    // Complete before the first command runs, without duplicates, so that a run table standing
    // above the graphs knows their axes too.
    QList<int> axisColumns;
    // The run tables that are wider or taller than their frames even in their smallest type.
    QStringList runTablesTooLarge;
    // What the run tables left out to stay within their places, each naming its table.
    QStringList runTableCuts;
    // Print ids of result tables with a run block wider than its place.
    QList<int> wideResultTables;
    // How the page set-up differs from the one asked for, and why.
    QString setUpNotice;
    // The template file, as messages name it.
    QString source;
    // The cost of the cells of the template's tables and of those the commands
    // wrote so far (TemplateCommand::cellCost).
    qint64 tableCellCost = 0;
    // Characters the run and project fields put in; whether one was cut.
    qsizetype fieldText = 0;
    // A single flag, as one notice covers however many fields were cut.
    bool fieldsCut = false;
    // The command being expanded, as the template spells it.
    QString command;
    // The picture commands not printed as asked, by PrintDialog::PictureFit
    // (a reduced one with the resolution it is printed at).
    QMap<int, QStringList> pictures;
    void notePicture(PrintDialog::PictureFit fit, double madeDpi = 0, double askedDpi = 0);
    // The picture commands printed at less than half the size they ask for, to fit their place.
    QStringList shrunk;
    // The made size is part of the text, so one command printed at two different sizes stays two
    // entries when duplicates are removed, while repeats at the same size fall together.
    void noteShrunk(const QString& what, QSize made)
    {
        shrunk.append(tr("%1 at %2 × %3 mm").arg(what).arg(made.width()).arg(made.height()));
    }
    // `asked` (millimetres) scaled down, keeping its proportions, to the room
    // a picture inserted now has on the page or in its table cell.
    QSize fitted(QSize asked, const QString& before = QString());
};

// One factor serves both sides: 200 × 100 mm asked with 150 × 120 mm of room gives the factors
// 0.75 and 1.2, and the smaller makes it 150 × 75. The room depends on the HTML appended so far,
// so this must be called right before the picture is inserted, with nothing appended between.
QSize ReportEditor::Fill_t::fitted(QSize asked, const QString& before)
{
    // Nothing to scale, and the divisions below need sides above zero.
    if (asked.width() <= 0 || asked.height() <= 0)
        return asked;
    // A little less: the layout places pictures on whole pixels.
    const QSizeF room = dialog->pendingPictureRoom(printer, before) - QSizeF(0.1, 0.1);
    // Without measurable room the asked size stands; a scale from it would be zero or negative.
    if (room.width() <= 0 || room.height() <= 0)
        return asked;
    // The tighter side decides, so that the other one fits as well.
    const double scale = std::min(room.width() / asked.width(), room.height() / asked.height());
    // Pictures are made smaller here but not larger, so spare room stays empty.
    if (scale >= 1)
        return asked;
    // Rounded down to stay inside the room, yet at least 1 mm: a strip of 300 × 1 mm halved to a
    // width of 150 would otherwise get a height of 0.
    const QSize made(std::max(1, int(std::floor(asked.width() * scale))),
                     std::max(1, int(std::floor(asked.height() * scale))));
    // A picture at exactly half its size is not mentioned. The name comes from the command field,
    // which must therefore be set before the handler runs.
    if (scale < 0.5)
        noteShrunk(command, made);
    return made;
}

// Sorts the current command under its outcome for the notice at the end. The resolutions are
// optional: without an asked one, a reduced picture is listed by its command alone.
void ReportEditor::Fill_t::notePicture(PrintDialog::PictureFit fit, double madeDpi, double askedDpi)
{
    if (fit == PrintDialog::PictureWhole)
        return;
    // The map makes the list of an outcome at its first entry, so outcomes that did not occur have
    // no list yet.
    pictures[fit].append(fit == PrintDialog::PictureReduced && askedDpi > 0
                             ? tr("%1 at %2 dpi instead of %3").arg(command).arg(qRound(madeDpi)).arg(qRound(askedDpi))
                             : command);
}

// The static inside the function is made at the first call, so other code can reach the hook
// before any editor exists. All editors share the one hook.
Hook<void(QPrinter*)>& ReportEditor::loadPrinterSettings()
{
    static Hook<void(QPrinter*)> hook;
    return hook;
}

// Called at the end of slot_print, once the user's own page layout is back in the printer, so a
// sheet forced by a template is not what gets stored.
Hook<void(QPrinter*)>& ReportEditor::savePrinterSettings()
{
    static Hook<void(QPrinter*)> hook;
    return hook;
}

// Names as the template box shows them, without prefix and orientation. Each needs its two files
// in defaultFiles, since slot_loadDefault builds the resource name from the name chosen in the
// box.
QStringList ReportEditor::builtInTemplates()
{
    return {QStringLiteral("graph"), QStringLiteral("table"), QStringLiteral("certificate")};
}

// Apart from the templates because these are put back at each start when missing, while the
// templates are copied into a fresh folder only.
QStringList ReportEditor::defaultPictures()
{
    return {QStringLiteral("your logo.png"), QStringLiteral("certificate_background_0.jpg"),
            QStringLiteral("certificate_background_1.jpg")};
}

// Each template comes in both orientations, as templateNames lists a name only when both of its
// files exist.
QStringList ReportEditor::defaultFiles()
{
    return QStringList{
               QStringLiteral("report_graph_portrait.html"),       QStringLiteral("report_graph_landscape.html"),
               QStringLiteral("report_table_portrait.html"),       QStringLiteral("report_table_landscape.html"),
               QStringLiteral("report_certificate_portrait.html"), QStringLiteral("report_certificate_landscape.html")}
    + defaultPictures();
}

// The order matters: the folder is made ready before the template box is filled from it, the box
// is filled before it is bound to the settings, and the editor is loaded last, when both boxes
// have their choice.
ReportEditor::ReportEditor(QWidget* parent)
    : QWidget(parent)
{
    MySettings& settings = MySettings::instance();
    reportDir = settings.settingsDir;
    // A failed cd leaves the directory where it was, at the settings folder, so the mkdir that
    // follows creates the folder in the right place.
    bool folderReady = reportDir.cd(QStringLiteral("report"));
    if (!folderReady) {
        // Creating it is not enough: the folder must also be entered before files are copied by
        // names relative to it.
        folderReady = reportDir.mkdir(QStringLiteral("report")) && reportDir.cd(QStringLiteral("report"));
        if (folderReady) {
            copyDefaultFiles(defaultFiles());
        } else {
            // The program goes on without templates; saving one tells its own failure.
            const QString path = QDir::toNativeSeparators(reportDir.filePath(QStringLiteral("report")));
            qWarning().noquote() << Q_FUNC_INFO << "cannot enter or create" << path;
            showError(tr("The report folder %1 cannot be created. Reports have no templates until it can.").arg(path),
                      this);
            // The directory still points at the settings folder here. Moved on to the missing
            // report folder, it yields an empty template list instead of taking HTML files from
            // among the settings.
            reportDir.setPath(reportDir.filePath(QStringLiteral("report")));
        }
    } else if (reportDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // Made empty at start-up with the other data folders: still a fresh one.
        copyDefaultFiles(defaultFiles());
    }
    // Pictures come back at every start, deleted templates do not.
    if (folderReady)
        copyDefaultFiles(defaultPictures());

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    templateBox = new QComboBox(this);
    // The object name is part of the key under which the choice is stored, so changing it loses
    // the stored choice.
    templateBox->setObjectName(QStringLiteral("comboBox_settings_printTemplate"));
    templateBox->setMinimumContentsLength(12);
    templateBox->addItems(templateNames());
    orientationBox = new QComboBox(this);
    orientationBox->setObjectName(QStringLiteral("comboBox_settings_printOrientation"));
    // The order is relied on elsewhere: index 0 is portrait and index 1 landscape, both for the
    // file name and for the printer's orientation.
    orientationBox->addItems({tr("Portrait"), tr("Landscape")});

    saveButton = new QPushButton(tr("Save"), this);
    // Local, unlike the other buttons, because its state does not change: it stays usable when
    // there is no template, and is then the way to get one.
    auto* addButton = new QPushButton(tr("Add template"), this);
    renameButton = new QPushButton(tr("Rename template"), this);
    deleteButton = new QPushButton(tr("Delete template"), this);
    loadDefaultButton = new QPushButton(tr("Load default"), this);
    insertItemButton = new QPushButton(tr("Insert item"), this);
    previewButton = new QPushButton(tr("Preview"), this);
    row->addWidget(templateBox);
    row->addWidget(orientationBox);
    for (QPushButton* button :
         {saveButton, addButton, renameButton, deleteButton, loadDefaultButton, insertItemButton, previewButton})
        row->addWidget(button);
    row->addStretch();

    editor = new QTextEdit(this);
    // Templates are edited as HTML source, so pasted formatted text must come in as plain
    // characters.
    editor->setAcceptRichText(false);
    layout->addWidget(editor);

    connect(saveButton, &QPushButton::clicked, this, &ReportEditor::slot_save);
    connect(addButton, &QPushButton::clicked, this, &ReportEditor::slot_addNew);
    connect(renameButton, &QPushButton::clicked, this, &ReportEditor::slot_rename);
    connect(deleteButton, &QPushButton::clicked, this, &ReportEditor::slot_delete);
    connect(loadDefaultButton, &QPushButton::clicked, this, &ReportEditor::slot_loadDefault);
    connect(insertItemButton, &QPushButton::clicked, this, &ReportEditor::slot_insertItem);
    connect(previewButton, &QPushButton::clicked, this, &ReportEditor::slot_preview);
    connect(editor, &QTextEdit::textChanged, this, &ReportEditor::onTextChanged);

    settings.bindComboBox(templateBox);
    settings.bindComboBox(orientationBox);
    // After the bindings: a choice refused in onBoxChanged is stored over the refused one.
    connect(templateBox, &QComboBox::currentIndexChanged, this, [this] { onBoxChanged(templateBox, templateIndex); });
    connect(orientationBox, &QComboBox::currentIndexChanged, this,
            [this] { onBoxChanged(orientationBox, orientationIndex); });
    // Called by hand, as choices made before the connections reached no handler. It also gives
    // templateIndex and orientationIndex their first values, which onBoxChanged compares with.
    slot_updateEditorContent();
}

// Defined here, where the report source's full type is known, which the unique_ptr needs in order
// to delete it.
ReportEditor::~ReportEditor() = default;

void ReportEditor::setAnalyzeTab(AnalyzeWidget* tab)
{
    // The assignment destroys the source set earlier. A preview was handed that one as a plain
    // pointer, so the tab must not be changed while a preview is open.
    ownedSource = std::make_unique<AnalyzeReportSource>(tab);
    reportSource = ownedSource.get();
}

// ---- files ----------------------------------------------------------------------

void ReportEditor::copyDefaultFiles(const QStringList& fileNames)
{
    for (const QString& name : fileNames) {
        const QString target = reportDir.filePath(name);
        // What is there stays, so a template or picture the user has changed is not overwritten at
        // the next start.
        if (QFileInfo::exists(target))
            continue;
        // A failure is logged and the other files are still tried; a template left with one file
        // is simply not listed.
        if (!QFile::copy(reportResourceFolder + name, target)) {
            qDebug() << Q_FUNC_INFO << "cannot copy" << name << "to" << target;
            continue;
        }
        // A file copied out of the Qt resources is read-only. Without the owner's write permission
        // its template could not be edited in place by other programs.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

// The one place where a template's name becomes a path: "graph" with landscape set gives
// report_graph_landscape.html in the report folder. currentFileName spells the same pattern, so
// the two must change together.
QString ReportEditor::filePathOf(const QString& name, bool landscape) const
{
    return reportDir.filePath(QStringLiteral("report_") + name
                              + (landscape ? QStringLiteral("_landscape.html") : QStringLiteral("_portrait.html")));
}

QString ReportEditor::portraitFilePath(const QString& name) const
{
    return filePathOf(name, false);
}

QString ReportEditor::landscapeFilePath(const QString& name) const
{
    return filePathOf(name, true);
}

// Without a folder, because the same name is looked up in the report folder and among the
// resources. An empty box still yields a name, so callers that touch a template file check for an
// empty choice first.
QString ReportEditor::currentFileName() const
{
    return QStringLiteral("report_") + templateBox->currentText()
        + (orientationBox->currentIndex() != 0 ? QStringLiteral("_landscape") : QStringLiteral("_portrait"))
        + QStringLiteral(".html");
}

// Goes by the name alone, so a built-in template that was renamed counts as the user's own, and
// one given a built-in name counts as built in.
bool ReportEditor::isBuiltInTemplate() const
{
    return builtInTemplates().contains(templateBox->currentText());
}

// Works from the files on disk rather than from the box, which lets refillTemplateBox bring the
// box back in line after a failed file operation.
QStringList ReportEditor::templateNames() const
{
    QStringList names;
    const QStringList entries = reportDir.entryList({QStringLiteral("*.html")}, QDir::Files);
    // Each entry is a copy, as it is cut down to the template's name in place.
    for (QString entry : entries) {
        entry.remove(QStringLiteral("report_"));
        entry.remove(QStringLiteral("_portrait.html"));
        entry.remove(QStringLiteral("_landscape.html"));
        // Both files of a pair come down to one name: report_graph_portrait.html and
        // report_graph_landscape.html each leave "graph", and the second is passed over.
        if (names.contains(entry))
            continue;
        // Drops half pairs and other HTML files. A notes.html leaves "notes", for which there is
        // no report_notes_portrait.html, so it is not offered as a template.
        if (QFileInfo::exists(portraitFilePath(entry)) && QFileInfo::exists(landscapeFilePath(entry)))
            names.append(entry);
    }
    return names;
}

// Actions are added without a connection, so the owner of the menu handles the choice. An action's
// text is the name that setCurrentTemplate takes.
void ReportEditor::fillTemplateMenu(QMenu* menu) const
{
    for (const QString& name : templateNames())
        menu->addAction(name);
}

// A name the box does not hold leaves the choice as it is. A real change goes through onBoxChanged
// like one made by hand, so unsaved edits bring up the question and the user may refuse it.
void ReportEditor::setCurrentTemplate(const QString& name)
{
    templateBox->setCurrentText(name);
}

QString ReportEditor::currentTemplate() const
{
    return templateBox->currentText();
}

// ---- editing --------------------------------------------------------------------

void ReportEditor::onTextChanged()
{
    // Setting the text from a file fires the same signal as typing. Without this guard each
    // template would count as changed as soon as it was loaded.
    if (loadingEditor)
        return;
    unsavedChanges = true;
    // The fixed amber is for the case that the palette has no valid colour of its own.
    setButtonColor(saveButton, AppColors::amberAccent.isValid() ? AppColors::amberAccent : QColor(255, 191, 0));
}

// True means go on. The flag for unsaved changes is left set, since it is the reload that follows
// which clears it; No is the default button, so a hasty Enter keeps the edits.
bool ReportEditor::confirmDiscard()
{
    if (!unsavedChanges)
        return true;
    return QMessageBox::question(this, tr("Confirm"), tr("Discard unsaved changes?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// Shared by both boxes, with previousIndex bound to the member that remembers the box's last
// accepted choice. With edits in template 0 and template 2 chosen, the answer No puts the box and
// the stored setting back to 0 and leaves the editor alone; Yes loads template 2.
void ReportEditor::onBoxChanged(QComboBox* box, int& previousIndex)
{
    // The question comes last, after the checks that there is an accepted choice to return to:
    // none exists before the first one, and after entries were removed the old index may lie past
    // the end.
    if (box->currentIndex() != previousIndex && previousIndex >= 0 && previousIndex < box->count()
        && !confirmDiscard()) {
        // Without the blocker, going back would enter this handler again with equal indexes, skip
        // the question and reload the file, losing the very edits the user chose to keep.
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(previousIndex);
        // The binding saw the refused choice; the stored one is the kept one.
        MySettings::instance().setValue(MySettings::instance().keyPrefix + box->objectName(), previousIndex);
        return;
    }
    previousIndex = box->currentIndex();
    slot_updateEditorContent();
}

// Replaces the editor's text by the file's without asking, so whoever calls it has settled the
// unsaved edits before. It also brings the buttons and the remembered indexes in line with the
// boxes.
void ReportEditor::slot_updateEditorContent()
{
    // Taken here as well as in onBoxChanged, because refillTemplateBox changes the box with its
    // signals blocked.
    templateIndex = templateBox->currentIndex();
    orientationIndex = orientationBox->currentIndex();
    const bool hasTemplate = !templateBox->currentText().isEmpty();
    editorUnreadable = false;
    if (!hasTemplate) {
        loadingEditor = true;
        editor->clear();
        loadingEditor = false;
        editor->setEnabled(false);
    } else {
        const QString path = reportDir.filePath(currentFileName());
        // The plain-text editor takes any template the report refuses, so that it
        // can be mended; far larger files, and what is not a regular file, it leaves alone.
        const qint64 editorLimit = qint64(16) << 20;
        QByteArray content;
        QString error;
        if (RegularFile::read(path, &content, &error, editorLimit)) {
            loadingEditor = true;
            editor->setPlainText(QString::fromUtf8(content));
            loadingEditor = false;
            editor->setEnabled(true);
        } else {
            qDebug().noquote() << Q_FUNC_INFO << "error opening report file:" << error;
            loadingEditor = true;
            editor->clear();
            loadingEditor = false;
            editor->setEnabled(false);
            // Remembered apart from the disabled editor: slot_save checks it too, because
            // slot_preview calls it without going through the Save button.
            editorUnreadable = true;
        }
    }
    // Only after the text is set, when the editor and the file agree again.
    unsavedChanges = false;
    resetButtonColor(saveButton);
    // Turns Save on or off along with the others; the assignment below then narrows it for a file
    // that could not be read.
    for (QPushButton* button : {saveButton, renameButton, deleteButton, insertItemButton, previewButton})
        button->setEnabled(hasTemplate);
    // What could not be read is never saved over.
    saveButton->setEnabled(hasTemplate && !editorUnreadable);
    // Only the built-in names have a file among the resources to load.
    loadDefaultButton->setEnabled(hasTemplate && isBuiltInTemplate());
}

// Writes whether or not there are changes, as slot_preview calls it each time. After a failure the
// changes still count as unsaved and the button keeps its colour.
void ReportEditor::slot_save()
{
    if (templateBox->currentText().isEmpty() || editorUnreadable)
        return;
    // Written beside and renamed over the template: a kill leaves the old or the new one, never an empty file.
    QSaveFile file(reportDir.filePath(currentFileName()));
    const QByteArray text = editor->toPlainText().toUtf8();
    // The steps depend on each other in this order. If opening or writing fails, commit is not
    // reached, and the QSaveFile then drops its temporary file and leaves the template as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() || !file.commit()) {
        qDebug() << Q_FUNC_INFO << "error opening report file" << file.fileName() << file.errorString();
        showError(tr("error opening report file") + QStringLiteral(" ") + file.fileName(), this);
        return;
    }
    unsavedChanges = false;
    resetButtonColor(saveButton);
}

// Used after a failed copy, rename or removal, when the box may no longer match the files. It
// rebuilds the box from the disk, and the reload at its end replaces the editor's text as well.
void ReportEditor::refillTemplateBox(const QString& current)
{
    {
        // Clearing and filling would each report a change and could raise the question about
        // unsaved edits halfway. With the signals blocked, the setting and the editor have to be
        // updated by hand below.
        const QSignalBlocker blocker(templateBox);
        templateBox->clear();
        templateBox->addItems(templateNames());
        const int index = templateBox->findText(current);
        // Falls back to the first template when the wanted one is gone, and to no choice at all
        // when the list is empty.
        templateBox->setCurrentIndex(index >= 0 ? index : (templateBox->count() > 0 ? 0 : -1));
    }
    MySettings::instance().setValue(MySettings::instance().keyPrefix + templateBox->objectName(),
                                    templateBox->currentIndex());
    slot_updateEditorContent();
}

// Makes a new template by copying both files of the chosen one as they are on disk; edits that are
// not saved do not go into the copy.
void ReportEditor::slot_addNew()
{
    const QString current = templateBox->currentText();
    // With nothing to copy from, the built-in graph template is brought back. A file of the pair
    // that still exists is kept as it is.
    if (current.isEmpty()) {
        copyDefaultFiles({QStringLiteral("report_graph_portrait.html"), QStringLiteral("report_graph_landscape.html")});
        const QSignalBlocker blocker(templateBox);
        templateBox->addItems(templateNames());
        templateBox->setCurrentIndex(0);
        // The box was changed with its signals blocked, so the editor has to be loaded here.
        slot_updateEditorContent();
        return;
    }
    const QString name = makeUniqueName(templateNames(), current);
    // A FIFO in a template's place would never end the copy.
    const bool portraitCopied = RegularFile::isRegular(portraitFilePath(current))
        && RegularFile::isRegular(landscapeFilePath(current))
        && QFile::copy(portraitFilePath(current), portraitFilePath(name));
    // Tried only after the portrait file, so this one flag stands for the whole pair.
    const bool landscapeCopied = portraitCopied && QFile::copy(landscapeFilePath(current), landscapeFilePath(name));
    if (!landscapeCopied) {
        // Removes the half this call made, and only that: when the portrait copy itself failed, a
        // file of that name may belong to something else, as QFile::copy does not replace an
        // existing file.
        if (portraitCopied)
            QFile::remove(portraitFilePath(name));
        showError(tr("Cannot copy the report template to %1").arg(name), this);
        refillTemplateBox(current);
        return;
    }
    // A copy takes over the permissions of its source, so a copy of a read-only template is made
    // writable here.
    for (const QString& path : {portraitFilePath(name), landscapeFilePath(name)})
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    templateBox->addItem(name);
    // Goes through onBoxChanged, which asks about unsaved edits. If the user refuses, the old
    // template stays chosen and the new one is still in the list.
    templateBox->setCurrentIndex(templateBox->count() - 1);
}

// Renames the two files as a pair and then moves the entry to the end of the box.
void ReportEditor::slot_rename()
{
    const QString current = templateBox->currentText();
    if (current.isEmpty())
        return;
    bool ok = false;
    QString name = QInputDialog::getText(this, tr("Enter new name"), tr("New name"), QLineEdit::Normal, current, &ok);
    if (!ok || name.isEmpty() || name == current)
        return;
    QStringList others = templateNames();
    // The template's own name is given up by the rename, so it does not count among those already
    // taken.
    others.removeAll(current);
    name = makeUniqueName(others, sanitizeFileName(name));

    // QFile::rename does not replace an existing file, so another template's file is not
    // overwritten even if one appeared after the names were listed.
    const bool portraitMoved = QFile::rename(portraitFilePath(current), portraitFilePath(name));
    // Tried only when the first half moved, so the flag covers both.
    const bool landscapeMoved = portraitMoved && QFile::rename(landscapeFilePath(current), landscapeFilePath(name));
    if (!landscapeMoved) {
        // Puts the first half back, as a template split over two names would vanish from the list.
        if (portraitMoved)
            QFile::rename(portraitFilePath(name), portraitFilePath(current));
        showError(tr("Cannot rename the report template %1 to %2").arg(current, name), this);
        refillTemplateBox(current);
        return;
    }
    {
        // Removing the chosen entry changes the choice by itself. Unblocked, that would load
        // another template, or ask about unsaved edits, in the middle of the rename.
        const QSignalBlocker blocker(templateBox);
        templateBox->removeItem(templateBox->currentIndex());
        templateBox->addItem(name);
    }
    templateBox->setCurrentIndex(templateBox->count() - 1);
    // With a single template, the added entry takes index 0 by itself while the signals are
    // blocked. The choice above then changes nothing and no handler runs, so the editor is loaded
    // by hand.
    if (templateBox->currentIndex() == templateIndex)
        slot_updateEditorContent();
}

void ReportEditor::slot_delete()
{
    const QString current = templateBox->currentText();
    if (current.isEmpty())
        return;
    // Only the built-in templates ask first; any other is removed at once.
    if (isBuiltInTemplate()
        && QMessageBox::question(this, tr("Confirm"), tr("Are you sure you want to remove built in template?"),
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // Both removals are tried even when the first fails. If one file remains, the refilled box no
    // longer lists the template, as a name needs its pair.
    const bool portraitRemoved = QFile::remove(portraitFilePath(current));
    const bool landscapeRemoved = QFile::remove(landscapeFilePath(current));
    if (!portraitRemoved || !landscapeRemoved) {
        showError(tr("Cannot remove the report template %1").arg(current), this);
        refillTemplateBox(current);
        return;
    }
    unsavedChanges = false; // the edits went with the file
    // After the flag above is cleared, since a change of the choice here runs onBoxChanged, which
    // would otherwise ask about edits to a file that is gone.
    templateBox->removeItem(templateBox->currentIndex());
    // With the last template gone, this clears and disables the editor and the buttons that need a
    // template.
    if (templateBox->count() == 0)
        slot_updateEditorContent();
}

// Brings back the default of the orientation now chosen, not of both, and puts it in the editor
// without touching the file.
void ReportEditor::slot_loadDefault()
{
    const QString resource = reportResourceFolder + currentFileName();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(tr("No default report file available: ") + resource, this);
        return;
    }
    // Not marked as loading, unlike a read of the template, so the default counts as an unsaved
    // change and can still be discarded.
    editor->setPlainText(QString::fromUtf8(file.readAll()));
}

// Asks for the arguments of one command and returns it as text, or an empty string after a cancel.
// The order of the arguments is the one the handlers read: 50 × 50 mm at 120 dpi for print ID 0
// becomes ${main_graph 50,50 120 0}.
QString ReportEditor::askItemText(const QString& item)
{
    // One flag runs through all the questions. It starts false because the items with a file ask
    // for the path first, which sets it.
    bool ok = false;
    // After a cancel the later questions are passed over, so the user is not led through the rest.
    // The 0 returned then goes unused, as each branch looks at the flag before building its text.
    const auto askInt = [this, &ok](const QString& title, const QString& label, int value, int minimum) {
        if (!ok)
            return 0;
        return QInputDialog::getInt(this, title, label, value, minimum, INT_MAX, 1, &ok);
    };
    // Sets the flag whatever it was before, so it has to be the first question of an item.
    const auto askPath = [this, &ok]() {
        const QString path = pathSaver.getOpenFileName(PathSaver::OpenBranding, tr("Image path"));
        ok = !path.isEmpty();
        return path;
    };
    const QString widthTitle = tr("Width"), heightTitle = tr("Height");
    const QString printIdLabel = tr("Print ID (starts from 0).\nCan be checked with right click on widget in ANALYZE.");
    const QString runNumberLabel = tr("Run number in table (starts from 0)");

    if (item == QLatin1String("background_image")) {
        const QString path = askPath();
        const int page = askInt(tr("Page number"), tr("Page number (starts from 0)"), 0, 0);
        // The path stands in quotes because it may hold blanks, which also separate the arguments.
        return ok ? QStringLiteral("${background_image \"%1\" %2}").arg(path).arg(page) : QString();
    }
    if (item == QLatin1String("img")) {
        const QString path = askPath();
        const int width = askInt(widthTitle, widthTitle + QStringLiteral(" [mm]"), 50, 1);
        const int height = askInt(heightTitle, heightTitle + QStringLiteral(" [mm]"), 50, 1);
        return ok ? QStringLiteral("${img \"%1\" %2,%3}").arg(path).arg(width).arg(height) : QString();
    }
    // The items from here on begin with a number, and askInt asks nothing while the flag is false.
    ok = true;
    if (item == QLatin1String("project_picture")) {
        const int run = askInt(tr("Run number"), runNumberLabel, 0, 0);
        const int width = askInt(widthTitle, widthTitle + QStringLiteral(" [mm]"), 50, 1);
        const int height = askInt(heightTitle, heightTitle + QStringLiteral(" [mm]"), 50, 1);
        return ok ? QStringLiteral("${project_picture %1 %2,%3}").arg(run).arg(width).arg(height) : QString();
    }
    if (item == QLatin1String("main_graph") || item == QLatin1String("user_graph")
        || item == QLatin1String("color_map")) {
        const int width = askInt(widthTitle, widthTitle + QStringLiteral(" [mm]"), 50, 1);
        const int height = askInt(heightTitle, heightTitle + QStringLiteral(" [mm]"), 50, 1);
        const int dpi = askInt(tr("DPI"), tr("DPI"), 120, 1);
        const int printId = askInt(tr("Print ID"), printIdLabel, 0, 0);
        return ok ? QStringLiteral("${%1 %2,%3 %4 %5}").arg(item).arg(width).arg(height).arg(dpi).arg(printId)
                  : QString();
    }
    if (item == QLatin1String("main_graph_legend") || item == QLatin1String("user_graph_legend")
        || item == QLatin1String("result_table") || item == QLatin1String("xy_table")
        || item == QLatin1String("result_table_transposed")) {
        const int printId = askInt(tr("Print ID"), printIdLabel, 0, 0);
        return ok ? QStringLiteral("${%1 %2}").arg(item).arg(printId) : QString();
    }
    if (item == QLatin1String("run_info") || item == QLatin1String("project_info")) {
        const bool runField = item == QLatin1String("run_info");
        const int run = askInt(tr("Run number"), runNumberLabel, 0, 0);
        // Checked before the list of keys, because that dialog writes the same flag: a cancel of
        // the run number would be lost if the user then picked a key.
        if (!ok)
            return QString();
        // The keys come from the same catalogue that fieldCommand looks them up in.
        const QStringList keys
            = ReportFieldCatalogue::userFieldKeys(runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable);
        const QString key = runField
            ? QInputDialog::getItem(this, tr("Run property"), tr("Select run property"), keys, 0, false, &ok)
            : QInputDialog::getItem(this, tr("Project property"), tr("Select project property"), keys, 0, false, &ok);
        return ok ? QStringLiteral("${%1 %2 %3}").arg(item).arg(run).arg(key) : QString();
    }
    // What is left takes no arguments: page_break and run_table.
    return QStringLiteral("${") + item + QStringLiteral("}");
}

void ReportEditor::slot_insertItem()
{
    // Each name here has its branch in runCommand, and those that take arguments have one in
    // askItemText too. A name added here alone would be inserted bare and then skipped when
    // printing.
    static const QStringList items = {QStringLiteral("background_image"),  QStringLiteral("img"),
                                      QStringLiteral("main_graph"),        QStringLiteral("user_graph"),
                                      QStringLiteral("main_graph_legend"), QStringLiteral("user_graph_legend"),
                                      QStringLiteral("color_map"),         QStringLiteral("page_break"),
                                      QStringLiteral("run_info"),          QStringLiteral("project_info"),
                                      QStringLiteral("run_table"),         QStringLiteral("result_table"),
                                      QStringLiteral("xy_table"),          QStringLiteral("result_table_transposed"),
                                      QStringLiteral("project_picture")};
    bool ok = false;
    const QString item = QInputDialog::getItem(this, tr("Select item"), tr("Select item"), items, 0, false, &ok);
    if (!ok)
        return;
    const QString text = askItemText(item);
    // Goes in at the cursor, replaces a selection, and counts as an edit.
    if (!text.isEmpty())
        editor->insertPlainText(text);
}

// ---- printing -------------------------------------------------------------------

void ReportEditor::slot_preview()
{
    // Saved first, because the fill reads the template from its file and not from the editor.
    slot_save();
    slot_print();
}

void ReportEditor::slot_print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the hook, so that a stored paper size can take the place of A4.
    printer.setPageSize(QPageSize(QPageSize::A4));
    loadPrinterSettings()(&printer);
    // Set after the hook, so that the box wins over a stored orientation.
    printer.setPageOrientation(orientationBox->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    {
        // The printer is declared outside this block because the dialog works on it by pointer and
        // must be gone first.
        PrintDialog dialog(&printer, this);
        dialog.setReportSource(reportSource);
        // Fires for each paint, not just once per preview. The slot finds its dialog through
        // sender(), so it has to stay connected to the dialog's own signal.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &ReportEditor::slot_fillPrinterDialog);
        // Four fifths of the usable screen: 1920 × 1040 gives a dialog of 1536 × 832.
        if (QScreen* screen = dialog.screen()) {
            const QRect available = screen->availableGeometry();
            dialog.resize(qRound(available.width() * 0.8), qRound(available.height() * 0.8));
        }
        // Modal: the fills run inside this call, while printer and reportSource are still in
        // place.
        dialog.exec();
        // What the user chose stays, not the sheet a template was printed on instead.
        printer.setPageLayout(dialog.requestedPageLayout(printer.pageLayout()));
    }
    // If the user turned the page in the preview, this changes the box and thereby loads the
    // template's other form; edits still unsaved then bring up the question about discarding them.
    orientationBox->setCurrentIndex(printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    savePrinterSettings()(&printer);
}

// Takes a share between 0 and 1. The progress display is optional, so without one the call does
// nothing.
void ReportEditor::setProgress(float value)
{
    if (progress)
        progress->slot_setProgress(value);
}

// A relative name means the report folder, whatever the program's working directory is, so a
// template can name "your logo.png" as copied there.
QString ReportEditor::resolveReportPath(const QString& path) const
{
    return QFileInfo(path).isAbsolute() ? path : reportDir.filePath(path);
}

// The first widget with the print ID wins. A miss is told to the user but does not end the fill:
// callers skip the command and go on. A widget returned also proves that reportSource is set, so
// callers use it then without a check of their own.
QWidget* ReportEditor::findPrintWidget(AbstractReportSource::WidgetClass widgetClass, int printId,
                                       const QString& command)
{
    if (reportSource) {
        const QList<QWidget*> widgets = reportSource->printWidgets(widgetClass);
        for (QWidget* widget : widgets) {
            if (reportSource->printId(widget) == printId)
                return widget;
        }
    }
    showError(tr("Widget not found with requested Print ID: ") + command + QStringLiteral(" ")
                  + QString::number(printId)
                  + tr("\nIf you don't want it, remove it from the report template in SETTINGS / Report editor.")
                  + tr("\nIf you want it, add it to a desktop in ANALYZE tab by right clicking free desktop space.")
                  + tr("\nPrint ID can be changed with right click on the widget in ANALYZE."),
              this);
    return nullptr;
}

// The one way to end a fill early. It leaves the dialog marked as refused and its document empty,
// so the caller must return at once and add nothing more.
void ReportEditor::stopFill(Fill_t& fill, const QString& message)
{
    showError(message, this);
    fill.dialog->setRefused();
    // Nothing of a stopped fill may reach the next one.
    fill.dialog->flushHtml();
    // Only after the flush: in the other order, the HTML still pending would land in the document
    // just emptied.
    fill.dialog->clearDocument();
}

namespace {
// Why the template is refused as the parser builds it, each command standing
// for the markup it adds (a table, a picture), before anything is laid out.
QString builtTemplateRefusal(const QString& text, const QString& sourceName, const QUrl& baseUrl)
{
    // The checks run from the cheap to the costly: the count of frame commands, the style sheets,
    // the measured markup, and last a real parse. Each one keeps a template it refuses from
    // reaching the next.
    qint64 frames = 0;
    const QString html = TemplateCommand::standIn(text, &frames);
    if (frames > TemplateCommand::maxFrameCommands)
        return TemplateCommand::limitRefusal(TemplateCommand::FrameCommandLimit, sourceName);
    // The style sheets it loads are read through the same gate as the pieces'.
    QList<LinkedStyleSheets::Sheet_t> sheets;
    if (QString refused; !LinkedStyleSheets::read(html, baseUrl, &sheets, &refused))
        return LinkedStyleSheets::refusal(refused, sourceName);
    // What the parser's own time grows with, before it parses.
    if (const QString refused = TemplateCommand::markupRefusal(
            TemplateCommand::measure(html, 0, LinkedStyleSheets::texts(sheets)), sourceName);
        !refused.isEmpty())
        return refused;
    // Reads no picture: only what the HTML builds counts here.
    ReportDocument document;
    // Set before reading, so that relative names in the HTML resolve as they will in the real
    // document.
    document.setBaseUrl(baseUrl);
    ReportDocument::readHtml(&document, html, sheets);
    // An empty string means the template is accepted, as with the refusals above.
    return DocumentStructure::refusal(&document, sourceName);
}

// Any other name counts as a main graph, so callers must have checked that it is one of the three
// graph commands.
AbstractReportSource::WidgetClass graphClassOf(const QString& name)
{
    if (name == QLatin1String("user_graph"))
        return AbstractReportSource::UserGraph;
    if (name == QLatin1String("color_map"))
        return AbstractReportSource::ColorMap;
    return AbstractReportSource::MainGraph;
}

// The name goes in twice: position 120 with main_graph and "syntax error" gives "120 main_graph
// syntax error. Usage: ${main_graph width,height dpi printID}".
QString graphUsage(qsizetype position, const QString& name, const char* what)
{
    return QStringLiteral("%1 %2 %3. Usage: ${%2 width,height dpi printID}")
        .arg(position)
        .arg(name, QLatin1String(what));
}
} // namespace

// The first of two walks through the template. It prints nothing and gathers the columns of the
// visible graph axes, because a run table may stand above the graphs it belongs to. False comes
// only after stopFill.
bool ReportEditor::collectAxisColumns(Fill_t& fill)
{
    qsizetype from = 0, opening = 0, closing = 0;
    for (;;) {
        const TemplateCommand::Search found = TemplateCommand::find(fill.text, from, &opening, &closing);
        if (found == TemplateCommand::NoCommand)
            return true;
        if (found == TemplateCommand::Unterminated) {
            stopFill(fill, QString::number(opening) + QStringLiteral(" Error parsing file"));
            return false;
        }
        from = closing + 1;
        // Skips the two characters of "${". In "ab${img x 5,5}" the opening is 2 and the closing
        // 13, so the command's words are the 9 characters from 4 on, and the next search starts at
        // 14.
        const qsizetype position = opening + 2;
        const QStringList words = TemplateCommand::splitWords(fill.text.mid(position, closing - position));
        const QString& name = words.first();
        const bool mainGraph = name == QLatin1String("main_graph");
        // Colour maps are passed over too: only main and user graphs add axis columns.
        if (!mainGraph && name != QLatin1String("user_graph"))
            continue;
        // The same test as in graphCommand, made here first, so a graph without arguments ends the
        // fill before any command has written its part.
        if (words.size() < 2) {
            stopFill(fill, graphUsage(position, name, "syntax error"));
            return false;
        }
        const int printId = TemplateCommand::indexArgument(words, 3, 0);
        QWidget* graph = findPrintWidget(graphClassOf(name), printId, name);
        // A missing widget, or a graph without a plot, adds no column but does not stop the walk.
        if (!graph || !reportSource->hasPlot(graph))
            continue;
        using A = AbstractReportSource;
        // A main graph is asked for its outer axes only, a user graph for all four.
        const QList<A::PlotAxis> axes = mainGraph
            ? QList<A::PlotAxis>{A::LeftOuterAxis, A::RightOuterAxis}
            : QList<A::PlotAxis>{A::LeftOuterAxis, A::LeftInnerAxis, A::RightInnerAxis, A::RightOuterAxis};
        for (A::PlotAxis axis : axes) {
            const int column = A::axisColumn(axis);
            // Several graphs can show the same axis, and the run table is to get each column once.
            if (reportSource->isAxisVisible(graph, axis) && !fill.axisColumns.contains(column))
                fill.axisColumns.append(column);
        }
    }
}

// Reads the words as size, dpi and print ID. Mistakes in the size end the fill, while a missing
// widget or plot leaves a gap and lets the report go on.
bool ReportEditor::graphCommand(Fill_t& fill, qsizetype position, const QStringList& words)
{
    const QString& name = words.first();
    if (words.size() < 2) {
        stopFill(fill, graphUsage(position, name, "syntax error"));
        return false;
    }
    // A graph has no natural proportions to work out a side from, hence the ratio 0. A negative
    // side marks a size that could not be read.
    const QSize size = parseImageSize(words.at(1), 0);
    if (size.width() < 0 || size.height() < 0) {
        stopFill(fill, graphUsage(position, name, "size syntax error"));
        return false;
    }
    int dpi = TemplateCommand::intArgument(words, 2, 96);
    // A zero or negative resolution falls back to the same 96 as a missing one.
    if (dpi < 1)
        dpi = 96;
    const int printId = TemplateCommand::indexArgument(words, 3, 0);
    const AbstractReportSource::WidgetClass widgetClass = graphClassOf(name);
    QWidget* widget = findPrintWidget(widgetClass, printId, name);
    if (!widget)
        return true;
    // A graph without runs attached has no plot yet and gives nothing.
    if (widgetClass != AbstractReportSource::ColorMap && !reportSource->hasPlot(widget))
        return true;
    AbstractReportSource* source = reportSource;
    double madeDpi = 0;
    // The dialog gets a function instead of a finished picture, so the plot is drawn at the size
    // the dialog asks for. The room is measured as it will be behind a <center> tag, and madeDpi
    // brings back the resolution really used.
    const PrintDialog::PictureFit fit = fill.dialog->insertPlot(
        [source, widget](int width, int height, double scale) {
            return source->plotPixmap(widget, width, height, scale);
        },
        fill.fitted(size, QStringLiteral("<center>")), dpi, widget, &madeDpi);
    // The asked resolution is taken with its oversampling, as otherwise it could not be compared
    // with the one made.
    fill.notePicture(fit, madeDpi, dpi * PrintDialog::oversampling(dpi));
    return true;
}

// Treats two kinds of mistake differently: a run that is not there prints as "[]" and the report
// goes on, while a key that does not exist is an error of the template and ends the fill.
bool ReportEditor::fieldCommand(Fill_t& fill, qsizetype position, const QStringList& words)
{
    const QString& name = words.first();
    if (words.size() < 3) {
        stopFill(
            fill,
            QStringLiteral("%1 %2 syntax error. Usage: ${%2 runNumber keyName unitOverride}").arg(position).arg(name));
        return false;
    }
    bool ok = false;
    const int row = words.at(1).toInt(&ok);
    // The row is checked against the number of runs before it is used; a word that is no number, a
    // missing source and a row out of range all end as a null run.
    RunData* run = ok && reportSource && row >= 0 && row < reportSource->runCount() ? reportSource->run(row) : nullptr;
    if (!run) {
        // With two runs loaded, a field for run 2 shows as empty brackets, since rows count from
        // 0. A template made for more runs thus still prints.
        fill.dialog->appendHtml(QStringLiteral("[]"));
        return true;
    }
    const bool runField = name == QLatin1String("run_info");
    const ReportFieldCatalogue::Table table = runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable;
    const QString& key = words.at(2);
    const int id = ReportFieldCatalogue::fieldId(table, key);
    if (id < 0) {
        stopFill(fill, QStringLiteral("%1 %2 key not found %3").arg(position).arg(name, key));
        return false;
    }
    const QVariant value = runField ? run->getRunInfo(RunListFieldId(id)) : run->getProjectInfo(ProjectListFieldId(id));
    // The unit override is optional; value() gives an empty string when the fourth word is
    // missing.
    QString text = FieldValueText::format(value, ReportFieldCatalogue::descriptor(table, id), words.value(3));
    // A run text may hold a megabyte of changing scripts, which takes seconds
    // to shape and print: the fields of a report share as much as a template holds.
    const qsizetype room = std::max<qsizetype>(0, TemplateCommand::maxTemplateBytes - fill.fieldText);
    // The room is shared by all fields in their order: if the earlier ones left 10 characters, a
    // text of 25 is cut to that room, and once nothing is left the later fields have no room at
    // all.
    if (text.size() > room) {
        text = ShowableText::cut(text, room);
        fill.fieldsCut = true;
    }
    // Counts the text as cut and before escaping, so the markup characters it may grow by do not
    // use up the room.
    fill.fieldText += text.size();
    // Names and descriptions come from users and files: never markup.
    fill.dialog->appendHtml(text.toHtmlEscaped());
    return true;
}

// Only missing arguments end the fill here. A background or img file that cannot be read is logged
// and skipped, and a project picture gets the placeholder.
bool ReportEditor::pictureCommand(Fill_t& fill, qsizetype position, const QStringList& words)
{
    const QString& name = words.first();
    if (name == QLatin1String("background_image")) {
        if (words.size() < 2) {
            stopFill(
                fill,
                QStringLiteral("%1 background_image syntax error. Usage: ${background_image path page}").arg(position));
            return false;
        }
        const QString path = resolveReportPath(words.at(1));
        QString error;
        // An empty size stands for a file that is missing or no readable picture.
        if (fill.dialog->pictureFileSize(path, &error).isEmpty()) {
            qDebug().noquote() << Q_FUNC_INFO << "image not found:" << error;
            return true;
        }
        // Without a page number the background goes to page 0, the first. It is not fitted to any
        // room, as it takes no place in the text.
        fill.notePicture(fill.dialog->setBackgroundFile(path, TemplateCommand::indexArgument(words, 2, 0)));
        return true;
    }

    const bool projectPicture = name == QLatin1String("project_picture");
    if (words.size() < 3) {
        stopFill(fill,
                 projectPicture ? QStringLiteral("%1 project_picture syntax error. Usage: ${project_picture "
                                                 "runNumber width,height}")
                                      .arg(position)
                                : QStringLiteral("%1 img syntax error. Usage: ${img path width,height}").arg(position));
        return false;
    }
    // The header first: the picture is decoded at the size it is printed at, or not at all.
    QString path;
    QSize natural;
    if (projectPicture) {
        bool ok = false;
        const int row = words.at(1).toInt(&ok);
        RunData* run
            = ok && reportSource && row >= 0 && row < reportSource->runCount() ? reportSource->run(row) : nullptr;
        if (run) {
            const int projectId = run->getProjectInfo(ProjectField_id).toInt();
            // The picture is named after the project and not the run: project 7 has 7.jpg in the
            // media folder, whichever of its runs is asked for.
            path = MySettings::instance().mediaDir.filePath(QStringLiteral("%1.jpg").arg(projectId));
            if (QFileInfo::exists(path))
                natural = fill.dialog->pictureFileSize(path);
        }
        // Catches each way to fail at once: no such run, no file, or a file that is no picture.
        // The report then shows the placeholder where img would leave nothing.
        if (natural.isEmpty()) {
            path = noImageResource;
            natural = fill.dialog->pictureFileSize(path);
        }
    } else {
        path = resolveReportPath(words.at(1));
        QString error;
        natural = fill.dialog->pictureFileSize(path, &error);
        if (natural.isEmpty()) {
            qDebug().noquote() << Q_FUNC_INFO << "image not found:" << error;
            return true;
        }
    }
    // Height per width, for working out a side: a picture of 400 × 300 gives 0.75. A width of 0
    // gives 0 instead of a division by zero.
    const float ratio = natural.width() > 0 ? float(natural.height()) / float(natural.width()) : 0.0f;
    const QSize size = parseImageSize(words.at(2), ratio);
    if (size.width() < 0 || size.height() < 0)
        showError((projectPicture ? QStringLiteral("invalid image size ") : QStringLiteral("invalid image size"))
                      + words.at(2),
                  this);
    // 300 is the resolution asked for. No resolution comes back here, so a reduced picture is
    // named in the notice by its command alone.
    fill.notePicture(fill.dialog->insertImageFile(path, fill.fitted(size), 300));
    return true;
}

// The way into the document for every table a command makes. The cost is added up and checked
// before the HTML is handed on, so a report over the limit is stopped before that table is built.
bool ReportEditor::appendTable(Fill_t& fill, const QString& html, const QString& rowsKeptWhole)
{
    // The running total starts with the template's own tables. The depth of the tables still open
    // at this point counts as well, since a command may stand inside a cell.
    fill.tableCellCost += TemplateCommand::tableCellCost(html, fill.dialog->pendingTableDepth());
    if (fill.tableCellCost > TemplateCommand::maxTableCells) {
        const QString refused = TemplateCommand::limitRefusal(TemplateCommand::TableCellLimit, fill.source);
        qDebug().noquote() << Q_FUNC_INFO << refused;
        stopFill(fill, refused);
        return false;
    }
    // A name given here asks for rows that are not split over pages, and it is how a message can
    // refer to the table. Only the run table passes one.
    if (rowsKeptWhole.isEmpty())
        fill.dialog->appendHtml(html);
    else
        fill.dialog->appendRowsKeptWhole(html, rowsKeptWhole);
    return true;
}

// Describes the place the next table will get. It depends on the HTML pending at this moment, so
// it must be called after the text before the command was appended and before the table is.
RunTableFrame_t ReportEditor::placeFrame(const Fill_t& fill, bool widest)
{
    // The place it goes to, on the page it is printed on.
    RunTableFrame_t frame;
    // One call gives both measures: the width is returned and the height is written into the
    // frame.
    frame.width = fill.dialog->pendingParagraphWidth(fill.printer, &frame.height, widest);
    frame.device = fill.printer;
    // The font of the document that will hold the table, so that widths are measured as they will
    // be laid out.
    frame.font = fill.dialog->document()->defaultFont();
    return frame;
}

// Sends a command to its handler by its first word. True means go on, which includes commands that
// gave nothing; false means stopFill has run and the fill is over.
bool ReportEditor::runCommand(Fill_t& fill, qsizetype position, const QStringList& words)
{
    const QString& name = words.first();
    if (name == QLatin1String("main_graph") || name == QLatin1String("user_graph")
        || name == QLatin1String("color_map"))
        return graphCommand(fill, position, words);
    if (name == QLatin1String("run_info") || name == QLatin1String("project_info"))
        return fieldCommand(fill, position, words);
    if (name == QLatin1String("img") || name == QLatin1String("project_picture")
        || name == QLatin1String("background_image"))
        return pictureCommand(fill, position, words);
    if (name == QLatin1String("page_break")) {
        fill.dialog->insertPageBreak();
        return true;
    }
    if (name == QLatin1String("run_table")) {
        // Without a source there are no runs to list, so the command gives nothing and no message.
        if (!reportSource)
            return true;
        bool fits = true;
        QStringList leftOut;
        const QString html
            = reportSource->runTableHtml(fill.orientation, fill.axisColumns, placeFrame(fill, true), &fits, &leftOut);
        // The position tells several run tables of one template apart. The same text names the
        // table in the notices and in the request to keep its rows whole.
        const QString table = tr("the run table at position %1 of the template").arg(position);
        if (!fits)
            fill.runTablesTooLarge.append(table);
        if (!leftOut.isEmpty())
            fill.runTableCuts.append(tr("Printed without the columns %1, as no more fits its place: %2.")
                                         .arg(leftOut.join(QStringLiteral(", ")), table));
        return appendTable(fill, html, table);
    }
    // From here on the second word is the print ID, with 0 when it is missing.
    const int printId = TemplateCommand::indexArgument(words, 1, 0);
    if (name == QLatin1String("main_graph_legend") || name == QLatin1String("user_graph_legend")) {
        const bool mainGraph = name == QLatin1String("main_graph_legend");
        if (QWidget* graph = findPrintWidget(
                mainGraph ? AbstractReportSource::MainGraph : AbstractReportSource::UserGraph, printId, name))
            return appendTable(fill, reportSource->legendHtml(graph, fill.orientation));
        return true;
    }
    if (name == QLatin1String("result_table")) {
        QList<int> headerCounts;
        if (words.size() > 2) {
            // "2,3" gives the list 2 and 3, and a part that is no number counts as 0. Without the
            // word the list is a single 0, so it is not empty.
            for (const QString& part : words.at(2).split(QLatin1Char(',')))
                headerCounts.append(part.toInt());
        } else {
            headerCounts.append(0);
        }
        // Each bound stands by itself: "2-5" gives 2 to 5, "3-" gives 3 to the end, "-4" gives 1
        // to 4. Without the word, or without exactly one dash, the whole range is taken.
        int first = 1, last = INT_MAX;
        const QStringList range = words.value(3).split(QLatin1Char('-'));
        if (range.size() == 2) {
            bool ok = false;
            const int from = range.at(0).toInt(&ok);
            if (ok)
                first = from;
            const int to = range.at(1).toInt(&ok);
            if (ok)
                last = to;
        }
        if (QWidget* table = findPrintWidget(AbstractReportSource::ResultTable, printId, name)) {
            bool fits = true;
            const QString html
                = reportSource->resultTableHtml(table, headerCounts, first, last, placeFrame(fill), &fits);
            // The same table may be printed several times; the notice names its print ID once.
            if (!fits && !fill.wideResultTables.contains(printId))
                fill.wideResultTables.append(printId);
            return appendTable(fill, html);
        }
        return true;
    }
    if (name == QLatin1String("result_table_transposed")) {
        if (QWidget* table = findPrintWidget(AbstractReportSource::ResultTable, printId, name))
            return appendTable(fill, reportSource->resultTableTransposedHtml(table));
        return true;
    }
    if (name == QLatin1String("xy_table")) {
        if (QWidget* table = findPrintWidget(AbstractReportSource::XYTable, printId, name))
            return appendTable(fill, reportSource->xyTableHtml(table));
        return true;
    }
    // A misspelt command leaves a gap in the report and a line in the log, but does not stop the
    // fill.
    qDebug() << Q_FUNC_INFO << "Unknown command" << words;
    return true;
}

// Builds and prints the whole report anew for each paint. The order is fixed: choose the template
// and its page, check the template, expand the commands, flush, check what was built, break long
// words, count the pages, gather the notice, print. Each step relies on those before it, and any
// refusal leaves through stopFill.
void ReportEditor::slot_fillPrinterDialog(QPrinter* printer)
{
    Fill_t fill;
    // Null when the slot was called directly or by another sender, which the check below turns
    // away.
    fill.dialog = qobject_cast<PrintDialog*>(sender());
    fill.printer = printer;
    if (!fill.dialog || !printer) {
        qDebug() << Q_FUNC_INFO << "not called by a report preview";
        return;
    }
    // The file of the orientation the user asked for, even when the last paint
    // printed another.
    const QPageLayout requested = fill.dialog->requestedPageLayout(printer->pageLayout());
    fill.orientation = requested.orientation();
    // The dialog lives through many paints, so what the last one built and noted has to go first.
    fill.dialog->clearDocument();
    fill.dialog->setNotice(QString());
    // Pictures named in plain HTML tags resolve against the report folder, as in the commands.
    fill.dialog->document()->setBaseUrl(QUrl::fromLocalFile(reportDir.absolutePath() + QLatin1Char('/')));

    const QString name = templateBox->currentText();
    QString path = filePathOf(name, fill.orientation == QPageLayout::Landscape);
    QString source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QString refused;
    if (!readTemplate(path, &fill.text, &refused)) {
        stopFill(fill, refused);
        return;
    }
    QStringList setUpNotices;
    // A template with nothing to print in this orientation prints its other one.
    if (!TemplatePageSetUp::hasContent(fill.text)) {
        // True when the other form is the landscape one, that is, when portrait was asked for.
        const bool landscape = fill.orientation != QPageLayout::Landscape;
        const QString other = filePathOf(name, landscape);
        QString otherText, ignored;
        // The other form is used only if it can be read and has content. Otherwise the empty form
        // is printed as it is, and the reason for refusing the other goes unmentioned.
        if (readTemplate(other, &otherText, &ignored) && TemplatePageSetUp::hasContent(otherText)) {
            fill.text = otherText;
            path = other;
            source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
            // Must follow the text, as the page layout and the HTML of the tables are made for
            // this orientation.
            fill.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
            setUpNotices.append(tr("The template %1 has no %2 form; it is printed in %3.")
                                    .arg(name, TemplatePageSetUp::orientationName(requested.orientation()),
                                         TemplatePageSetUp::orientationName(fill.orientation)));
        }
    }
    // A template made for one sheet is printed on it.
    QPageLayout turned = requested;
    // The user's sheet turned to the form in use. The layout asked for stays untouched, for the
    // messages and for giving it back after the preview.
    turned.setOrientation(fill.orientation);
    const TemplatePageSetUp made(fill.text, fill.orientation);
    const QPageLayout printed = made.appliedTo(turned);
    // Compared with what the user asked for and not with the turned sheet, so the message tells of
    // any difference from the user's own set-up.
    if (made.isDeclared() && !made.matches(requested))
        setUpNotices.append(tr("The template %1 is made for %2; it is printed that way, not on %3 as set up.")
                                .arg(name, made.describe(), TemplatePageSetUp::describe(requested)));
    // Also back to the one asked for when an earlier paint printed on another.
    if (!printer->pageLayout().isEquivalentTo(printed))
        printer->setPageLayout(printed);
    // The dialog keeps both layouts, so that requestedPageLayout still gives the user's own at the
    // next paint and after the dialog closes. The printed one is read back from the printer, which
    // may have adjusted it.
    fill.dialog->setPrintedPageLayout(requested, printer->pageLayout());
    fill.setUpNotice = setUpNotices.join(QLatin1Char(' '));
    if (const QString built = builtTemplateRefusal(fill.text, source, fill.dialog->document()->baseUrl());
        !built.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << built;
        stopFill(fill, built);
        return;
    }
    fill.source = source;
    // The starting sum, to which appendTable adds each command's tables.
    fill.tableCellCost = TemplateCommand::tableCellCost(fill.text);
    // Told once the document is built, with what the parser read beyond a page.
    QStringList clamped = TemplateCommand::clampLengths(fill.text);

    if (!fill.text.isEmpty()) {
        if (!collectAxisColumns(fill))
            return;
        // Above zero inside this branch, so the progress can be divided by it.
        const qsizetype length = fill.text.size();
        qsizetype position = 0;
        // Copies the text between the commands and runs each command in its place. For
        // "<p>${page_break}</p>" it appends "<p>", runs the command found at 3 to 15, goes on at
        // 16 and, finding no more, appends "</p>".
        for (;;) {
            setProgress(float(position) / float(length));
            qsizetype opening = 0, closing = 0;
            const TemplateCommand::Search found = TemplateCommand::find(fill.text, position, &opening, &closing);
            if (found == TemplateCommand::NoCommand) {
                fill.dialog->appendHtml(fill.text.mid(position));
                break;
            }
            // Has to go in before the command runs, since the room for its picture or table is
            // measured from what stands before it.
            fill.dialog->appendHtml(fill.text.mid(position, opening - position));
            if (found == TemplateCommand::Unterminated) {
                stopFill(fill, QString::number(opening) + QStringLiteral(" Error parsing file"));
                return;
            }
            const qsizetype start = opening + 2;
            // The whole command with its braces, as the notices quote it. Set before the call,
            // because the handlers note their pictures under it.
            fill.command = fill.text.mid(opening, closing - opening + 1);
            if (!runCommand(fill, start, TemplateCommand::splitWords(fill.text.mid(start, closing - start))))
                return;
            position = closing + 1;
        }
    }
    // The last piece of HTML may still be pending, and the checks below need the complete
    // document.
    fill.dialog->flushHtml();
    // What the commands added (a table of a widget may hold tables of its own)
    // is checked once built, before the print lays it out.
    if (const QString refused = DocumentStructure::refusal(fill.dialog->builtCounts(), source); !refused.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << refused;
        stopFill(fill, refused);
        return;
    }
    // The clamp above sees what the file spells; the document's bound (each
    // piece before it was laid out) what the parser read.
    for (const QString& change : fill.dialog->clampedLengths())
        if (!clamped.contains(change))
            clamped.append(change);
    QStringList notices;
    if (!clamped.isEmpty())
        notices.append(TemplateCommand::clampNotice(clamped, source));
    // Changes the document, so it must come before the pages are counted: the breaks alter the
    // layout.
    if (const int longest = LongWords::breakUp(fill.dialog->document()); longest > 0)
        notices.append(tr("The report of the template %1 holds a word of %2 characters, longer than any line; the "
                          "preview breaks such words every %3 characters (the template itself is unchanged).")
                           .arg(source)
                           .arg(longest)
                           .arg(LongWords::maxLength));
    if (fill.fieldsCut)
        notices.append(tr("The run and project fields of the report of the template %1 hold more than %2 characters "
                          "together; the preview cuts them there.")
                           .arg(source)
                           .arg(TemplateCommand::maxTemplateBytes));
    // Beyond what the layout can place, the print would have no pages at all
    // (laid out once the document is complete: the print takes that layout).
    if (fill.dialog->pageCount(printer) < 0) {
        const QString refused = tr("The report of the template %1 takes more than %2 pages on %3, more than a report "
                                   "can print.")
                                    .arg(source)
                                    .arg(PrintDialog::maxPages(printer))
                                    .arg(TemplatePageSetUp::describe(printer->pageLayout()));
        qDebug().noquote() << Q_FUNC_INFO << refused;
        stopFill(fill, refused);
        return;
    }
    // Once per report: the print, after its preview, says it again no more.
    if (const QString told = notices.join(QStringLiteral("\n\n")); !told.isEmpty() && fill.dialog->firstToTell(told))
        showInfo(told, this);
    setProgress(1);
    // May be empty, like other entries; the empty ones are taken out before joining.
    QStringList said{fill.setUpNotice};
    if (!fill.runTablesTooLarge.isEmpty())
        said.append(tr("The run table does not fit its place in the report even in its smallest type (%1). Hide the "
                       "columns you do not need (right-click a column header of the loaded-runs table in ANALYZE and "
                       "choose \"Hide in report run table\"), or show fewer runs.")
                        .arg(fill.runTablesTooLarge.join(QStringLiteral("; "))));
    said.append(fill.runTableCuts);
    if (const QStringList split = fill.dialog->rowsSplit(); !split.isEmpty())
        said.append(
            tr("Split over pages, as no page holds these rows whole: %1.").arg(split.join(QStringLiteral("; "))));
    for (int id : std::as_const(fill.wideResultTables))
        said.append(tr("The result table with print id %1 is wider than its place in the report even with one run "
                       "in each table: choose fewer channels for it (right-click the result table in ANALYZE and "
                       "choose \"Remove channel\").")
                        .arg(id));
    // Needs the finished layout, as only then is it known which columns pass the margin.
    for (const PrintDialog::WideTable_t& table : fill.dialog->tablesPastMargin(printer))
        said.append(tr("A table of the template %1 (%2 columns, its first cell \"%3\") does not fit between the "
                       "margins of %4 even with its columns at their narrowest: from its column %5 on, what stands "
                       "past the right margin is cut. Give it fewer columns or less text in a row.")
                        .arg(fill.source, QString::number(table.columns), table.firstCell,
                             TemplatePageSetUp::describe(printer->pageLayout()), QString::number(table.firstCut)));
    // The shift divides by 1048576, so a budget of 64 times that is shown as 64 million.
    const QString budget
        = tr("the pictures of a report share %1 million pixels").arg(PrintDialog::picturePixelBudget >> 20);
    const QString separator = QStringLiteral(", ");
    // And the pictures the HTML itself shows.
    for (const PrintDialog::PictureFit fit : {PrintDialog::PictureReduced, PrintDialog::PictureLeftOut,
                                              PrintDialog::PictureFailed, PrintDialog::PictureTooLarge})
        fill.pictures[fit].append(fill.dialog->takenInPictures(fit));
    // A picture put in many times is one picture: named once.
    for (QStringList& named : fill.pictures)
        named.removeDuplicates();
    // value() gives an empty list for an outcome that did not occur, so no sentence is added for
    // it.
    if (const QStringList reduced = fill.pictures.value(PrintDialog::PictureReduced); !reduced.isEmpty())
        said.append(tr("Printed with fewer pixels than asked, as %1: %2.").arg(budget, reduced.join(separator)));
    if (const QStringList left = fill.pictures.value(PrintDialog::PictureLeftOut); !left.isEmpty())
        said.append(tr("Left out, as %1 and those before took them: %2.").arg(budget, left.join(separator)));
    if (const QStringList alone = fill.pictures.value(PrintDialog::PictureTooLarge); !alone.isEmpty())
        said.append(tr("Left out, as each alone takes more than the %1 million pixels the pictures of a report share, "
                       "even at %2 dpi, or its file more than a report may decode: %3.")
                        .arg(PrintDialog::picturePixelBudget >> 20)
                        .arg(PrintDialog::leastPictureDpi)
                        .arg(alone.join(separator)));
    if (const QStringList failed = fill.pictures.value(PrintDialog::PictureFailed); !failed.isEmpty())
        said.append(tr("Left out, as their pictures could not be made: %1.").arg(failed.join(separator)));
    // And the pictures of the HTML's own tags.
    for (const PrintDialog::FittedTag_t& tag : fill.dialog->shrunkTags())
        fill.noteShrunk(tag.tag, tag.millimetres);
    // A command put in many times at one size is one picture: named once.
    fill.shrunk.removeDuplicates();
    if (!fill.shrunk.isEmpty())
        said.append(tr("Printed at less than half the size asked, as no more fits its place on the page: %1.")
                        .arg(fill.shrunk.join(separator)));
    for (const PrintDialog::HiddenText_t& hidden : fill.dialog->hiddenTexts()) {
        QString text = hidden.text;
        const QString quoted = truncateWithEllipsis(text, 40);
        // Where the template has it, when it has it as written.
        QString where;
        if (const qsizetype at = fill.text.indexOf(hidden.opening); !hidden.opening.isEmpty() && at >= 0)
            where = tr(" on line %1 of the template").arg(QStringView(fill.text).left(at).count(QLatin1Char('\n')) + 1);
        // Text inside a hiding element is described by that element alone; the other three kinds
        // also give the template's line when it was found.
        switch (hidden.kind) {
        case MarkupNesting::Lost_t::InHidingElement:
            said.append(tr("Not printed, as it stands inside <%1>, which prints nothing (close the <%1> before it): "
                           "\"%2\".")
                            .arg(hidden.element, quoted));
            break;
        case MarkupNesting::Lost_t::OutsideCells:
            said.append(tr("Not printed, as it stands in a <%1> before its cells (put it in a cell, or before the "
                           "table)%2: \"%3\".")
                            .arg(hidden.element, where, quoted));
            break;
        case MarkupNesting::Lost_t::UnclosedComment:
            said.append(tr("Not printed: a comment opened%1 is never closed (\"-->\"), so it hides all that follows "
                           "it: \"%2\".")
                            .arg(where, quoted));
            break;
        case MarkupNesting::Lost_t::UnclosedQuote:
            said.append(tr("Not printed: a quote opened in <%1>%2 is never closed, so all that follows it is read as "
                           "that value: \"%3\".")
                            .arg(hidden.element, where, quoted));
            break;
        }
    }
    // Without this, the empty entries would show as blank lines in the notice.
    said.removeAll(QString());
    fill.dialog->setNotice(said.join(QLatin1Char('\n')));
    // Comes last, when the notice is in place and the document has passed every check above.
    fill.dialog->printDocument(printer);
}
