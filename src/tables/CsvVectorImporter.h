#pragma once
// "CSV Import": fills the value vectors of the given channels from columns of
// a CSV file. The file is asked for at once (a cancelled file dialog ends the
// dialog rejected right after exec() starts); each channel's column is chosen
// from the header line by its alias texts and can be changed, as can the unit
// the column is written in. OK replaces each channel's values with the parsed
// ones in SI units; Cancel changes nothing. OK on a file that gives no data
// line, or with a chosen cell that is no finite number, says so and changes
// nothing. Files beyond the size the previews can show, and header lines with
// more columns than a choice box can offer, are said and read as empty.

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QFile;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class UnitComboBox;
class VectorChannel;

class CsvVectorImporter : public QDialog
{
    Q_OBJECT
public:
    CsvVectorImporter(QWidget* parent, const QList<VectorChannel*>& channels, const QList<QStringList>& headerAliases);
    ~CsvVectorImporter() override;

    static constexpr qint64 maxFileBytes = qint64(4) << 20;
    static constexpr int maxColumns = 1000;

    // Per channel, the values OK would write (SI units, one per data line).
    const QList<QList<double>>& values() const { return parsedValues; }

public slots:
    void slot_setupChanged();
    void slot_updatePreview();
    void slot_accept();

private:
    QChar separator() const;

    QSpinBox* fromRowSpinBox = nullptr;
    QComboBox* separatorComboBox = nullptr;
    QVBoxLayout* columnsLayout = nullptr;
    QPlainTextEdit* rawTextEdit = nullptr;
    QTableWidget* previewTable = nullptr;
    QFile* csvFile = nullptr;
    // Why the file did not open, for the box on OK.
    QString openError;
    QList<VectorChannel*> channels;
    QList<QList<double>> parsedValues;
    QList<QStringList> headerAliases;
    QList<UnitComboBox*> unitComboBoxes;
    QList<QComboBox*> columnComboBoxes;
    // The first chosen cell that is no number, for the box on OK; empty when none.
    QString badCell;
    // The file's lines as read by the last rebuild; column and unit changes reparse these.
    QStringList fileLines;
};
