/*
 * Carries a printer's page setup from one print to the next through the settings store, and
 * chooses the PDF file that a print is written to. Saving stores lengths in millimetres; loading
 * takes each entry only when it is present and passes its check, so otherwise the printer keeps
 * the value it came with. The PDF folder goes through pathSaver instead, and the file name comes
 * from a hook that can be set before any store exists.
 */
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/Tools.h"

#include <QDir>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSizeF>

namespace {
const QString printerPageSizeKey = QStringLiteral("Printer/PageSize");
const QString printerColorModeKey = QStringLiteral("Printer/ColorMode");
const QString printerOrientationKey = QStringLiteral("Printer/Orientation");
const QString printerMarginsKey = QStringLiteral("Printer/Margins");
} // namespace

Hook<QString()>& MySettings::printDocumentNameProvider()
{
    static Hook<QString()> hook;
    return hook;
}

void MySettings::setPrintDocumentNameProvider(std::function<QString()> provider)
{
    printDocumentNameProvider().set(std::move(provider));
}

void MySettings::savePrinterSettings(QPrinter* printer)
{
    if (!printer)
        return;
    const QPageLayout layout = printer->pageLayout();
    // The page size is the one before orientation: landscape A4 is stored as 210 x 297, and the
    // orientation key turns it on loading.
    setValue(printerPageSizeKey, QVariant::fromValue(layout.pageSize().size(QPageSize::Millimeter)));
    setValue(printerColorModeKey, int(printer->colorMode()));
    setValue(printerOrientationKey, int(layout.orientation()));
    setValue(printerMarginsKey, QVariant::fromValue(layout.margins(QPageLayout::Millimeter)));
    // Paper has no file: the PDF folder stays as it was.
    const QString outputFile = printer->outputFileName();
    if (!outputFile.isEmpty())
        pathSaver.setFolder(PathSaver::SavePdf, outputFile);
}

void MySettings::loadPrinterSettings(QPrinter* printer)
{
    if (!printer)
        return;
    QString documentName = printDocumentNameProvider()();
    // The provider's name must not leave the PDF folder.
    sanitizeFileName(documentName);
    // A name of blanks alone would give a file called " .pdf", so it is treated like an empty one.
    if (documentName.trimmed().isEmpty())
        documentName = QStringLiteral("print");

    printer->setFullPage(true);
    printer->setOutputFormat(QPrinter::PdfFormat);

    if (contains(printerColorModeKey)) {
        bool ok = false;
        const int mode = value(printerColorModeKey).toInt(&ok);
        // The number may be any integer, so it is compared with the known modes before the cast.
        if (ok && (mode == QPrinter::GrayScale || mode == QPrinter::Color))
            printer->setColorMode(QPrinter::ColorMode(mode));
    }
    if (contains(printerOrientationKey)) {
        bool ok = false;
        const int orientation = value(printerOrientationKey).toInt(&ok);
        // This must come before the layout is copied below: the copy then carries the orientation,
        // and setPageLayout does not undo it.
        if (ok && (orientation == QPageLayout::Portrait || orientation == QPageLayout::Landscape))
            printer->setPageOrientation(QPageLayout::Orientation(orientation));
    }

    QPageLayout layout = printer->pageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMinimumMargins(QMarginsF());
    if (contains(printerMarginsKey)) {
        const QVariant stored = value(printerMarginsKey);
        if (stored.canConvert<QMarginsF>()) {
            // setMargins reads its numbers in the layout's current unit. Without this line a saved
            // 10 mm could be taken as 10 points, about 3.5 mm.
            layout.setUnits(QPageLayout::Millimeter);
            layout.setMargins(stored.value<QMarginsF>());
        }
    }
    if (contains(printerPageSizeKey)) {
        const QVariant stored = value(printerPageSizeKey);
        const QSizeF size = stored.canConvert<QSizeF>() ? stored.toSizeF() : QSizeF();
        // A size of 0 x 297 counts as valid in Qt, hence the second test.
        if (size.isValid() && !size.isEmpty()) {
            const QPageSize pageSize(size, QPageSize::Millimeter, QString());
            if (pageSize.isValid())
                layout.setPageSize(pageSize);
        }
    }
    printer->setPageLayout(layout);

    printer->setOutputFileName(
        QDir(pathSaver.saveFolder(PathSaver::SavePdf)).filePath(documentName + QStringLiteral(".pdf")));
}
