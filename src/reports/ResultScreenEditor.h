#pragma once
// The "Result screen" page: keeps the HTML template of the after-run result
// screen in the data folder, edits it as plain text and shows the expanded page
// in a kiosk browser for the display time. The template knows two commands,
// ${run_info key [unit]} and ${project_info key [unit]}, filled from the run
// loaded last for analysis.

#include "reports/AbstractReportSource.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QIODevice;
class QProcess;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimer;

class ResultScreenEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ResultScreenEditor(QWidget* parent = nullptr);
    ~ResultScreenEditor() override;

    // The ANALYZE tab's loaded runs; not owned, may be null (no run then).
    void setReportSource(AbstractReportSource* source) { reportSource = source; }

    // Writes the expansion of the editor's text to `device`. False when an error
    // box ended it early (what was written stays).
    bool expandTemplate(QIODevice* device);
    // Writes the expanded page and shows it in the kiosk browser; returns at once,
    // the browser is ended after the display time.
    void showResultScreen();
    // The main window's entry point after a run was loaded: shows when enabled.
    void showAfterRunResultScreen();

    QString templateFilePath() const;
    QString pageFilePath() const;
    bool hasUnsavedChanges() const { return unsavedChanges; }
    // Whether the browser this page started still runs.
    bool isShowing() const;

    static QString defaultTemplateResource() { return QStringLiteral(":/resources/resultScreen.html"); }
    static QString browserSettingKey() { return QStringLiteral("ResultScreen/browser"); }

public slots:
    void slot_updateEditorContent();
    void slot_save();
    void slot_loadDefault();
    void slot_insertItem();
    void slot_preview();

private:
    void onTextChanged();
    // Ends the browser this page started: terminate, kill after a grace time.
    void endBrowser();

    QTextEdit* editor = nullptr;
    QCheckBox* enableBox = nullptr;
    QSpinBox* durationBox = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* loadDefaultButton = nullptr;
    QPushButton* insertItemButton = nullptr;
    QPushButton* previewButton = nullptr;
    QTimer* displayTimer = nullptr;
    QPointer<QProcess> browser;

    AbstractReportSource* reportSource = nullptr;
    bool unsavedChanges = false;
    bool loadingEditor = false;
};
