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

} // namespace

CsvVectorImporter::CsvVectorImporter(QWidget* parent, const QList<VectorChannel*>& channelList,
                                     const QList<QStringList>& aliases)
    : QDialog(parent)
{
    const QString fileName = pathSaver.getOpenFileName(PathSaver::OpenPointVectorCsv, tr("Open CSV file"));
    if (fileName.isEmpty()) {
        // Ends the caller's modal loop as soon as it starts.
        QTimer::singleShot(10, this, &QDialog::reject);
        return;
    }
    csvFile = new QFile(this);
    // A FIFO or device chosen in the file dialog reads as an empty file, and so
    // does one too large for the previews (ten million columns ended the program).
    if (!RegularFile::open(*csvFile, fileName, &openError, maxFileBytes) && QFileInfo(fileName).isFile())
        showError(tr("The file %1 cannot be imported: %2").arg(QDir::toNativeSeparators(fileName), openError), parent);
    channels = channelList;
    headerAliases = aliases;

    auto* form = new QFormLayout(this);
    fromRowSpinBox = new QSpinBox(this);
    fromRowSpinBox->setRange(1, 100);
    fromRowSpinBox->setObjectName(QStringLiteral("CsvVectorImporter_fromRow"));
    form->addRow(tr("From row"), fromRowSpinBox);
    separatorComboBox = new QComboBox(this);
    separatorComboBox->addItem(tr("comma"), QChar(QLatin1Char(',')));
    separatorComboBox->addItem(tr("semicolon"), QChar(QLatin1Char(';')));
    separatorComboBox->addItem(tr("tab"), QChar(QLatin1Char('\t')));
    separatorComboBox->addItem(tr("space"), QChar(QLatin1Char(' ')));
    separatorComboBox->setObjectName(QStringLiteral("CsvVectorImporter_separator"));
    form->addRow(tr("Separator"), separatorComboBox);
    columnsLayout = new QVBoxLayout;
    form->addRow(columnsLayout);
    rawTextEdit = new QPlainTextEdit(this);
    rawTextEdit->setReadOnly(true);
    rawTextEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->addRow(rawTextEdit);
    previewTable = new QTableWidget(this);
    previewTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->addRow(previewTable);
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
    slot_setupChanged();

    setWindowTitle(tr("CSV Import"));
    resize(800, 800);
}

CsvVectorImporter::~CsvVectorImporter() = default;

QChar CsvVectorImporter::separator() const
{
    const QVariant data = separatorComboBox->currentData();
    return data.isValid() ? data.toChar() : QChar(QLatin1Char(','));
}

void CsvVectorImporter::slot_setupChanged()
{
    const int headerRow = fromRowSpinBox->value();
    const QChar sep = separator();

    // The one read of the file for this layout.
    // A file that did not open reads as an empty one.
    QString fileText;
    if (csvFile->isOpen() && csvFile->seek(0))
        fileText = QString::fromUtf8(csvFile->read(maxFileBytes));
    fileLines = fileText.split(QLatin1Char('\n'));
    for (QString& line : fileLines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    rawTextEdit->setPlainText(fileText);

    while (QLayoutItem* item = columnsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    unitComboBoxes.clear();
    columnComboBoxes.clear();

    const QString headerLine = fileLines.value(headerRow - 1);
    QStringList headerFields;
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
        columnBox->addItem(QString());
        columnBox->addItems(headerFields);
        const QStringList aliases = headerAliases.value(i);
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
        connect(columnBox, &QComboBox::currentIndexChanged, this, &CsvVectorImporter::slot_updatePreview);
        grid->addWidget(columnBox, i + 1, 1);

        const Quantity quantity = setup ? setup->unitType : QuantityUnitless;
        auto* unitBox = new UnitComboBox(quantity, frame);
        unitBox->setUnit(chosen >= 0 ? Units::findUnitByText(quantity, headerFields.at(chosen))
                                     : Units::defaultUnit(quantity));
        unitComboBoxes.append(unitBox);
        connect(unitBox, &UnitComboBox::signal_unitChanged, this, &CsvVectorImporter::slot_updatePreview);
        grid->addWidget(unitBox, i + 1, 2);
    }
    columnsLayout->addWidget(frame);
    slot_updatePreview();
}

void CsvVectorImporter::slot_updatePreview()
{
    previewTable->clear();
    previewTable->setColumnCount(int(channels.size()));
    QStringList headers;
    for (VectorChannel* channel : std::as_const(channels))
        headers.append(channel ? channel->getDisplayNameWithUnit() : QString());
    previewTable->setHorizontalHeaderLabels(headers);
    previewTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    previewTable->verticalHeader()->hide();

    parsedValues.clear();
    badCell.clear();
    for (int i = 0; i < channels.size(); ++i)
        parsedValues.append(QList<double>());

    const int headerRow = fromRowSpinBox->value();
    const QChar sep = separator();
    // Data start after the header line and end at the first empty line.
    for (qsizetype lineIndex = headerRow; lineIndex < fileLines.size(); ++lineIndex) {
        const QString& line = fileLines.at(lineIndex);
        if (line.isEmpty())
            break;
        const QStringList fields = splitQuoted(line, sep);
        for (int i = 0; i < channels.size(); ++i) {
            const int column = columnComboBoxes.value(i) ? columnComboBoxes.at(i)->currentIndex() - 1 : -1;
            if (column < 0) {
                parsedValues[i].append(0.0);
                continue;
            }
            // A missing or empty field is a 0; any other text that is no finite number is refused.
            const QString text = column < fields.size() ? fields.at(column) : QString();
            bool ok = true;
            double value = text.isEmpty() ? 0.0 : text.toDouble(&ok);
            if (!ok || !std::isfinite(value)) {
                if (badCell.isEmpty())
                    badCell = tr("row %1, column %2 (\"%3\")")
                                  .arg(lineIndex + 1)
                                  .arg(column + 1)
                                  .arg(text.size() > 40 ? text.left(40) + QStringLiteral("...") : text);
                parsedValues[i].append(std::nan(""));
                continue;
            }
            const Unit* unit = unitComboBoxes.value(i) ? unitComboBoxes.at(i)->getUnit() : nullptr;
            parsedValues[i].append(unit ? unit->toSI(value) : value);
        }
    }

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

void CsvVectorImporter::slot_accept()
{
    // A file that gave no data line would empty every channel: told, and the dialog stays.
    if (csvFile && !channels.isEmpty() && parsedValues.value(0).isEmpty()) {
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
    if (!badCell.isEmpty()) {
        showError(tr("The file %1 holds no number in %2; nothing was imported.")
                      .arg(QDir::toNativeSeparators(csvFile->fileName()), badCell),
                  this);
        return;
    }
    for (int i = 0; i < channels.size(); ++i)
        if (channels.at(i))
            channels.at(i)->getRawValuesForWrite() = parsedValues.value(i);
    accept();
}
