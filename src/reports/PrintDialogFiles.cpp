// The preview's file outputs: the report picture and the report PDF for mail.
#include "reports/AbstractReportSource.h"
#include "reports/PrintDialog.h"

#include "app/paths/PathSaver.h"
#include "lib/Tools.h"
#include "runs/RunData.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace PrintDialogFiles {
// Supplies the run part of both suggested file names from run 0 alone. A null source, a source
// without runs and a null run all give an empty string, which the two callers must handle.
QString firstRunName(const AbstractReportSource* source)
{
    if (!source || source->runCount() < 1)
        return QString();
    const RunData* run = source->run(0);
    return run ? run->getExportFileName() : QString();
}
} // namespace PrintDialogFiles

void PrintDialog::addToolbarControls()
{
    // The preview's own tool bar is not public API; without it the preview just lacks the extras.
    auto* toolbar = findChild<QToolBar*>();
    if (!toolbar) {
        qDebug() << Q_FUNC_INFO << "preview tool bar not found; no report picture button";
        return;
    }
    auto* imageButton = new QToolButton(toolbar);
    imageButton->setIcon(QIcon::fromTheme(QStringLiteral("image-x-generic")));
    imageButton->setToolTip(tr("Save as image"));
    if (imageButton->icon().isNull())
        imageButton->setText(tr("Save as image")); // no icon theme: the text stands in
    imageButton->setObjectName(QStringLiteral("saveAsImageButton"));
    // The button never takes the keyboard focus, so a click leaves it where it was.
    imageButton->setFocusPolicy(Qt::NoFocus);
    connect(imageButton, &QToolButton::clicked, this, &PrintDialog::slot_printToImage);
    toolbar->addWidget(imageButton);
    addMailControls(toolbar);
    // The page set-up of the preview, with the set-up asked for (slot_pageSetUp).
    for (QAction* action : toolbar->actions())
        if (action->text() == QPrintPreviewDialog::tr("Page setup")) {
            // Drops every connection from this action's signal to this dialog, leaving
            // slot_pageSetUp as the dialog's one slot on it. It has to come before the connect,
            // which it would otherwise undo as well.
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, &PrintDialog::slot_pageSetUp);
        }
}

QString PrintDialog::defaultImageName() const
{
    const QString run = PrintDialogFiles::firstRunName(reportSource);
    return (run.isEmpty() ? QStringLiteral("report") : run) + QStringLiteral(".png");
}

// The hyphen comes only with a run name, so a nameless report gets no dangling one before the
// suffix.
QString PrintDialog::pdfFileName() const
{
    const QString run = PrintDialogFiles::firstRunName(reportSource);
    return QStringLiteral("Varnix-report") + (run.isEmpty() ? QString() : QStringLiteral("-") + run)
        + QStringLiteral(".pdf");
}

// Borrows the preview's own printer, points it at a PDF file for one print and then puts its
// settings back. Returns the path, or an empty string once the user has been told of the failure.
// The file lives only as long as the folder object in pdfFolder, so a caller moves that on
// together with the path; the next successful call replaces it.
QString PrintDialog::printToPdf()
{
    QPrinter* target = printer();
    // A fresh private folder per PDF: nobody else can pre-place or read the file.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Varnix-XXXXXX"));
    if (!folder->isValid()) {
        qDebug() << Q_FUNC_INFO << "cannot create a temporary folder:" << folder->errorString();
        showError(tr("Cannot create a temporary folder for the report in %1").arg(QDir::tempPath()), this);
        return QString();
    }
    const QString path = folder->filePath(pdfFileName());
    const QPrinter::OutputFormat previousFormat = target->outputFormat();
    const QString previousName = target->outputFileName();
    target->setOutputFormat(QPrinter::PdfFormat);
    target->setOutputFileName(path);
    printDocument(target);
    // The name goes back before the format: an empty name makes QPrinter fall back to native
    // output, which would overwrite a format restored earlier.
    target->setOutputFileName(previousName);
    if (previousName.isEmpty())
        target->setOutputFormat(previousFormat);
    // The file itself is the test of success: a missing or zero-length one counts as failed, and
    // the local folder object then removes the folder on return.
    const QFileInfo written(path);
    if (!written.exists() || written.size() == 0) {
        qDebug() << Q_FUNC_INFO << "report PDF not written:" << path;
        showError(tr("Cannot write the report PDF %1").arg(path), this);
        return QString();
    }
    // Without this move the folder, and the PDF in it, would be deleted on return.
    pdfFolder = std::move(folder);
    return path;
}

bool PrintDialog::saveImage(const QString& fileName, int dpi)
{
    // Several pages at 600 dpi are hundreds of MB: the picture may not be allocated.
    const QImage picture = renderToImage(dpi);
    if (picture.isNull()) {
        qDebug() << Q_FUNC_INFO << "report picture not rendered for" << fileName;
        showError(tr("Cannot render the report picture for %1").arg(fileName), this);
        return false;
    }
    // QImage picks the format from the suffix of the name, so a name without a known suffix fails
    // here.
    if (!picture.save(fileName)) {
        qDebug() << Q_FUNC_INFO << "cannot save report picture" << fileName;
        showError(tr("Cannot save the report picture %1").arg(fileName), this);
        return false;
    }
    return true;
}

void PrintDialog::slot_printToImage()
{
    const QString fileName
        = pathSaver.getSaveFileName(PathSaver::SaveImage, tr("Save report as image"), defaultImageName());
    if (fileName.isEmpty())
        return;
    // At this resolution a page of 210 by 297 mm is about 4961 by 7016 pixels, some 139 MB at four
    // bytes a pixel. The result can be ignored because saveImage reports its own failures.
    saveImage(fileName, 600);
}
