/*
 * Supplies the file dialogs with start folders and name filters per purpose and remembers the
 * folder last used for each. The constructor fills a table from purpose to settings name and
 * default folder, on which the folder methods rely. Open and save requests meet in runDialog(),
 * which stores the new folder only after the dialog was accepted. Printing and image saving use
 * the same memory through the shared pathSaver object. Both dialog kinds can be diverted to a
 * replaceable runner function.
 */
#include "app/paths/PathSaver.h"

#include "app/MySettings.h"
#include "lib/Tools.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace {

// A static inside a function is created on first use, so the runner exists even if it is needed
// during the start-up of other global objects. It starts empty, which means the real dialog is
// executed.
PathSaver::FileDialogRunner& fileDialogRunner()
{
    static PathSaver::FileDialogRunner runner;
    return runner;
}

PathSaver::PrintDialogRunner& printDialogRunner()
{
    static PathSaver::PrintDialogRunner runner;
    return runner;
}

// Gives keys such as "path/openRun". The purpose's name is part of the stored key, so changing it
// loses the folder remembered under the old name.
QString settingsKey(const QString& name)
{
    return QStringLiteral("path/") + name;
}

} // namespace

// A purpose needs an entry here and a case in nameFilter(); lacking either, its use ends the
// program through qFatal(). Folders are relative to the home directory. Those under .varnix can be
// created by saveFolder(), the others are used only if they exist.
PathSaver::PathSaver()
{
    addPurpose(OpenRun, QStringLiteral("openRun"), QStringLiteral(".varnix/runs"));
    addPurpose(OpenMidi, QStringLiteral("openMidi"), QStringLiteral("Desktop"));
    addPurpose(OpenXml, QStringLiteral("openXml"), QStringLiteral("Desktop"));
    addPurpose(OpenCanx, QStringLiteral("openCanx"), QStringLiteral("Desktop"));
    addPurpose(OpenDbc, QStringLiteral("openDbc"), QStringLiteral("Desktop"));
    addPurpose(OpenTrace, QStringLiteral("openTrace"), QStringLiteral("Desktop"));
    addPurpose(OpenBin, QStringLiteral("openBin"), QStringLiteral("Desktop"));
    addPurpose(OpenBranding, QStringLiteral("openBranding"), QStringLiteral("Desktop"));
    addPurpose(OpenImage, QStringLiteral("openImage"), QStringLiteral("Desktop"));
    addPurpose(OpenDriveCycle, QStringLiteral("openDriveCycle"), QStringLiteral("Desktop"));
    addPurpose(OpenPointVectorCsv, QStringLiteral("openPointVectorCsv"), QStringLiteral("Desktop"));
    addPurpose(OpenVectorCsv, QStringLiteral("openVectorCsv"), QStringLiteral("Desktop"));
    addPurpose(SaveCsv, QStringLiteral("saveCsv"), QStringLiteral(".varnix/saved"));
    addPurpose(SaveImage, QStringLiteral("saveImage"), QStringLiteral(".varnix/saved"));
    addPurpose(SaveVideoFrame, QStringLiteral("saveVideoFrame"), QStringLiteral("Desktop"));
    addPurpose(SaveAudio, QStringLiteral("saveAudio"), QStringLiteral("Desktop"));
    addPurpose(SavePdf, QStringLiteral("savePdf"), QStringLiteral(".varnix/saved"));
    addPurpose(SaveXml, QStringLiteral("saveXml"), QStringLiteral(".varnix/saved"));
    addPurpose(SaveBin, QStringLiteral("saveBin"), QStringLiteral("Desktop"));
    addPurpose(SavePointVectorCsv, QStringLiteral("savePointVectorCsv"), QStringLiteral("Desktop"));
    addPurpose(SaveTxt, QStringLiteral("saveTxt"), QStringLiteral("Desktop"));
    addPurpose(SaveDbc, QStringLiteral("saveDbc"), QStringLiteral("Desktop"));
}

void PathSaver::addPurpose(int purpose, const QString& name, const QString& relativeFolder)
{
    purposes.insert(purpose, Purpose_t{name, relativeFolder});
}

// Returns a reference into the table, valid as long as the table is not changed. qFatal() does not
// return, so the end iterator is never dereferenced.
const PathSaver::Purpose_t& PathSaver::purposeRecord(int purpose) const
{
    const auto it = purposes.constFind(purpose);
    if (it == purposes.constEnd())
        qFatal("Unhandled new path");
    return *it;
}

QString PathSaver::name(int purpose) const
{
    return purposeRecord(purpose).name;
}

QString PathSaver::defaultFolder(int purpose) const
{
    return QDir::homePath() + QLatin1Char('/') + purposeRecord(purpose).relativeFolder;
}

// The file patterns stay outside tr(), so a translation can change the label but not the accepted
// extensions.
QString PathSaver::nameFilter(int purpose) const
{
    switch (purpose) {
    case OpenRun:
        return tr("Run files") + QStringLiteral(" (*.h5)");
    case OpenMidi:
        return tr("MIDI files") + QStringLiteral(" (*.mid)");
    case OpenXml:
        return tr("XML files") + QStringLiteral(" (*.xml)");
    case OpenCanx:
        return tr("CANX files") + QStringLiteral(" (*.canx)");
    case OpenDbc:
        return tr("DBC files") + QStringLiteral(" (*.dbc)");
    case OpenTrace:
        return tr("Trace files") + QStringLiteral(" (*.trace)");
    case OpenBin:
        return tr("BIN files") + QStringLiteral(" (*.bin)");
    case OpenBranding:
        return tr("Images") + QStringLiteral(" (*.bmp *.gif *.jpg *.jpeg *.png)");
    case OpenImage:
        return tr("Images") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.png)");
    case OpenDriveCycle:
        return tr("Drive cycles") + QStringLiteral(" (*.txt)");
    case OpenPointVectorCsv:
        return tr("CSV Files") + QStringLiteral(" (*.csv)");
    case OpenVectorCsv:
        return tr("CSV Files") + QStringLiteral(" (*.csv)");
    case SaveCsv:
        return tr("CSV Files") + QStringLiteral(" (*.csv)");
    case SaveImage:
        return tr("Images") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.png)");
    case SaveVideoFrame:
        return tr("Images") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.png)");
    case SaveAudio:
        return tr("Audio") + QStringLiteral(" (*.wav)");
    case SavePdf:
        return tr("PDF files") + QStringLiteral(" (*.pdf)");
    case SaveXml:
        return tr("XML files") + QStringLiteral(" (*.xml)");
    case SaveBin:
        return tr("BIN files") + QStringLiteral(" (*.bin)");
    case SavePointVectorCsv:
        return tr("CSV Files") + QStringLiteral(" (*.csv)");
    case SaveTxt:
        return tr("TXT files") + QStringLiteral(" (*.txt)");
    case SaveDbc:
        return tr("DBC files") + QStringLiteral(" (*.dbc)");
    }
    // A purpose added without its filter is a programming error.
    qFatal("Unhandled new path");
    // Not reached, as qFatal() ends the program; it only gives the function a return value on this
    // path.
    return {};
}

// The remembered folder is returned without a check that it still exists. The default applies only
// while nothing is stored.
QString PathSaver::folder(int purpose) const
{
    const Purpose_t& record = purposeRecord(purpose);
    return MySettings::instance().value(settingsKey(record.name), defaultFolder(purpose)).toString();
}

// Finds a folder that exists: first the remembered one, then the default, at last the home
// directory. The stored setting is not changed, so a folder that is only missing for now is used
// again once it is back.
QString PathSaver::saveFolder(int purpose) const
{
    const QString remembered = folder(purpose);
    if (QFileInfo(remembered).isDir())
        return remembered;
    const QString fallback = defaultFolder(purpose);
    // The slash at the end matters: without it a sibling folder whose name merely begins with
    // ".varnix" would match too. Only defaults inside this folder are created, so a missing
    // "Desktop" leads to the home directory instead.
    const QString dataFolder = QDir::homePath() + QStringLiteral("/.varnix/");
    if (fallback.startsWith(dataFolder))
        QDir().mkpath(fallback);
    return QFileInfo(fallback).isDir() ? fallback : QDir::homePath();
}

// Expects the path of a file and stores its parent: "/a/b/run.h5" is remembered as "/a/b". Given
// "/a/b" it would store "/a".
void PathSaver::setFolder(int purpose, const QString& filePath)
{
    const Purpose_t& record = purposeRecord(purpose);
    MySettings::instance().setValue(settingsKey(record.name), QFileInfo(filePath).absolutePath());
}

// Builds a name not yet used in the folder. Base and suffix are handled apart, so the name is made
// unique before the extension is added back. The result is empty when nothing usable is left of
// the default name.
QString PathSaver::proposedFileName(const QString& dir, const QString& defaultName)
{
    const QFileInfo info(sanitizeFileName(defaultName));
    const QString suffix = info.suffix();
    const QString base = info.baseName();
    if (base.isEmpty() && suffix.isEmpty())
        return {};

    QStringList taken;
    // Without a suffix, the full names of all files count as taken.
    if (suffix.isEmpty()) {
        taken = QDir(dir).entryList(QDir::Files);
    } else {
        // Only files with the same extension compete: for "torque.csv", a "torque.png" is ignored,
        // while an existing "torque.csv" puts "torque" on the list. Cutting by length also works
        // for "A.CSV", since these name filters ignore case by default.
        const QString ending = QLatin1Char('.') + suffix;
        const QStringList files = QDir(dir).entryList(QStringList{QStringLiteral("*") + ending}, QDir::Files);
        for (const QString& file : files)
            taken << file.chopped(ending.size());
    }
    const QString name = makeUniqueName(taken, base);
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

// Common path of all open and save requests. A cancelled dialog gives an empty list and leaves the
// remembered folder alone. The start path may be a folder or a file in it; fileMode is a
// QFileDialog::FileMode passed as int.
QStringList PathSaver::runDialog(int purpose, const QString& caption, const QString& start, int fileMode, bool save)
{
    QFileDialog dialog(nullptr, caption, start, nameFilter(purpose));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::FileMode(fileMode));
    if (save)
        dialog.setAcceptMode(QFileDialog::AcceptSave);

    // Held by reference while it runs, so a runner must not replace itself from within the call.
    const FileDialogRunner& runner = fileDialogRunner();
    const int result = runner ? runner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return {};
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty())
        return {};
    // For a multiple selection the first file decides which folder is remembered.
    setFolder(purpose, selected.first());
    return selected;
}

QString PathSaver::getSaveFileName(int purpose, const QString& caption, const QString& defaultName)
{
    const QString dir = saveFolder(purpose);
    const QString name = proposedFileName(dir, defaultName);
    // With no proposal the dialog opens on the folder alone, with no file name filled in.
    const QString start = name.isEmpty() ? dir : QDir(dir).filePath(name);
    const QStringList selected = runDialog(purpose, caption, start, QFileDialog::AnyFile, true);
    return selected.isEmpty() ? QString() : selected.first();
}

// Opening starts from folder(), not saveFolder(), so no directory is created just to look for a
// file.
QString PathSaver::getOpenFileName(int purpose, const QString& caption)
{
    const QStringList selected = runDialog(purpose, caption, folder(purpose), QFileDialog::ExistingFile, false);
    return selected.isEmpty() ? QString() : selected.first();
}

QStringList PathSaver::getOpenFileNames(int purpose, const QString& caption)
{
    return runDialog(purpose, caption, folder(purpose), QFileDialog::ExistingFiles, false);
}

void PathSaver::printWidget(QWidget* widget, QString name)
{
    if (!widget)
        return;
    if (name.isEmpty())
        name = QStringLiteral("print");
    sanitizeFileName(name);

    // Set up as a PDF file in the remembered folder before the dialog opens. The dialog may change
    // the target, so the file name is read again afterwards.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(QDir(pathSaver.saveFolder(SavePdf)).filePath(name + QStringLiteral(".pdf")));
    printer.setColorMode(QPrinter::Color);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPrinterName(QString());

    QPrintDialog dialog(&printer, widget);
    dialog.setWindowTitle(tr("Print Document"));
    const PrintDialogRunner& runner = printDialogRunner();
    const int result = runner ? runner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;

    // Empty when the output goes to a printer rather than a file; then there is no folder to
    // create or remember.
    const QString outputFile = printer.outputFileName();
    // The default PDF folder is ours to create; a folder that cannot be made
    // makes the painter fail below and is reported there.
    if (!outputFile.isEmpty())
        QDir().mkpath(QFileInfo(outputFile).absolutePath());

    QPainter painter;
    // Starting the painter before the widget is resized means a failure here leaves the widget as
    // it was.
    if (!painter.begin(&printer)) {
        const QString target = outputFile.isEmpty() ? printer.printerName() : QDir::toNativeSeparators(outputFile);
        showError(tr("Cannot print to %1").arg(target), widget);
        return;
    }
    const QSize oldSize = widget->size();
    // The page area in device pixels becomes the widget's size, so the layout fills the page one
    // to one. At 150 dpi a landscape A4 sheet is about 1754 by 1240 pixels, and pageRect() is that
    // less the margins.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    widget->resize(qRound(page.width()), qRound(page.height()));
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The widget is the live one on screen, so its size must be put back after rendering.
    widget->resize(oldSize);
    painter.end();

    if (!printer.outputFileName().isEmpty())
        pathSaver.setFolder(SavePdf, printer.outputFileName());
}

void PathSaver::saveWidgetImage(QWidget* widget, QString name)
{
    if (!widget)
        return;
    if (name.isEmpty())
        name = QStringLiteral("image");
    sanitizeFileName(name);
    name += QStringLiteral(".png");

    // The .png ending added above makes the proposal avoid names of existing PNG files only.
    const QString path = pathSaver.getSaveFileName(SaveImage, tr("Save image"), name);
    if (path.isEmpty())
        return;
    // Grabbed after the dialog has closed, so the picture shows the widget as it is then. save()
    // takes the image format from the suffix of the chosen path.
    const QPixmap picture = widget->grab();
    if (!picture.save(path))
        showError(tr("Cannot save image %1").arg(QDir::toNativeSeparators(path)), widget);
}

// Returns the former runner so that a caller can restore it later. Passing an empty one brings
// back the real dialog.
PathSaver::FileDialogRunner PathSaver::setFileDialogRunner(FileDialogRunner runner)
{
    FileDialogRunner previous = fileDialogRunner();
    fileDialogRunner() = std::move(runner);
    return previous;
}

// Works like setFileDialogRunner(), but for the print dialog; the two runners are independent.
PathSaver::PrintDialogRunner PathSaver::setPrintDialogRunner(PrintDialogRunner runner)
{
    PrintDialogRunner previous = printDialogRunner();
    printDialogRunner() = std::move(runner);
    return previous;
}
