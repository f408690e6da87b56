#pragma once
// Remembered folders of the file dialogs. Every file dialog names a purpose; the
// purpose decides the start folder (the last folder chosen for it, kept in the
// settings under "path/" + the purpose's name, or its default folder below the
// home directory before first use) and the name filter. Also prints widgets (to
// a printer or a PDF in the remembered PDF folder) and saves widget pictures.

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QPrintDialog;
class QWidget;

class PathSaver
{
    Q_DECLARE_TR_FUNCTIONS(PathSaver)

public:
    // The purpose numbers are stored nowhere but fixed; callers use these names.
    enum Purpose {
        OpenRun = 0,
        OpenMidi = 1,
        OpenXml = 2,
        OpenCanx = 3,
        OpenDbc = 4,
        OpenTrace = 5,
        OpenBin = 6,
        OpenBranding = 7,
        OpenImage = 8,
        OpenDriveCycle = 9,
        OpenPointVectorCsv = 10,
        OpenVectorCsv = 11,
        SaveCsv = 12,
        SaveImage = 13,
        SaveVideoFrame = 14,
        SaveAudio = 15,
        SavePdf = 16,
        SaveXml = 17,
        SaveBin = 18,
        SavePointVectorCsv = 19,
        SaveTxt = 20,
        SaveDbc = 21,
    };

    struct Purpose_t
    {
        QString name;
        // Relative to the home directory; made absolute when asked, so the
        // object can be built before anything has settled on a home.
        QString relativeFolder;
    };

    PathSaver();

    void addPurpose(int purpose, const QString& name, const QString& relativeFolder);

    QString name(int purpose) const;
    QString defaultFolder(int purpose) const;
    // Translated label and pattern, e.g. "CSV Files (*.csv)".
    QString nameFilter(int purpose) const;
    QString folder(int purpose) const;
    // The folder a save proposal starts in, and it exists: the remembered one
    // while it exists, else the default one (made when it lies in the data
    // folder), else the home folder.
    QString saveFolder(int purpose) const;
    // Remembers the folder that contains filePath.
    void setFolder(int purpose, const QString& filePath);

    // Empty when cancelled.
    QString getSaveFileName(int purpose, const QString& caption, const QString& defaultName);
    QString getOpenFileName(int purpose, const QString& caption);
    QStringList getOpenFileNames(int purpose, const QString& caption);

    // The name below the folder that a save dialog proposes for defaultName:
    // cleaned, with the base before the first dot and the suffix after the last
    // one, numbered when the folder already holds that file.
    static QString proposedFileName(const QString& dir, const QString& defaultName);

    static void printWidget(QWidget* widget, QString name);
    static void saveWidgetImage(QWidget* widget, QString name);

    // What runs a prepared dialog modally and returns its QDialog::DialogCode.
    // The defaults call exec(); tests put in their own to inspect the dialog and
    // answer it. An empty function restores the default. GUI thread only.
    using FileDialogRunner = std::function<int(QFileDialog& dialog)>;
    static FileDialogRunner setFileDialogRunner(FileDialogRunner runner);
    using PrintDialogRunner = std::function<int(QPrintDialog& dialog)>;
    static PrintDialogRunner setPrintDialogRunner(PrintDialogRunner runner);

private:
    const Purpose_t& purposeRecord(int purpose) const;
    QStringList runDialog(int purpose, const QString& caption, const QString& start, int fileMode, bool save);

    QMap<int, Purpose_t> purposes;
};

// The one instance (created by AppModule::createObjects).
extern PathSaver& pathSaver;
