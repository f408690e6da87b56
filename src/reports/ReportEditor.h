#pragma once
// The "Report editor" page of the SETTINGS tab and the report engine. The page
// keeps the report templates (pairs of portrait and landscape HTML files in the
// report folder), edits them as plain text, and starts every print: slot_print
// opens the preview with slot_fillPrinterDialog connected to its paint request,
// which rebuilds the whole report from the current template each time.

#include "lib/Hook.h"
#include "reports/AbstractReportSource.h"

#include <QDir>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class AnalyzeWidget;
class PrintDialog;
class ProgressWidget;
class QComboBox;
class QMenu;
class QPrinter;
class QPushButton;
class QTextEdit;

class ReportEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ReportEditor(QWidget* parent = nullptr);
    ~ReportEditor() override;

    // Printer set-up from the stored printer settings, and storing them again.
    // Without an installed function the printer keeps Qt's defaults on A4.
    static Hook<void(QPrinter* printer)>& loadPrinterSettings();
    static Hook<void(QPrinter* printer)>& savePrinterSettings();

    // The ANALYZE tab's runs and widgets; not owned, may be null.
    void setReportSource(AbstractReportSource* source) { reportSource = source; }
    // Reads the runs and widgets of this ANALYZE tab from now on.
    void setAnalyzeTab(AnalyzeWidget* tab);
    AbstractReportSource* source() const { return reportSource; }
    void setProgressWidget(ProgressWidget* widget) { progress = widget; }

    QStringList templateNames() const;
    void fillTemplateMenu(QMenu* menu) const;
    // Makes the name the template box's current item (the stored choice).
    void setCurrentTemplate(const QString& name);
    QString currentTemplate() const;
    const QDir& reportFolder() const { return reportDir; }

    void copyDefaultFiles(const QStringList& fileNames);
    QString portraitFilePath(const QString& name) const;
    QString landscapeFilePath(const QString& name) const;
    QString currentFileName() const;
    bool isBuiltInTemplate() const;
    bool hasUnsavedChanges() const { return unsavedChanges; }

    // The analysis widget of that class and print id; tells the user and gives
    // null when there is none. `command` only names it in the message.
    QWidget* findPrintWidget(AbstractReportSource::WidgetClass widgetClass, int printId, const QString& command);

    static QStringList builtInTemplates();
    static QStringList defaultFiles();
    static QStringList defaultPictures();

public slots:
    void slot_updateEditorContent();
    void slot_save();
    void slot_addNew();
    void slot_rename();
    void slot_delete();
    void slot_loadDefault();
    void slot_insertItem();
    void slot_preview();
    void slot_fillPrinterDialog(QPrinter* printer);
    void slot_print();

private:
    struct Fill_t;
    bool collectAxisColumns(Fill_t& fill);
    bool runCommand(Fill_t& fill, qsizetype position, const QStringList& words);
    // Where a table the command inserts now is laid out; `widest`: all the
    // width the tables around it can give it (PrintDialog::pendingParagraphWidth).
    static RunTableFrame_t placeFrame(const Fill_t& fill, bool widest = false);
    // Appends a table a command wrote; false, with the fill stopped, when its
    // cells take the report's tables beyond their limit.
    // `rowsKeptWhole` names a table whose rows stay whole on a page (PrintDialog::appendRowsKeptWhole).
    bool appendTable(Fill_t& fill, const QString& html, const QString& rowsKeptWhole = QString());
    bool graphCommand(Fill_t& fill, qsizetype position, const QStringList& words);
    bool fieldCommand(Fill_t& fill, qsizetype position, const QStringList& words);
    bool pictureCommand(Fill_t& fill, qsizetype position, const QStringList& words);
    void stopFill(Fill_t& fill, const QString& message);
    void setProgress(float value);
    QString resolveReportPath(const QString& path) const;
    QString filePathOf(const QString& name, bool landscape) const;
    // The insertion text for one item of the insert menu; empty when cancelled.
    QString askItemText(const QString& item);
    void onTextChanged();
    void refillTemplateBox(const QString& current);
    // When Save is highlighted: whether the user lets the edits go.
    bool confirmDiscard();
    void onBoxChanged(QComboBox* box, int& previousIndex);

    QComboBox* orientationBox = nullptr;
    QTextEdit* editor = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* renameButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* loadDefaultButton = nullptr;
    QPushButton* insertItemButton = nullptr;
    QPushButton* previewButton = nullptr;
    QComboBox* templateBox = nullptr;
    QDir reportDir;

    AbstractReportSource* reportSource = nullptr;
    std::unique_ptr<AbstractReportSource> ownedSource;
    ProgressWidget* progress = nullptr;
    bool unsavedChanges = false;
    bool loadingEditor = false;
    // The template file could not be read into the editor (no regular file, far too large).
    bool editorUnreadable = false;
    int templateIndex = -1;
    int orientationIndex = -1;
};
