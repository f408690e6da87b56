#pragma once
// "CSV Export": the export options of the settings group "csvExportDialog"
// with OK and Cancel. The constructor runs the modal loop; the caller then asks
// result() and, when accepted, reads the options from csvExportWidget.

#include <QDialog>

class CsvExportWidget;

class CsvExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CsvExportDialog(QWidget* parent);

    CsvExportWidget* csvExportWidget = nullptr;
};
