/*
 * Turns columns of a CSV file into the value vectors of a list of channels. The constructor picks
 * and opens the file, builds the fixed widgets and ends in slot_setupChanged, which reads the
 * text, finds the header and data lines and rebuilds one row of column and unit boxes per channel.
 * That slot calls slot_updatePreview, which parses the first data lines for the table; a changed
 * column or unit box calls it directly, without reading the file again. slot_accept parses every
 * data line and writes to the channels only once all checks have passed. parseData relies on
 * fileText, dataStart and dataLineCount from the last rebuild, so these three must change
 * together.
 */
#include "tables/CsvVectorImporter.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "runs/VectorChannel.h"
#include "widgets/numbers/UnitComboBox.h"
#include "lib/RegularFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// As splitQuoted splits it, counted without making the fields.
qsizetype fieldCount(const QString& line, QChar separator)
{
    // One more field than separators, so an empty line still counts as one field. The line
    // a,"b,c",d has two separators outside quotes and gives 3. A doubled quote inside a quoted
    // field toggles the flag twice and so leaves it as it was.
    qsizetype count = 1;
    bool quoted = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

// The line at `pos` as QString::split at '\n' gives it, without a final '\r';
// `pos` moves to the next line, -1 after the last (where an empty line is given).
// Walks a file's lines without a list of them all.
QStringView takeLine(QStringView text, qsizetype& pos)
{
    // Callers may ask again after the last line: they get an empty view, and pos stays -1.
    if (pos < 0)
        return {};
    const qsizetype end = text.indexOf(u'\n', pos);
    // The view points into the given text, which must outlive it and stay unchanged. For "a\r\nb"
    // the first call finds '\n' at 2, gives "a" and moves pos to 3; the second finds none, gives
    // "b" and sets pos to -1. If the text ends in '\n', pos becomes the text's size, where sliced
    // still works and gives one last empty line.
    QStringView line = text.sliced(pos, (end < 0 ? text.size() : end) - pos);
    pos = end < 0 ? -1 : end + 1;
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

} // namespace

// The dialog keeps the channel pointers without deleting them, and slot_accept writes through
// them, so the channels must outlive it. Entry i of the aliases belongs to channel i.
CsvVectorImporter::CsvVectorImporter(QWidget* parent, const QList<VectorChannel*>& channelList,
                                     const QList<QStringList>& aliases)
    : QDialog(parent)
{
    const QString fileName = pathSaver.getOpenFileName(PathSaver::OpenPointVectorCsv, tr("Open CSV file"));
    if (fileName.isEmpty()) {
        // Ends the caller's modal loop as soon as it starts.
        QTimer::singleShot(10, this, &QDialog::reject);
        // After a cancelled file choice csvFile and the widget pointers stay null and the channel
        // list stays empty; slot_accept tests csvFile for this reason.
        return;
    }
    // A child of the dialog, so it is freed with it. It stays open between rebuilds, each of which
    // reads it again from the start.
    csvFile = new QFile(this);
    // A FIFO or device chosen in the file dialog reads as an empty file, and so
    // does one too large for the previews (ten million columns ended the program).
    if (!RegularFile::open(*csvFile, fileName, &openError, maxFileBytes) && QFileInfo(fileName).isFile())
        showError(tr("The file %1 cannot be imported: %2").arg(QDir::toNativeSeparators(fileName), openError), parent);
    channels = channelList;
    headerAliases = aliases;

    auto* form = new QFormLayout(this);
    fromRowSpinBox = new QSpinBox(this);
    // Counts from 1 and names the header line; the data begin on the line after it.
    fromRowSpinBox->setRange(1, 100);
    fromRowSpinBox->setObjectName(QStringLiteral("CsvVectorImporter_fromRow"));
    form->addRow(tr("From row"), fromRowSpinBox);
    separatorComboBox = new QComboBox(this);
    // The character is stored as item data, so separator() does not depend on the translated
    // label.
    separatorComboBox->addItem(tr("comma"), QChar(QLatin1Char(',')));
    separatorComboBox->addItem(tr("semicolon"), QChar(QLatin1Char(';')));
    separatorComboBox->addItem(tr("tab"), QChar(QLatin1Char('\t')));
    separatorComboBox->addItem(tr("space"), QChar(QLatin1Char(' ')));
    separatorComboBox->setObjectName(QStringLiteral("CsvVectorImporter_separator"));
    form->addRow(tr("Separator"), separatorComboBox);
    // Stays empty here: each rebuild puts a new frame with the channel rows into it and deletes
    // the previous one.
    columnsLayout = new QVBoxLayout;
    form->addRow(columnsLayout);
    rawTextEdit = new QPlainTextEdit(this);
    rawTextEdit->setReadOnly(true);
    rawTextEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->addRow(rawTextEdit);
    rawNoteLabel = new QLabel(this);
    rawNoteLabel->setObjectName(QStringLiteral("CsvVectorImporter_rawNote"));
    rawNoteLabel->hide();
    form->addRow(rawNoteLabel);
    previewTable = new QTableWidget(this);
    previewTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->addRow(previewTable);
    previewNoteLabel = new QLabel(this);
    previewNoteLabel->setObjectName(QStringLiteral("CsvVectorImporter_previewNote"));
    previewNoteLabel->hide();
    form->addRow(previewNoteLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CsvVectorImporter::slot_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Bound before connecting, so restoring the choices triggers nothing.
    MySettings& settings = MySettings::instance();
    settings.bindSpinBox(fromRowSpinBox);
    settings.bindComboBox(separatorComboBox);
    connect(fromRowSpinBox, &QSpinBox::valueChanged, this, &CsvVectorImporter::slot_setupChanged);
    connect(separatorComboBox, &QComboBox::currentIndexChanged, this, &CsvVectorImporter::slot_setupChanged);
    // The restored choices sent no signal to this dialog, so the first layout has to be asked for.
    slot_setupChanged();

    setWindowTitle(tr("CSV Import"));
    resize(800, 800);
}

CsvVectorImporter::~CsvVectorImporter() = default;

QChar CsvVectorImporter::separator() const
{
    // Without a current item the data are invalid, and the comma is used.
    const QVariant data = separatorComboBox->currentData();
    return data.isValid() ? data.toChar() : QChar(QLatin1Char(','));
}

void CsvVectorImporter::slot_setupChanged()
{
    const int headerRow = fromRowSpinBox->value();
    const QChar sep = separator();

    // The one read of the file for this layout.
    // A file that did not open reads as an empty one.
    fileText.clear();
    // The previous read left the position at the end of what it read; without the seek a second
    // rebuild would find nothing.
    if (csvFile->isOpen() && csvFile->seek(0))
        fileText = QString::fromUtf8(csvFile->read(maxFileBytes));

    // The raw text shows the lines up to the last data line the table can show:
    // a million lines in the editor took seconds and hundreds of MB.
    qsizetype shownEnd = 0;
    qsizetype shownLines = 0;
    // The header row and everything above it count too: with the header in row 3, up to 1003 lines
    // are walked, the last 1000 of them data. shownEnd turns -1 once the text's last line was
    // taken.
    while (shownLines < headerRow + maxPreviewRows && shownEnd >= 0) {
        takeLine(fileText, shownEnd);
        ++shownLines;
    }
    // shownEnd is where the first line left out would start. At the text's size only the empty
    // rest after a final '\n' is left, so the whole text is shown without a note.
    if (shownEnd >= 0 && shownEnd < fileText.size()) {
        // Drops the line break of the last shown line, which the editor would show as an extra
        // empty line. With "a\r\nb" and shownEnd 3, cut goes from 2 to 1, past the '\r', and "a"
        // is left.
        qsizetype cut = shownEnd - 1;
        if (cut > 0 && fileText.at(cut - 1) == QLatin1Char('\r'))
            --cut;
        rawTextEdit->setPlainText(fileText.left(cut));
        // A final '\n' closes a line and opens no new one: "a\nb\n" and "a\nb" both count as 2
        // lines.
        const qsizetype totalLines = fileText.count(QLatin1Char('\n')) + (fileText.endsWith(QLatin1Char('\n')) ? 0 : 1);
        rawNoteLabel->setText(tr("Lines 1 to %1 of %2 are shown.").arg(shownLines).arg(totalLines));
        rawNoteLabel->show();
    } else {
        rawTextEdit->setPlainText(fileText);
        rawNoteLabel->hide();
    }

    // takeAt only detaches the item; its widget has to be deleted separately. Deleting the frame
    // also deletes the boxes in it, so both pointer lists are emptied right after.
    while (QLayoutItem* item = columnsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    unitComboBoxes.clear();
    columnComboBoxes.clear();

    // Header row beyond the end: an empty header line and no data lines.
    qsizetype pos = 0;
    // Skips headerRow - 1 lines. With header row 3 in a file of five filled lines, two are
    // skipped, the third is the header, dataStart points at the fourth and dataLineCount becomes
    // 2.
    for (int skipped = 1; skipped < headerRow && pos >= 0; ++skipped)
        takeLine(fileText, pos);
    const QString headerLine = takeLine(fileText, pos).toString();
    // Data start after the header line and end at the first empty line.
    dataStart = pos;
    dataLineCount = 0;
    // The empty rest after a final '\n' ends the count as an empty line does, so "h\n1\n2\n" and
    // "h\n1\n2" both have 2 data lines below "h". A line holding only spaces is not empty and
    // counts.
    while (pos >= 0 && !takeLine(fileText, pos).isEmpty())
        ++dataLineCount;
    QStringList headerFields;
    // Counted before splitting, so that an overlong header never becomes a list of fields.
    // headerFields then stays empty, and the column boxes offer only their blank entry.
    if (const qsizetype columns = fieldCount(headerLine, sep); columns > maxColumns)
        showError(tr("The file %1 has %2 columns in its header line %3; at most %4 columns are read.")
                      .arg(QDir::toNativeSeparators(csvFile->fileName()))
                      .arg(columns)
                      .arg(headerRow)
                      .arg(maxColumns),
                  this);
    else
        headerFields = splitQuoted(headerLine, sep);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    const QFont titleFont(font().family(), 12);
    const QStringList titles = {tr("Channel"), tr("CSV Header"), tr("Unit")};
    for (int column = 0; column < titles.size(); ++column) {
        auto* label = new QLabel(titles.at(column), frame);
        label->setFont(titleFont);
        grid->addWidget(label, 0, column);
    }
    for (int i = 0; i < channels.size(); ++i) {
        VectorChannel* channel = channels.at(i);
        ChannelSetup* setup = channel ? channel->setup : nullptr;
        grid->addWidget(new QLabel(setup ? setup->getDisplayName() : QString(), frame), i + 1, 0);

        auto* columnBox = new QComboBox(frame);
        // The blank entry stands for no column and shifts the others by one: header field 0 is box
        // index 1. parseData takes the 1 off again.
        columnBox->addItem(QString());
        columnBox->addItems(headerFields);
        const QStringList aliases = headerAliases.value(i);
        // The leftmost matching field wins, whatever the order of the aliases: with the fields
        // "Time" and "Pos X" and the aliases "pos" and "time", field 0 is chosen. An alias may
        // match anywhere inside a field, so "x" also finds "Max". A channel without an alias list
        // matches nothing.
        int chosen = -1;
        for (int field = 0; field < headerFields.size() && chosen < 0; ++field)
            for (const QString& alias : aliases)
                if (headerFields.at(field).contains(alias, Qt::CaseInsensitive)) {
                    chosen = field;
                    break;
                }
        if (chosen >= 0)
            columnBox->setCurrentIndex(chosen + 1);
        columnComboBoxes.append(columnBox);
        // Connected after the preselection, so that setting the index does not start a preview
        // while later rows are still missing. The unit box below follows the same order.
        connect(columnBox, &QComboBox::currentIndexChanged, this, &CsvVectorImporter::slot_updatePreview);
        grid->addWidget(columnBox, i + 1, 1);

        const Quantity quantity = setup ? setup->unitType : QuantityUnitless;
        auto* unitBox = new UnitComboBox(quantity, frame);
        // A matched header text also suggests the unit the column is written in; without a match
        // the quantity's default unit is set.
        unitBox->setUnit(chosen >= 0 ? Units::findUnitByText(quantity, headerFields.at(chosen))
                                     : Units::defaultUnit(quantity));
        unitComboBoxes.append(unitBox);
        connect(unitBox, &UnitComboBox::signal_unitChanged, this, &CsvVectorImporter::slot_updatePreview);
        grid->addWidget(unitBox, i + 1, 2);
    }
    columnsLayout->addWidget(frame);
    // Comes last because the preview reads the boxes of every channel.
    slot_updatePreview();
}

void CsvVectorImporter::slot_updatePreview()
{
    // Removes the cells and headers but keeps the table's size, so both counts are set again
    // below. The columns must exist before their labels are set.
    previewTable->clear();
    previewTable->setColumnCount(int(channels.size()));
    QStringList headers;
    for (VectorChannel* channel : std::as_const(channels))
        headers.append(channel ? channel->getDisplayNameWithUnit() : QString());
    previewTable->setHorizontalHeaderLabels(headers);
    previewTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    previewTable->verticalHeader()->hide();

    QString bad;
    // The message about a bad cell is not used here; the cell appears as the NaN that parseData
    // stored, and only OK refuses it.
    parseData(maxPreviewRows, parsedValues, bad);
    if (dataLineCount > maxPreviewRows) {
        previewNoteLabel->setText(tr("The first %1 of the %2 data lines are shown; OK imports all of them.")
                                      .arg(maxPreviewRows)
                                      .arg(dataLineCount));
        previewNoteLabel->show();
    } else {
        previewNoteLabel->hide();
    }

    // parseData gives every channel the same number of values, so the first list tells the row
    // count for all.
    const int rows = parsedValues.isEmpty() ? 0 : int(parsedValues.first().size());
    previewTable->setRowCount(rows);
    for (int i = 0; i < channels.size(); ++i) {
        const ChannelSetup* setup = channels.at(i) ? channels.at(i)->setup : nullptr;
        for (int row = 0; row < rows; ++row) {
            const double value = parsedValues.at(i).at(row);
            previewTable->setItem(row, i,
                                  new QTableWidgetItem(setup ? setup->formatValue(value) : QString::number(value)));
        }
    }
}

// Each line appends exactly one value to each channel's list, whichever branch it takes, so all
// lists end up equally long. Callers rely on this when they look only at the first list.
void CsvVectorImporter::parseData(qsizetype maxLines, QList<QList<double>>& values, QString& bad) const
{
    values.clear();
    bad.clear();
    // With 1500 data lines a limit of 1000 gives 1000 and -1 gives 1500.
    const qsizetype lines = maxLines < 0 ? dataLineCount : qMin(maxLines, dataLineCount);
    QList<int> columns;
    QList<const Unit*> units;
    for (int i = 0; i < channels.size(); ++i) {
        // The box index less one is the field index, so the blank entry gives -1. A channel
        // without a box gives -1 too.
        columns.append(columnComboBoxes.value(i) ? columnComboBoxes.at(i)->currentIndex() - 1 : -1);
        units.append(unitComboBoxes.value(i) ? unitComboBoxes.at(i)->getUnit() : nullptr);
        values.append(QList<double>());
        values.last().reserve(lines);
    }

    const int headerRow = fromRowSpinBox->value();
    const QChar sep = separator();
    qsizetype pos = dataStart;
    for (qsizetype index = 0; index < lines; ++index) {
        const QStringList fields = splitQuoted(takeLine(fileText, pos).toString(), sep);
        for (int i = 0; i < channels.size(); ++i) {
            const int column = columns.at(i);
            // A channel without a column gets a plain 0 for every line, with no unit conversion,
            // and OK writes these zeros to it.
            if (column < 0) {
                values[i].append(0.0);
                continue;
            }
            // A missing or empty field is a 0; any other text that is no finite
            // number, in the file or in SI units, is refused.
            const QString text = column < fields.size() ? fields.at(column) : QString();
            bool ok = true;
            double value = text.isEmpty() ? 0.0 : text.toDouble(&ok);
            if (ok && units.at(i))
                value = units.at(i)->toSI(value);
            if (!ok || !std::isfinite(value)) {
                // Only the first bad cell is kept for the message. Row and column count from 1 as
                // in the file: with the header in row 1, the first data line (index 0) is row 2.
                if (bad.isEmpty())
                    bad = tr("row %1, column %2 (\"%3\")")
                              .arg(headerRow + index + 1)
                              .arg(column + 1)
                              .arg(text.size() > 40 ? text.left(40) + QStringLiteral("...") : text);
                values[i].append(std::nan(""));
                continue;
            }
            values[i].append(value);
        }
    }
}

// All or nothing: everything is parsed into a local list first, and both refusals return before a
// channel is touched.
void CsvVectorImporter::slot_accept()
{
    // Every data line, also those past the preview, with the same checks.
    QList<QList<double>> values;
    QString bad;
    if (csvFile)
        parseData(-1, values, bad);
    // A file that gave no data line would empty every channel: told, and the dialog stays.
    if (csvFile && !channels.isEmpty() && values.value(0).isEmpty()) {
        const QString shown = QDir::toNativeSeparators(csvFile->fileName());
        if (!csvFile->isOpen())
            showError(tr("The file %1 cannot be read (%2); nothing was imported.").arg(shown, openError), this);
        else
            showError(tr("The file %1 holds no data line below its header line %2 (the data end at the first empty "
                         "line); nothing was imported.")
                          .arg(shown)
                          .arg(fromRowSpinBox->value()),
                      this);
        return;
    }
    // bad is filled only by parseData, which ran only with a csvFile, so the pointer can be used
    // here.
    if (!bad.isEmpty()) {
        showError(tr("The file %1 holds no number in %2; nothing was imported.")
                      .arg(QDir::toNativeSeparators(csvFile->fileName()), bad),
                  this);
        return;
    }
    // Replaces the whole vector of each channel; null entries in the list are skipped. The dialog
    // is accepted after the last write, so whoever waits for the result finds the new values.
    for (int i = 0; i < channels.size(); ++i)
        if (channels.at(i))
            channels.at(i)->getRawValuesForWrite() = values.value(i);
    accept();
}
