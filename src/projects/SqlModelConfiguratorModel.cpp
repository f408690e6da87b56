/*
 * Presents the field descriptors of a table model as an editable grid and keeps them in step with
 * an XML file. The descriptors are the single store: data reads them through editValue, setData
 * writes into them, and this class holds no copy. A row number here is both the field id and the
 * column number in the table model, so a change is announced on both models. Loading has to come
 * before saving, because it is loading that gives the file member its name; until then a save
 * request is ignored.
 */
#include "projects/SqlModelConfiguratorModel.h"

#include "lib/AtomicFileWrite.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/RegularFile.h"
#include "lib/XmlInput.h"
#include "lib/ui/AppColors.h"
#include "projects/CustomSqlTableModel.h"

#include <QBrush>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// A number attribute: absent or not a decimal integer reads 0.
int configuratorIntAttribute(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok);
    return ok ? value : 0;
}

// Decides whether the two unit cells can be edited: fields with an integer or unitless quantity
// have them disabled.
bool configuratorHasUnitChoice(const TableModelFieldDescriptor* d)
{
    return d->quantity != QuantityUnitless && d->quantity != QuantityInteger;
}

// No default: nothing stored, or the empty text the files hold for "none".
bool configuratorNoDefault(const QVariant& value)
{
    // The emptiness test applies to strings alone, so a numeric 0, a false or the text "0" still
    // counts as a default.
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

} // namespace

SqlModelConfiguratorModel::SqlModelConfiguratorModel(QObject* parent, CustomSqlTableModel* tableModel)
    : QAbstractTableModel(parent)
    , tableModel(tableModel)
    , file(new QFile(this))
{
    // Lets the table model ask for a save when settings change outside this grid.
    if (tableModel)
        connect(tableModel, &CustomSqlTableModel::signal_requestModelConfigurationSave, this,
                &SqlModelConfiguratorModel::slot_saveConfigurationToFile);
}

// Hands out a writable descriptor even though the method is const, since the descriptor belongs to
// the table model; setData relies on this.
TableModelFieldDescriptor* SqlModelConfiguratorModel::descriptorOf(int row) const
{
    return tableModel ? tableModel->descriptor(row) : nullptr;
}

int SqlModelConfiguratorModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() || !tableModel ? 0 : tableModel->columnCount();
}

int SqlModelConfiguratorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The one rule for what may be changed; data greys cells by it and flags derives its item flags
// from it.
bool SqlModelConfiguratorModel::isCellEnabled(const QModelIndex& index) const
{
    const TableModelFieldDescriptor* d = index.isValid() ? descriptorOf(index.row()) : nullptr;
    if (!d || (d->flags & TableFieldFlag_Internal))
        return false;
    // Either flag locks both visibility columns.
    const bool visibilityLocked = d->flags & (TableFieldFlag_FixedVisibility | TableFieldFlag_RuntimeVisibility);
    switch (index.column()) {
    case ColumnVisibleInTable:
        return !visibilityLocked;
    case ColumnVisibleInEditor:
        return !visibilityLocked && (d->flags & TableFieldFlag_UserField);
    case ColumnDefaultValue:
        return d->flags & TableFieldFlag_UserField;
    case ColumnUnit:
    case ColumnUnit2:
        return configuratorHasUnitChoice(d);
    case ColumnDecimals:
    case ColumnDecimals2:
        return d->dataType == SQLiteDataType::Real;
    default:
        return false;
    }
}

// Supplies EditRole and most of DisplayRole, so what it returns must be readable as text as well
// as usable by an editor.
QVariant SqlModelConfiguratorModel::editValue(const QModelIndex& index, const TableModelFieldDescriptor* d) const
{
    switch (index.column()) {
    case ColumnVisibleInTable:
        return d->hiddenInTable ? tr("hidden") : tr("visible");
    case ColumnVisibleInEditor:
        // A field without the user flag reads as hidden whatever its stored hiddenInEditor says;
        // the UserRole branch of data returns the stored flag instead.
        return (d->flags & TableFieldFlag_UserField) && !d->hiddenInEditor ? tr("visible") : tr("hidden");
    case ColumnDefaultValue: {
        const QVariant value = d->defaultValue;
        if (configuratorNoDefault(value))
            return value;
        if (d->dataType == SQLiteDataType::Enum) {
            bool ok = false;
            const qlonglong i = value.toLongLong(&ok);
            // An enum default is an index into the labels: with three labels 0 to 2 give a text,
            // while 3, -1 or a value that is not a number gives the placeholder.
            if (!ok || !d->enumLabels || i < 0 || i >= d->enumLabels->size())
                return tr("Unknown enumerator");
            return d->enumLabels->at(int(i));
        }
        // Real defaults are kept in SI and converted to the first unit for show. With a unit worth
        // 1000 SI units, a stored 2500 reads 2.5, and setData turns an entered 2.5 back into 2500.
        if (d->dataType == SQLiteDataType::Real)
            return d->unit ? d->unit->fromSI(value.toDouble()) : value.toDouble();
        return value;
    }
    case ColumnUnit:
        return d->unit ? d->unit->name : QString();
    case ColumnUnit2:
        return d->unit2 ? d->unit2->name : QString();
    case ColumnDecimals:
        return d->decimals;
    case ColumnDecimals2:
        return d->decimals2;
    default:
        return QVariant();
    }
}

QVariant SqlModelConfiguratorModel::data(const QModelIndex& index, int role) const
{
    const TableModelFieldDescriptor* d = index.isValid() ? descriptorOf(index.row()) : nullptr;
    if (!d || index.column() >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::EditRole:
        return editValue(index, d);
    case Qt::DisplayRole:
        // A flag field shows the same glyph for either state; the colour from ForegroundRole tells
        // them apart. A real number is formatted with the first decimals setting, and a missing
        // default stays blank instead of becoming 0.
        if (index.column() == ColumnDefaultValue) {
            if (d->dataType == SQLiteDataType::Flag)
                return QStringLiteral("\u2691");
            if (d->dataType == SQLiteDataType::Real) {
                const QVariant value = editValue(index, d);
                return configuratorNoDefault(value) ? QString() : formatNumber(value.toDouble(), d->decimals);
            }
        }
        return editValue(index, d);
    case Qt::BackgroundRole:
        if (!isCellEnabled(index))
            return QBrush(AppColors::grayColor);
        return QVariant();
    case Qt::ForegroundRole:
        if (index.column() == ColumnDefaultValue && d->dataType == SQLiteDataType::Flag)
            return QBrush(editValue(index, d).toBool() ? AppColors::brightRed : AppColors::grayColor);
        return QVariant();
    // The raw flags, true meaning hidden, for the double-click toggle in the view.
    case Qt::UserRole:
        if (index.column() == ColumnVisibleInTable)
            return d->hiddenInTable;
        if (index.column() == ColumnVisibleInEditor)
            return d->hiddenInEditor;
        return QVariant();
    default:
        return QVariant();
    }
}

bool SqlModelConfiguratorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Both roles store the value the same way; others are refused before the descriptor is
    // touched.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    TableModelFieldDescriptor* d = index.isValid() ? descriptorOf(index.row()) : nullptr;
    if (!d)
        return false;
    switch (index.column()) {
    case ColumnVisibleInTable:
        // The value means hidden, not visible: true hides the field.
        d->hiddenInTable = value.toBool();
        break;
    case ColumnVisibleInEditor:
        d->hiddenInEditor = value.toBool();
        break;
    case ColumnDefaultValue:
        if (d->dataType == SQLiteDataType::Real)
            d->defaultValue = d->unit ? d->unit->toSI(value.toDouble()) : value.toDouble();
        else
            d->defaultValue = value;
        break;
    case ColumnUnit:
    case ColumnUnit2: {
        // The value must carry a Unit pointer. The unit name that data returns for this cell is
        // not accepted back, and a refusal leaves without signals or a save.
        const Unit* unit = value.value<const Unit*>();
        if (!unit)
            return false;
        (index.column() == ColumnUnit ? d->unit : d->unit2) = unit;
        break;
    }
    case ColumnDecimals:
        // Out-of-range counts are pulled to the limit: 25 becomes 10 and -25 becomes -10.
        d->decimals = std::clamp(value.toInt(), -MaxDecimals, MaxDecimals);
        break;
    case ColumnDecimals2:
        d->decimals2 = std::clamp(value.toInt(), -MaxDecimals, MaxDecimals);
        break;
    default:
        return false;
    }
    const int fieldId = index.row();
    // tableModel cannot be null here, because the descriptor came from it. The descriptor is
    // already updated, so receivers read the new value.
    emit tableModel->signal_descriptorChanged(fieldId);
    // The table's header shows the unit and its cached cell texts follow it.
    emit tableModel->headerDataChanged(Qt::Horizontal, fieldId, fieldId);
    emit headerDataChanged(Qt::Vertical, fieldId, fieldId);
    // The whole row is reported because cells depend on each other: a new unit or decimals count
    // also changes the text of the default value.
    emit dataChanged(this->index(fieldId, 0), this->index(fieldId, ColumnCount - 1));
    slot_saveConfigurationToFile();
    return true;
}

QVariant SqlModelConfiguratorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        switch (section) {
        case ColumnVisibleInTable:
            return tr("Visibility in table");
        case ColumnVisibleInEditor:
            return tr("Visibility in editor");
        case ColumnDefaultValue:
            return tr("Default value");
        case ColumnUnit:
            return tr("Unit");
        case ColumnDecimals:
            return tr("Decimals");
        case ColumnUnit2:
            return tr("Second unit");
        case ColumnDecimals2:
            return tr("Second unit decimals");
        default:
            return QVariant();
        }
    }
    // Row titles are the table's own column titles, which is why setData also reports a vertical
    // header change.
    if (!tableModel || section < 0 || section >= tableModel->columnCount())
        return QVariant();
    return tableModel->headerData(section, Qt::Horizontal, Qt::DisplayRole);
}

Qt::ItemFlags SqlModelConfiguratorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEnabled the cell can be neither edited nor toggled.
    if (!isCellEnabled(index))
        return Qt::ItemIsSelectable;
    // Not editable, so no text editor opens over a cell that is switched by double click.
    if (index.column() == ColumnVisibleInTable || index.column() == ColumnVisibleInEditor)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void SqlModelConfiguratorModel::loadConfigurationFromFile(const QString& path, const QString& defaultPath)
{
    if (!tableModel)
        return;
    const bool userFileExists = QFileInfo::exists(path);
    // The file member points at the source only while reading; it is set to the user's path
    // further down.
    file->setFileName(userFileExists ? path : defaultPath);
    QDomDocument document;
    QString text;
    QString error;
    const QString source = QDir::toNativeSeparators(file->fileName());
    // Read like every other definition file: size cap, no entities.
    const bool parsed
        = XmlInput::readText(file, source, &text, &error) && XmlInput::parse(document, text, source, &error);
    if (!parsed) {
        // A source that does not exist is no error worth a warning; the fields then just keep
        // their settings.
        if (QFileInfo::exists(file->fileName()))
            qWarning().noquote() << Q_FUNC_INFO << error;
        // An emptied document has no field elements, so the loop below changes nothing. The file
        // is closed before the rename, as Windows generally refuses to move an open file. A
        // default file that does not read stays where it is.
        document = QDomDocument();
        file->close();
        if (userFileExists)
            setAsideUnreadable(path, error);
    }

    const int fieldCount = tableModel ? tableModel->columnCount() : 0;
    const QDomElement fields = document.firstChildElement(QStringLiteral("fields"));
    for (QDomElement element = fields.firstChildElement(QStringLiteral("field")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("field"))) {
        // Fields are matched by key, so their order in the file does not matter. Unknown keys are
        // skipped, and fields the file lacks keep their current settings.
        const int id = tableModel->getFieldIdByKey(element.attribute(QStringLiteral("key")));
        TableModelFieldDescriptor* d = id >= 0 && id < fieldCount ? tableModel->descriptor(id) : nullptr;
        if (!d)
            continue;
        d->unit = Units::getUnit(d->quantity, element.attribute(QStringLiteral("unit")));
        // Without a unit2 attribute the second unit follows the first, which therefore has to be
        // read before it. An attribute that is present but empty is still looked up.
        d->unit2 = element.hasAttribute(QStringLiteral("unit2"))
            ? Units::getUnit(d->quantity, element.attribute(QStringLiteral("unit2")))
            : d->unit;
        // A count beyond the editors' range would format gigabytes at every paint.
        d->decimals
            = std::clamp(configuratorIntAttribute(element, QStringLiteral("decimals")), -MaxDecimals, MaxDecimals);
        d->decimals2
            = std::clamp(configuratorIntAttribute(element, QStringLiteral("decimals2")), -MaxDecimals, MaxDecimals);
        // A missing attribute reads 0 and so means visible; any other integer than 0 hides the
        // field.
        d->hiddenInTable = configuratorIntAttribute(element, QStringLiteral("hiddenInTable")) != 0;
        d->hiddenInEditor = configuratorIntAttribute(element, QStringLiteral("hiddenInEditor")) != 0;
        // Kept as text, and a missing attribute gives the empty text that configuratorNoDefault
        // takes as no default.
        d->defaultValue = element.attribute(QStringLiteral("defaultValue"));
    }
    file->close();
    // Needed after reading the default file too, or the next save would write over it.
    file->setFileName(path);

    // The descriptors have already changed; the empty reset just makes attached views read
    // everything again.
    beginResetModel();
    endResetModel();
    for (int id = 0; id < fieldCount; ++id)
        emit tableModel->signal_descriptorChanged(id);
    // Without fields the range would run from 0 to -1.
    if (fieldCount > 0)
        emit tableModel->headerDataChanged(Qt::Horizontal, 0, fieldCount - 1);
}

// Takes the error by value because it is completed with a full stop and then placed before a
// second sentence in the message.
void SqlModelConfiguratorModel::setAsideUnreadable(const QString& path, QString error)
{
    if (!error.endsWith(QLatin1Char('.')))
        error += QLatin1Char('.');
    // Moved, not copied: the next save must not write over what the user had.
    const QFileInfo source(path);
    // The caller checked mere existence, which a folder also passes; a folder is left in place and
    // reported as not movable.
    if (source.isFile()) {
        const QDir folder = source.dir();
        // Hidden and system entries are listed too, since QFile::rename refuses a target name that
        // already exists.
        const QString aside
            = folder.filePath(makeUniqueName(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
                                             source.fileName() + QStringLiteral(".unreadable")));
        if (QFile::rename(path, aside)) {
            qWarning().noquote() << Q_FUNC_INFO << "unreadable" << path << "moved to" << aside;
            showError(tr("%1 It was set aside as %2; the default field settings are used.")
                          .arg(error, QDir::toNativeSeparators(aside)));
            return;
        }
    }
    qWarning().noquote() << Q_FUNC_INFO << "unreadable" << path << "could not be moved aside";
    showError(tr("%1 It could not be set aside; the default field settings are used.").arg(error));
}

void SqlModelConfiguratorModel::slot_saveConfigurationToFile()
{
    if (!tableModel || file->fileName().isEmpty())
        return;
    const QString name = file->fileName();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("fields"));
    document.appendChild(root);
    // The document is built anew from the descriptors, internal fields included, so elements with
    // unknown keys from a loaded file are not carried over.
    for (int id = 0; id < tableModel->columnCount(); ++id) {
        const TableModelFieldDescriptor* d = tableModel->descriptor(id);
        if (!d)
            continue;
        QDomElement element = document.createElement(QStringLiteral("field"));
        element.setAttribute(QStringLiteral("key"), d->key);
        // Written for people reading the file; loading goes by the key and ignores this.
        element.setAttribute(QStringLiteral("name"), d->title);
        element.setAttribute(QStringLiteral("unit"), d->unit ? d->unit->name : QString());
        element.setAttribute(QStringLiteral("unit2"), d->unit2 ? d->unit2->name : QString());
        element.setAttribute(QStringLiteral("decimals"), QString::number(d->decimals));
        element.setAttribute(QStringLiteral("decimals2"), QString::number(d->decimals2));
        element.setAttribute(QStringLiteral("hiddenInTable"),
                             d->hiddenInTable ? QStringLiteral("1") : QStringLiteral("0"));
        element.setAttribute(QStringLiteral("hiddenInEditor"),
                             d->hiddenInEditor ? QStringLiteral("1") : QStringLiteral("0"));
        // A real default is written in SI, so changing the unit later does not alter its meaning.
        element.setAttribute(QStringLiteral("defaultValue"), d->defaultValue.toString());
        root.appendChild(element);
    }

    QString error;
    // A failed write is reported but not rolled back: the descriptors keep the new settings, and
    // the next save tries to write them all again.
    if (!writeFileAtomically(name, document.toByteArray(1), &error)) {
        qDebug().noquote() << "Error writing " + name << error;
        showError(tr("Cannot save the table settings %1:\n%2").arg(QDir::toNativeSeparators(name), error), mainWindow);
    }
}
