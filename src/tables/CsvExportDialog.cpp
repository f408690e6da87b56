/*
 * Puts the export options into a window that the user has already answered when its constructor
 * returns.
 */
#include "tables/CsvExportDialog.h"

#include "tables/CsvExportWidget.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CsvExportDialog::CsvExportDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("CSV Export"));
    auto* layout = new QVBoxLayout(this);
    csvExportWidget = new CsvExportWidget(this, QStringLiteral("csvExportDialog"));
    layout->addWidget(csvExportWidget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The layout does not let the window shrink below its contents, so it opens at its smallest
    // size.
    resize(0, 0);
    exec();
}
