#pragma once
// "CSV Import": fills the value vectors of the given channels from columns of
// a CSV file. The file is asked for at once (a cancelled file dialog ends the
// dialog rejected right after exec() starts); each channel's column is chosen
// from the header line by its alias texts and can be changed, as can the unit
// the column is written in. OK replaces each channel's values with the parsed
// ones in SI units; Cancel changes nothing. OK on a file that gives no data
// line, or with a chosen cell that is no finite number, says so and changes
// nothing. Files beyond the size cap, and header lines with more columns than a
// choice box can offer, are said and read as empty. The previews show the first
// data lines of a long file and say how many it has; OK reads and checks all.

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QFile;
class QLabel;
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
    // Data lines the preview table shows, and the raw text with the lines above them.
    static constexpr int maxPreviewRows = 1000;

    // Per channel, the values the preview shows (SI units, one per data line up
    // to maxPreviewRows); OK parses every data line again and writes them all.
    const QList<QList<double>>& values() const { return parsedValues; }

public slots:
    void slot_setupChanged();
    void slot_updatePreview();
    void slot_accept();

private:
    QChar separator() const;
    // At most maxLines data lines (-1: all), one list per channel, with the
    // current choices; `bad` names the first chosen cell that gives no finite
    // value in SI units, empty when none.
    void parseData(qsizetype maxLines, QList<QList<double>>& values, QString& bad) const;

    QSpinBox* fromRowSpinBox = nullptr;
    QComboBox* separatorComboBox = nullptr;
    QVBoxLayout* columnsLayout = nullptr;
    QPlainTextEdit* rawTextEdit = nullptr;
    QLabel* rawNoteLabel = nullptr; // how many lines the raw text leaves out
    QTableWidget* previewTable = nullptr;
    QLabel* previewNoteLabel = nullptr; // how many data lines the preview table leaves out
    QFile* csvFile = nullptr;
    // Why the file did not open, for the box on OK.
    QString openError;
    QList<VectorChannel*> channels;
    QList<QList<double>> parsedValues;
    QList<QStringList> headerAliases;
    QList<UnitComboBox*> unitComboBoxes;
    QList<QComboBox*> columnComboBoxes;
    // The file's text as read by the last rebuild; column and unit changes and OK parse it.
    QString fileText;
    // Where the first data line starts in fileText, -1 when there is none, and
    // how many data lines there are (up to the first empty line).
    qsizetype dataStart = -1;
    qsizetype dataLineCount = 0;
};
