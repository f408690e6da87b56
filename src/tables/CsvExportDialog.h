#pragma once
// The options of a CSV export, remembered under the settings group
// "csvExportDialog". Stand-in: OK and Cancel over the remembered options; the
// option editors come with the shared dialogs.

#include <QDialog>
#include <QString>

class CsvExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CsvExportDialog(QWidget* parent);

    // "none" or "rarov".
    QString preset() const;
    // "all", "selection" or "markers".
    QString sampleSelection() const;
    // Seconds.
    double samplingPeriod() const;
    int numberPrecision() const;
    bool visibleChannelsOnly() const;
    bool removeIntermediateChannels() const;
    bool addInfoHeader() const;

private:
    QVariant option(const char* key, const QVariant& defaultValue) const;
};
