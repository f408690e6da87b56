/*
 * Holds the channel setups of one table, run or analyze, and offers them as a read-only Qt table
 * model with import, export and delayed saving. Files are first read into plain parsed structures,
 * possibly on a worker thread, and then applied on the table's own thread, where getSetup() finds
 * or appends a row for each key. A change signalled by a setup refreshes its row, spreads shared
 * values through its group and restarts the save timer, which ends in slot_saveToFile(). While a
 * background load is pending the table is still empty, so methods that need its rows or file state
 * call finishLoad() first.
 */
#include "channels/ChannelSetupModel.h"

#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/AtomicFileWrite.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/RegularFile.h"
#include "lib/XmlInput.h"
#include "lib/ui/AppColors.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/tableview/MyTableView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMetaMethod>
#include <QSignalBlocker>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QColor greyBackground(220, 220, 220);
const QColor greenBackground(178, 223, 138);

// Makes a relative and an absolute spelling of one file compare equal. Symbolic links are not
// resolved, so a link and its target still count as different paths.
QString cleanPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Writes an element with its attributes in a fixed order ("key" first, the others
// by name): the DOM keeps them in hash order, which changes from process to process.
void writeSetupElement(QXmlStreamWriter& writer, const QDomElement& element)
{
    writer.writeStartElement(element.tagName());
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    // If exactly one of the two names is "key", that one sorts first; otherwise plain string order
    // decides. The names "unit", "key", "color" come out as "key", "color", "unit".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aKey = a == QLatin1String("key");
        const bool bKey = b == QLatin1String("key");
        return aKey != bKey ? aKey : a < b;
    });
    for (const QString& name : std::as_const(names))
        writer.writeAttribute(name, element.attribute(name));
    // Children keep their document order and elements recurse. Nodes that are neither elements nor
    // text, such as comments, are not written.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            writeSetupElement(writer, child.toElement());
        else if (child.isText())
            writer.writeCharacters(child.nodeValue());
    }
    writer.writeEndElement();
}

// The qualified name keeps a prefix as part of the name, which fits a reader running with
// namespace processing off.
void copyAttributes(const QXmlStreamAttributes& attributes, QDomElement* element)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        element->setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
}

void copyAttributes(const QXmlStreamReader& reader, QDomElement* element)
{
    copyAttributes(reader.attributes(), element);
}

// The content of the element the reader stands in, from the token just read
// (`token`) to its end tag, appended to `element` as QDomDocument::setContent
// builds it; the reader ends on the end tag.
void readContent(QXmlStreamReader& reader, QDomDocument& document, QDomElement& element,
                 QXmlStreamReader::TokenType token);

// The element the reader stands on, with its attributes, child elements and text,
// as QDomDocument::setContent builds it; the reader ends on its end tag.
QDomElement readElement(QXmlStreamReader& reader, QDomDocument& document)
{
    // The name and attributes have to be taken before readNext(), which moves the reader off the
    // start tag. This function and readContent() call each other once per nesting level, so the
    // recursion is as deep as the XML.
    QDomElement element = document.createElement(reader.qualifiedName().toString());
    copyAttributes(reader, &element);
    if (!reader.atEnd())
        readContent(reader, document, element, reader.readNext());
    return element;
}

// The first token comes in as a parameter because the caller has already consumed it, either to
// look ahead or to step off the start tag.
void readContent(QXmlStreamReader& reader, QDomDocument& document, QDomElement& element,
                 QXmlStreamReader::TokenType token)
{
    for (;;) {
        switch (token) {
        case QXmlStreamReader::StartElement:
            // readElement() returns with the reader on the child's end tag. The readNext() at the
            // bottom of the loop therefore continues with the next sibling, and the EndElement
            // case is reached only for the element being filled.
            element.appendChild(readElement(reader, document));
            break;
        case QXmlStreamReader::EndElement:
            return;
        case QXmlStreamReader::Characters:
            // CDATA is tested first, so a section is kept even when it holds only blanks. Ordinary
            // text of whitespace alone, such as indentation between tags, is dropped.
            if (reader.isCDATA())
                element.appendChild(document.createCDATASection(reader.text().toString()));
            else if (!reader.isWhitespace())
                element.appendChild(document.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
        // atEnd() is also true after a parse error, so the loop ends on truncated input instead of
        // waiting for an end tag that does not come.
        if (reader.atEnd())
            return;
        token = reader.readNext();
    }
}

} // namespace

ChannelSetupModel::ChannelSetupModel(int type, QObject* parent)
    : QAbstractTableModel(parent)
{
    // Any type other than Analyze gives the run table. The root key is written into the saved XML
    // and compared on checked imports, while the name is what the server downloader is asked for.
    if (type == Analyze) {
        m_rootKey = QStringLiteral("analyze");
        m_name = QStringLiteral("channelsettings_analyze");
    } else {
        m_rootKey = QStringLiteral("run");
        m_name = QStringLiteral("channelsettings");
    }
    // Each start() on a single-shot timer that is already running begins the delay anew, so a
    // burst of changes leads to one write, SaveDelayMs after the last of them.
    saveTimer = new QTimer(this);
    saveTimer->setSingleShot(true);
    saveTimer->setInterval(SaveDelayMs);
    connect(saveTimer, &QTimer::timeout, this, &ChannelSetupModel::slot_saveToFile);
    // Creates the member lists for group IDs 0 to 5, so a valid ID can index the list directly.
    // Group 0 has a list too, but slot_channelSetupChanged() spreads values only within groups 1
    // to 5.
    for (int i = 0; i < 6; ++i)
        groups.append(QList<ChannelSetup*>());
}

ChannelSetupModel::~ChannelSetupModel()
{
    // A load still running reads files only: it ends, and nothing takes it.
    if (loadPending)
        pendingLoad.waitForFinished();
}

// One hook serves all tables. It is returned by reference so that other code can install the
// editor, and users must test isSet() before calling it.
ChannelSetupModel::SetupEditorHook& ChannelSetupModel::setupEditor()
{
    static SetupEditorHook hook;
    return hook;
}

ChannelSetupModel::ServerDownloaderHook& ChannelSetupModel::serverDownloader()
{
    static ServerDownloaderHook hook;
    return hook;
}

const QStringList& ChannelSetupModel::rowKeys() const
{
    finishLoad();
    return keys;
}

QString ChannelSetupModel::fileName() const
{
    finishLoad();
    return filePath;
}

bool ChannelSetupModel::isSavePending() const
{
    finishLoad();
    return saveTimer->isActive();
}

// ---- views -------------------------------------------------------------------------

MyTableView* ChannelSetupModel::attachedView() const
{
    return view.data();
}

// Only one view is served at a time: the connections of the former view are cut before the new one
// is wired. Passing null just detaches. A pending load is finished first, so the view meets a
// filled table.
void ChannelSetupModel::attachView(MyTableView* newView)
{
    finishLoad();
    if (view)
        disconnect(view, nullptr, this, nullptr);
    view = newView;
    if (!view)
        return;
    // Return and Enter open the editor for the current row; a negative row means there is none.
    connect(view, &MyTableView::signal_keyEvent, this, [this](const QList<int>&, int currentRow, int key, int) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentRow >= 0)
            editSetup(currentRow);
    });
    connect(view, &MyTableView::signal_doubleClicked, this, [this](int row) {
        if (row >= 0)
            editSetup(row);
    });
    connect(view, &MyTableView::signal_contextMenuEvent, this,
            [this](const QList<int>& rowsSorted, int, const QPoint& globalPosition) {
                showContextMenu(rowsSorted, globalPosition);
            });
}

// ---- setups ------------------------------------------------------------------------

ChannelSetup* ChannelSetupModel::getSetup(const QString& key, const QString& displayName, int quantity,
                                          const ChannelSetup* templateSetup)
{
    // Finds the setup of a key or creates it. A quantity of -1 means that the caller states none:
    // a found setup then keeps its type and unit, and a new one without a template starts with
    // type 0. An empty key gives null.
    finishLoad();
    if (key.isEmpty())
        return nullptr;

    ChannelSetup* setup = setups.value(key, nullptr);
    const bool created = setup == nullptr;
    if (created) {
        if (templateSetup) {
            setup = new ChannelSetup(this, templateSetup);
            if (!displayName.isEmpty())
                setup->displayName = displayName;
        } else {
            setup = new ChannelSetup(this, nullptr);
            setup->displayName = displayName;
            setup->unitType = static_cast<Quantity>(quantity == -1 ? 0 : quantity);
            setup->unit = Units::defaultUnit(quantity);
        }
        setup->key = key;
    }

    // A differing quantity also resets the unit, since the old unit belongs to the old quantity.
    // This applies to found setups too: applyDocument() passes 0, so an existing setup of type 3
    // returns to type 0 and its default unit before its XML is read.
    if (quantity != -1 && quantity != setup->unitType) {
        setup->unitType = static_cast<Quantity>(quantity);
        setup->unit = Units::defaultUnit(quantity);
    }
    // The template's flags are copied on every call that has a template, not just when the setup
    // is created.
    if (templateSetup)
        setup->flags = templateSetup->flags;
    setup->normalize();

    // Rows are only ever appended, so the position stored in rowOfKey stays valid: with three keys
    // present, the new one gets row 3. setups, keys and rowOfKey must change together between the
    // begin and end calls. The signal is connected last, so the assignments above cannot reach
    // slot_channelSetupChanged().
    if (created) {
        const int row = int(keys.size());
        beginInsertRows(QModelIndex(), row, row);
        setups.insert(key, setup);
        keys.append(key);
        rowOfKey.insert(key, row);
        endInsertRows();
        connect(setup, &ChannelSetup::signal_setupChanged, this, &ChannelSetupModel::slot_channelSetupChanged);
        saveTimer->start();
    }
    return setup;
}

void ChannelSetupModel::addSetupToGroup(int groupId, const QString& key, int quantity)
{
    // Creates the setup if the key is new, and this comes before the group check, so an invalid
    // group ID still leaves the setup in the table.
    ChannelSetup* setup = getSetup(key, QString(), quantity, nullptr);
    if (!setup)
        return;
    if (groupId < 0 || groupId > 5) {
        qDebug() << "addSetupToGroup invalid group ID" << groupId << key;
        return;
    }
    // A setup belongs to one group: drop it from any other member list.
    for (int g = 0; g < groups.size(); ++g)
        if (g != groupId)
            groups[g].removeAll(setup);
    setup->groupId = groupId;
    if (!groups[groupId].contains(setup))
        groups[groupId].append(setup);
    // The signal runs slot_channelSetupChanged() with this setup as sender. In groups 1 to 5 the
    // newcomer thus hands its unit, decimals and filter to the members already there, not the
    // other way round.
    emit setup->signal_setupChanged();
}

QList<ChannelSetup*> ChannelSetupModel::getAllSetups() const
{
    finishLoad();
    return setups.values();
}

// Returns a copy of the list, which the caller can keep while the groups change. An ID outside the
// range gives an empty list.
QList<ChannelSetup*> ChannelSetupModel::groupMembers(int groupId) const
{
    finishLoad();
    if (groupId < 0 || groupId >= groups.size())
        return {};
    return groups.at(groupId);
}

// Opens the installed editor for a row. A row outside the table does nothing, and without an
// editor there is just a debug line. The last argument tells the editor whether this is the
// analyze table.
void ChannelSetupModel::editSetup(int row)
{
    finishLoad();
    if (row < 0 || row >= keys.size())
        return;
    ChannelSetup* setup = setups.value(keys.at(row));
    const SetupEditorHook& editor = setupEditor();
    if (!editor.isSet()) {
        qDebug() << Q_FUNC_INFO << "no channel-setup editor available for" << setup->key;
        return;
    }
    editor(setup, true, m_rootKey == QLatin1String("analyze"));
}

void ChannelSetupModel::slot_channelSetupChanged()
{
    // The changed setup is known only through sender(), so the slot works through a signal
    // connection; called directly it finds no sender and returns.
    auto* setup = qobject_cast<ChannelSetup*>(sender());
    if (!setup)
        return;

    // Each member's signal enters this slot again. The flag stops that inner call from spreading
    // values back, which would recurse without end, but still lets it refresh the member's row. If
    // A changes in a group of A, B and C, the rows of B and C are announced first and then that of
    // A.
    if (!propagating && setup->groupId >= 1 && setup->groupId <= 5) {
        propagating = true;
        // The loop runs over a copy, so a receiver of a member's signal may alter the group lists
        // without disturbing it.
        const QList<ChannelSetup*> members = groups.at(setup->groupId);
        for (ChannelSetup* member : members) {
            if (member == setup)
                continue;
            member->unit = setup->unit;
            member->decimals = setup->decimals;
            member->filter = setup->filter;
            emit member->signal_setupChanged();
        }
        propagating = false;
    }

    // A key without a row gives -1 and skips the view update, but the save is still scheduled.
    const int row = rowOfKey.value(setup->key, -1);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    saveTimer->start();
}

// ---- context menu ----------------------------------------------------------------------

MyMenu* ChannelSetupModel::createContextMenu(const QList<int>& selectedRows, QWidget* parent)
{
    finishLoad();
    auto* menu = new MyMenu(parent);
    // Edit is offered for the first selected row only, and left out when that row is not in the
    // table. The row number is copied into the lambda because the list does not outlive this call.
    if (!selectedRows.isEmpty() && selectedRows.first() >= 0 && selectedRows.first() < keys.size()) {
        const int row = selectedRows.first();
        connect(menu->addAction(tr("Edit")), &QAction::triggered, this, [this, row] { editSetup(row); });
    }
    connect(menu->addAction(QIcon::fromTheme(QStringLiteral("document-save")), tr("Export all")), &QAction::triggered,
            this, &ChannelSetupModel::savePreset);
    connect(menu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("Import all")), &QAction::triggered,
            this, &ChannelSetupModel::loadPreset);
    // Without the online library the entry is shown disabled.
    QAction* fromServer = menu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("Import from server"));
    fromServer->setEnabled(serverDownloader().isSet());
    connect(fromServer, &QAction::triggered, this, &ChannelSetupModel::importFromServer);
    connect(menu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("Load default")), &QAction::triggered,
            this, &ChannelSetupModel::loadDefault);
    return menu;
}

void ChannelSetupModel::showContextMenu(const QList<int>& selectedRows, const QPoint& globalPos)
{
    MyMenu* menu = createContextMenu(selectedRows, view);
    // The triggered action runs its command through the connections above.
    menu->exec(globalPos);
    // exec() returns when the menu closes. deleteLater() puts off the deletion until control is
    // back in the event loop, so an action still being delivered does not lose its menu.
    menu->deleteLater();
}

// ---- item model ------------------------------------------------------------------------

int ChannelSetupModel::rowCount(const QModelIndex& parent) const
{
    // The setup count equals the key count because getSetup() adds to both together. A valid
    // parent has no rows, as the table is flat.
    finishLoad();
    return parent.isValid() ? 0 : int(setups.size());
}

int ChannelSetupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChannelSetupModel::editValue(const ChannelSetup* s, int column) const
{
    // The case numbers are the values of ChannelSetupDescriptor::Field, so the two must be
    // renumbered together. Column 19, AlarmGate, has no case and yields an empty value. Numbers
    // are returned as stored, without unit conversion.
    switch (column) {
    case 0:
        return s->key;
    case 1:
        return s->groupId;
    case 2: {
        const QStringList& names = Units::quantityNames();
        const int q = int(s->unitType);
        // The stored type indexes the name list, so a value outside the list gives an empty text
        // rather than an invalid access.
        return q >= 0 && q < names.size() ? names.at(q) : QString();
    }
    case 3:
        return s->getLabelsText();
    case 4:
        return s->hide;
    case 5:
        return s->displayName;
    case 6:
        return s->unitName();
    case 7:
        return s->decimals;
    case 8:
        // A setup without a valid color reads as black here, while the background role leaves its
        // cell unpainted.
        return s->color.isValid() ? s->color.name(QColor::HexRgb) : QStringLiteral("#000000");
    case 9:
        return s->autorangeMin;
    case 10:
        return s->autorangeMax;
    case 11:
        return s->minAutorangeSpan;
    case 12:
        return s->rangeMin;
    case 13:
        return s->rangeMax;
    case 14:
        return s->warningLow;
    case 15:
        return s->warningHigh;
    case 16:
        return s->alarmLow;
    case 17:
        return s->alarmHigh;
    case 18:
        return s->alarmDelay;
    case 20:
        return s->filter;
    case 21:
        return s->sampling == 0 ? QStringLiteral("SH") : QStringLiteral("I");
    case 22:
        return s->timeOffset;
    case 23:
        return s->comment;
    default:
        return QVariant();
    }
}

QVariant ChannelSetupModel::data(const QModelIndex& idx, int role) const
{
    finishLoad();
    // Column and row are both checked because a view may still ask with an index that no longer
    // fits the table.
    if (!idx.isValid() || idx.row() < 0 || idx.row() >= keys.size() || idx.column() < 0 || idx.column() >= ColumnCount)
        return QVariant();
    const ChannelSetup* s = setups.value(keys.at(idx.row()));
    if (!s)
        return QVariant();
    const int column = idx.column();

    switch (role) {
    case Qt::EditRole:
        return editValue(s, column);
    case Qt::DisplayRole:
    case Qt::UserRole: {
        // Columns 11 to 17, from the minimum span to the upper alarm limit, are converted to the
        // setup's unit. With factor 1.8 and offset 32, a range limit of 100 is shown as 212, but a
        // minimum span of 10 as 18. Without a unit the factor is 1 and the offset 0, so the value
        // stays as stored.
        if (column >= 11 && column <= 17) {
            const double si = editValue(s, column).toDouble();
            const double factor = s->unit ? s->unit->factor : 1.0;
            const double offset = s->unit ? s->unit->offset : 0.0;
            // The minimum span is a difference: a unit offset does not apply.
            const double shown = column == 11 ? si * factor : si * factor + offset;
            return formatNumber(shown, s->decimals) + QLatin1Char(' ') + s->unitName();
        }
        return editValue(s, column);
    }
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 5)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The order of these tests sets the priority. The color cell shows its own color even in a
        // hidden row, and hiding greys the other cells before the autorange colors are considered.
        // After that, an end on autorange has its flag green and its fixed limit grey, and the
        // minimum span is grey when neither end is on autorange.
        if (column == 8)
            return s->color.isValid() ? QVariant(s->color) : QVariant();
        if (s->hide)
            return greyBackground;
        if (column == 9 && s->autorangeMin)
            return greenBackground;
        if (column == 10 && s->autorangeMax)
            return greenBackground;
        if (column == 11 && !s->autorangeMin && !s->autorangeMax)
            return greyBackground;
        if (column == 12 && s->autorangeMin)
            return greyBackground;
        if (column == 13 && s->autorangeMax)
            return greyBackground;
        return QVariant();
    case Qt::ForegroundRole:
        if (column == 8 && s->color.isValid())
            return AppColors::textColorFor(s->color);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ChannelSetupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        // Fetching the titles fills the descriptor table if nothing has done so yet. Vertical
        // headers show the row number counted from 0.
        const QStringList& titles = ChannelSetupDescriptor::titles();
        return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
    }
    return section;
}

Qt::ItemFlags ChannelSetupModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool ChannelSetupModel::setData(const QModelIndex&, const QVariant&, int)
{
    return true; // read-only: edits go through the setup dialog
}

bool ChannelSetupModel::removeRows(int, int, const QModelIndex&)
{
    return true; // rows are never removed while the program runs
}

// ---- files -----------------------------------------------------------------------------

QString ChannelSetupModel::toXml() const
{
    // The text depends on the setups alone: rows follow the key order and writeSetupElement()
    // sorts the attributes. slot_saveToFile() relies on this when it compares the result byte by
    // byte with the last file content.
    finishLoad();
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("variables"));
    root.setAttribute(QStringLiteral("key"), m_rootKey);
    doc.appendChild(root);
    for (const QString& key : keys) {
        QDomElement element = doc.createElement(QStringLiteral("variable"));
        element.setAttribute(QStringLiteral("key"), key);
        // The result is used without a null check, which holds as long as every entry of keys has
        // its setup, as getSetup() ensures.
        setups.value(key)->writeXml(element);
        root.appendChild(element);
    }
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    writeSetupElement(writer, root);
    writer.writeEndDocument();
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1); // the writer's line break before the first element
    return text;
}

bool ChannelSetupModel::writeDocument(const QString& path)
{
    const QByteArray bytes = toXml().toUtf8();
    QString error;
    const bool ok = writeFileAtomically(path, bytes, &error);
    // Only a write to the table's own file updates the remembered content; an exported preset must
    // not make the table look saved. After a failed write the old content stays, so a later save
    // does not mistake the change for one already on disk.
    if (ok && cleanPath(path) == cleanPath(filePath))
        fileContent = bytes;
    if (!ok) {
        qDebug() << Q_FUNC_INFO << ("Error writing " + path + " file") << error;
        const QString message = QStringLiteral("Error writing %1 file: %2").arg(QDir::toNativeSeparators(path), error);
        emit signal_saveFailed(message);
        showError(message, mainWindow);
    }
    return ok;
}

bool ChannelSetupModel::slot_saveToFile()
{
    // The load has to finish before the timer is stopped, because applying it creates setups and
    // so starts the timer. Stopping it here also spares a second write when the save was called
    // directly.
    finishLoad();
    saveTimer->stop();
    if (filePath.isEmpty())
        return false;
    // saveBlocked is set while loading, when the existing file could be neither used nor copied
    // aside. It lasts until the next load from files.
    if (saveBlocked) {
        qDebug() << Q_FUNC_INFO << "not saving over the unreadable" << filePath;
        return false;
    }
    // An empty table more likely means that nothing was loaded than that everything was meant to
    // go, so an existing file is not replaced by it. If no file exists, the empty table is
    // written.
    if (setups.isEmpty() && QFileInfo::exists(filePath)) {
        qDebug() << Q_FUNC_INFO << "not saving an empty table over" << filePath;
        return false;
    }
    // Nothing changed since the file was read or written: leave it as it is.
    if (!fileContent.isNull() && toXml().toUtf8() == fileContent && QFileInfo::exists(filePath))
        return true;
    return writeDocument(filePath);
}

// ---- reading, on any thread -------------------------------------------------------

// One setup element as the reader gives it: its attributes, and a document of
// its own when it has content (labels, colour steps, an alarm gate).
struct SetupElement_t
{
    // The attributes are filled for every element, so the key can be read from here whether or not
    // a document was built.
    QXmlStreamAttributes attributes;
    QDomDocument document;
    QDomElement element; // null for an element of attributes alone
};

struct ChannelSetupModel::ParsedDocument_t
{
    // Stays false for a text that does not parse and for one whose root is not "variables";
    // applyDocument() turns both down.
    bool hasRoot = false;
    QString rootKey;
    QList<SetupElement_t> elements;
};

// What importing from a device read: the document, or the text to show.
struct ChannelSetupModel::DeviceRead_t
{
    // When this is false, error holds the message to show, and logError tells whether
    // applyDeviceRead() also writes it to the log.
    bool ok = false;
    QString error;
    bool logError = false;
    ParsedDocument_t document;
};

// What a start-up load read of the table's file and, where that gives no
// table, of the default.
struct ChannelSetupModel::FileRead_t
{
    QString path;
    QString defaultPath;
    // These flags choose the branch in applyFiles(). If exists is true but read is false, the file
    // is left in place and saving is blocked; read with refused leads to a copy kept aside; read
    // without refused lets the document be applied. The error text goes with the first two.
    bool exists = false;
    bool read = false;
    bool refused = false;
    QString error;
    QByteArray content;
    ParsedDocument_t document;
    DeviceRead_t defaultRead;
};

ChannelSetupModel::ParsedDocument_t ChannelSetupModel::parseDocument(const QString& text, bool parsed)
{
    // A text that does not parse counts as no document, even if a part was read;
    // one that declares entities is not parsed at all. The whole text is checked
    // first (`parsed`: one pass of the parser, at start-up the largest part of
    // the load); then each setup element is read into a document of its own, so
    // the table's file is never held as one document (for the default file,
    // megabytes of nodes, and as many fresh pages to fault in at start-up).
    ParsedDocument_t document;
    QXmlStreamReader reader(text);
    // With namespace processing off, a prefix is simply part of the name and needs no declaration.
    // The comparisons therefore use qualifiedName().
    reader.setNamespaceProcessing(false);
    if (!parsed || !reader.readNextStartElement() || reader.qualifiedName() != QLatin1String("variables"))
        return document;
    document.hasRoot = true;
    document.rootKey = reader.attributes().value(QStringLiteral("key")).toString();
    // The root's children in order; only its own "variable" elements are setups.
    while (reader.readNextStartElement()) {
        if (reader.qualifiedName() != QLatin1String("variable")) {
            // Skips to the matching end tag, so a "variable" nested inside a foreign element is
            // not mistaken for a setup.
            reader.skipCurrentElement();
            continue;
        }
        // Most setups are an element of attributes alone: those are kept as the
        // reader gives them, without a document of their own.
        SetupElement_t element;
        // The attributes must be saved before the look-ahead below, since readNext() leaves the
        // start tag. For an element written as <variable key="a"/> the next token is already its
        // end, and no document is made.
        element.attributes = reader.attributes();
        const QXmlStreamReader::TokenType next = reader.readNext();
        if (next != QXmlStreamReader::EndElement) {
            element.element = element.document.createElement(QStringLiteral("variable"));
            copyAttributes(element.attributes, &element.element);
            // The token already consumed is handed on. readContent() stops on this element's end
            // tag, which is where readNextStartElement() has to continue to find the next sibling.
            readContent(reader, element.document, element.element, next);
        }
        document.elements.append(element);
    }
    return document;
}

ChannelSetupModel::DeviceRead_t ChannelSetupModel::readDevice(QIODevice* device)
{
    // Reads without touching the table and returns failures as text, so it can run on the worker
    // thread as well. The messages are shown later, in applyDeviceRead().
    DeviceRead_t result;
    auto* file = qobject_cast<QFile*>(device);
    const QString name = file ? file->fileName() : QString();
    // The kind of file is checked before it is opened, because opening something like a named pipe
    // can block. A missing file passes this test and fails at open() with the message below.
    if (file && !device->isOpen() && QFileInfo::exists(name) && !RegularFile::isRegular(name)) {
        result.error = RegularFile::refusal(name);
        return result;
    }
    if (!device->open(QIODevice::ReadOnly)) {
        result.error = "Can't open file " + name + " for import.";
        return result;
    }
    QString error;
    const QString source = name.isEmpty() ? tr("The channel preset") : QDir::toNativeSeparators(name);
    QString text;
    const bool read = XmlInput::readText(device, source, &text, &error);
    device->close();
    XmlInput::Check_t check;
    // The built-in tables are compiled in; every start without a file of the user's reads them.
    if (read && name.startsWith(QLatin1String(":/")))
        check.wellFormed = true;
    else if (read)
        check = XmlInput::check(text);
    if (!read || check.refused) {
        result.error = read ? XmlInput::refusal(text, source) : error;
        result.logError = true;
        return result;
    }
    // A text that is not well formed still counts as a successful read here. It yields a document
    // without a root, and the format error then comes from applyDocument().
    result.ok = true;
    result.document = parseDocument(text, check.wellFormed);
    return result;
}

ChannelSetupModel::FileRead_t ChannelSetupModel::readFiles(const QString& path, const QString& defaultPath)
{
    // Runs on either thread, so it only fills the result and leaves every decision about the table
    // to applyFiles().
    FileRead_t result;
    result.path = path;
    result.defaultPath = defaultPath;
    result.exists = QFileInfo::exists(path);
    if (result.exists) {
        // The raw bytes are kept beside the parsed document because slot_saveToFile() later
        // compares against exactly what was on disk.
        result.read = RegularFile::read(path, &result.content, &result.error, XmlInput::defaultSizeCap);
        QString text;
        bool invalidBytes = false;
        // An encoding this program cannot decode counts as unreadable: the file is left as it is.
        // Bytes not valid in their encoding do not parse: refused, so the file is kept aside.
        if (result.read
            && !XmlInput::decode(result.content, QDir::toNativeSeparators(path), &text, &result.error, &invalidBytes)) {
            // Both flags take the value of invalidBytes. True gives read and refused, so
            // applyFiles() keeps a copy; false gives not read, so it leaves the file alone and
            // blocks saving.
            result.read = result.refused = invalidBytes;
        } else if (result.read) {
            const XmlInput::Check_t check = XmlInput::check(text);
            result.refused = check.refused;
            if (check.refused)
                result.error = XmlInput::refusal(text, QDir::toNativeSeparators(path));
            else
                result.document = parseDocument(text, check.wellFormed);
        }
    }
    // Without a table from the user's file (none, unreadable, refused or without
    // its root), the default is loaded.
    if (!result.read || result.refused || !result.document.hasRoot) {
        // The default is read here rather than in applyFiles(), so that its parsing also happens
        // on the worker. The condition must cover each case in which applyFiles() ends up without
        // a loaded table.
        QFile file(defaultPath);
        result.defaultRead = readDevice(&file);
    }
    return result;
}

// ---- applying, on the table's thread -----------------------------------------------

bool ChannelSetupModel::importFromDevice(QIODevice* device, bool checkKey)
{
    if (!device)
        return false;
    // A start-up load still pending is applied first; otherwise it would later overwrite what is
    // imported now.
    finishLoad();
    return applyDeviceRead(readDevice(device), checkKey);
}

bool ChannelSetupModel::importXml(const QString& text, bool checkKey)
{
    finishLoad();
    return applyDocument(parseDocument(text, XmlInput::check(text).wellFormed), checkKey, true);
}

bool ChannelSetupModel::applyDeviceRead(const DeviceRead_t& read, bool checkKey)
{
    if (!read.ok) {
        if (read.logError)
            qDebug().noquote() << "bool ChannelSetupModel::importFromDevice(QIODevice*, bool)" << read.error;
        showError(read.error, mainWindow);
        return false;
    }
    return applyDocument(read.document, checkKey, true);
}

// Merges a document into the table: setups it lists are created or overwritten, and setups it does
// not mention stay as they are. Returns true once the root is accepted, even if locked channels
// were skipped or no element was found.
bool ChannelSetupModel::applyDocument(const ParsedDocument_t& document, bool checkKey, bool report)
{
    // The root key is compared only on checked imports, so a run preset is turned down by the
    // analyze table. With report false the caller is the one to tell the user.
    if (!document.hasRoot || (checkKey && document.rootKey != m_rootKey)) {
        qDebug() << Q_FUNC_INFO << "document key" << document.rootKey << "table key" << m_rootKey;
        if (report)
            showError(QStringLiteral("Invalid channel preset format"), mainWindow);
        return false;
    }

    // User imports (the checked ones) must not overwrite the setups of locked channels;
    // the start-up load reads the program's own file and is not checked.
    const bool checkLock = checkKey && accessControlManager.locked;
    QStringList skipped;
    for (const SetupElement_t& element : document.elements) {
        const QString key = element.attributes.value(QStringLiteral("key")).toString();
        if (key.isEmpty())
            continue;
        if (checkLock) {
            const RunChannel* channel = channels.getChannelByKey(key);
            if (channel && channel->isLocked(false)) {
                skipped.append(key);
                continue;
            }
        }
        // This has to be asked before getSetup(), which creates a missing setup and would make the
        // answer true for every key.
        const bool existed = setups.contains(key);
        ChannelSetup* setup = getSetup(key, QString(), 0, nullptr);
        if (!setup)
            continue;
        if (existed) {
            // The element's labels and colour steps replace the old ones, so an
            // import repeated does not pile them up.
            setup->labels.clear();
            setup->colorSteps.clear();
        }
        // A null element means that the setup had attributes alone, and these are read directly;
        // otherwise the attributes were copied into the element together with its content.
        if (element.element.isNull())
            setup->readXml(element.attributes);
        else
            setup->readXml(element.element);
    }
    // Skipped channels are gathered and reported in one message after the loop, one key per line.
    if (!skipped.isEmpty())
        showInfo(skipped.join(QLatin1Char('\n')) + QLatin1Char('\n')
                     + QCoreApplication::translate("RunChannel", "This channel is locked"),
                 mainWindow);
    return true;
}

void ChannelSetupModel::keepBrokenFile(const QString& path, const QString& reason)
{
    const QFileInfo info(path);
    // The copy goes next to the original: "a.xml" becomes "a_", the current time and
    // "_backup.xml".
    const QString copy = info.absoluteDir().absoluteFilePath(
        info.completeBaseName() + "_" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
        + "_backup." + info.suffix());
    // QFile::copy() does not overwrite, so a copy made within the same second is removed first.
    QFile::remove(copy);
    // Once a copy exists, saving stays allowed, and the next save may replace the unreadable
    // original.
    if (QFile::copy(path, copy)) {
        qWarning() << Q_FUNC_INFO << "unreadable" << path << "kept as" << copy;
        showError(QStringLiteral("The channel setup file %1 cannot be read. It was kept as %2; "
                                 "the built-in defaults are loaded.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy))
                      + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
                  mainWindow);
        return;
    }
    // Without a copy the original is the only one left, so saving over it is blocked.
    saveBlocked = true;
    qWarning() << Q_FUNC_INFO << "unreadable" << path << "and no copy could be made";
    showError(QStringLiteral("The channel setup file %1 cannot be read and no copy of it could be "
                             "made. The built-in defaults are loaded; changes are not saved to it.")
                      .arg(QDir::toNativeSeparators(path))
                  + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
              mainWindow);
}

void ChannelSetupModel::loadFromFile(const QString& path, const QString& defaultPath)
{
    finishLoad();
    applyFiles(readFiles(path, defaultPath));
}

void ChannelSetupModel::startLoadFromFile(const QString& path, const QString& defaultPath)
{
    finishLoad();
    // Only a table nothing shows or watches yet takes its rows later without a
    // signal per row (see finishLoad); any other loads now.
    if (!keys.isEmpty() || isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemModel::rowsInserted))) {
        loadFromFile(path, defaultPath);
        return;
    }
    // Set before the load ends because loadDefault() reads this path before it reaches
    // finishLoad().
    m_defaultPath = defaultPath;
    // The lambda captures the two paths by value and not the model, so the worker shares no state
    // with the table. The shared pointer lets the result be handed over without copying the parsed
    // documents.
    pendingLoad = QtConcurrent::run([path, defaultPath] {
        return std::shared_ptr<const FileRead_t>(std::make_shared<FileRead_t>(readFiles(path, defaultPath)));
    });
    loadPending = true;
}

// Applies a pending background load, waiting for it if need be. It is const so that the const
// accessors can call it, and it casts that away because it fills the table on their behalf. It has
// to run on the table's thread.
void ChannelSetupModel::finishLoad() const
{
    if (!loadPending)
        return;
    auto* self = const_cast<ChannelSetupModel*>(this);
    // Cleared before anything is applied: applyFiles() reaches getSetup(), which calls
    // finishLoad() again and would otherwise start a second round.
    self->loadPending = false;
    // result() blocks until the worker is done. The local pointer then keeps the data alive after
    // the future is reset.
    const std::shared_ptr<const FileRead_t> read = self->pendingLoad.result();
    self->pendingLoad = {};
    // Whoever looks at the table comes here first and then finds every row: one
    // signal per row would reach a view in the middle of its first look.
    const QSignalBlocker blocker(self);
    self->applyFiles(*read);
}

void ChannelSetupModel::applyFiles(const FileRead_t& read)
{
    // State left from an earlier load is reset first, since the branches below set saveBlocked or
    // fileContent only in their own cases.
    m_defaultPath = read.defaultPath;
    saveBlocked = false;
    fileContent = QByteArray();
    bool loaded = false;
    if (read.exists) {
        if (!read.read) {
            // Far too large to be ours, no regular file, unreadable or in an
            // encoding not decoded here: left in place untouched, nothing saved over it.
            saveBlocked = true;
            qWarning().noquote() << "void ChannelSetupModel::loadFromFile(const QString&, const QString&)"
                                 << read.error;
            showError(read.error + QStringLiteral("\nThe built-in defaults are loaded; changes are not saved to it."),
                      mainWindow);
        } else if (read.refused) {
            keepBrokenFile(read.path, read.error);
        } else {
            // The start-up file is neither checked for its root key nor reported as an invalid
            // preset; when it has no root, keepBrokenFile() shows the message instead.
            loaded = applyDocument(read.document, false, false);
            // Remembering the bytes lets the save that loading itself schedules end without a
            // write if the table gives the same text. After falling back to the defaults the
            // content stays null, so the next permitted save does write.
            if (loaded)
                fileContent = read.content;
            else
                keepBrokenFile(read.path, QString());
        }
    }
    // This is reached in the same cases in which readFiles() read the default: no file, not
    // readable, refused, or no root.
    if (!loaded)
        applyDeviceRead(read.defaultRead, false);
    // Taken over after the table is filled, and also when the defaults were loaded, so that a
    // missing file is created at this path by the next save.
    filePath = read.path;
}

// ---- presets ---------------------------------------------------------------------------

void ChannelSetupModel::savePreset()
{
    // The table's own file is brought up to date first. If the user then picks that same file as
    // the target, there is nothing left to write.
    slot_saveToFile();
    const QString target = pathSaver.getSaveFileName(PathSaver::SaveXml, tr("Save channels preset"),
                                                     QStringLiteral("channelsPreset.xml"));
    if (target.isEmpty() || cleanPath(target) == cleanPath(filePath))
        return;
    writeDocument(target);
}

void ChannelSetupModel::loadPreset()
{
    const QString source = pathSaver.getOpenFileName(PathSaver::OpenXml, tr("Load channels preset"));
    // An empty name means that the dialog was cancelled.
    if (source.isEmpty())
        return;
    QFile file(source);
    // The check makes the preset's root key match this table and, while access is locked, leaves
    // locked channels unchanged.
    importFromDevice(&file, true);
}

void ChannelSetupModel::importFromServer()
{
    const ServerDownloaderHook& downloader = serverDownloader();
    if (!downloader.isSet())
        return;
    // The table's name tells the downloader which kind of preset is wanted. An empty answer leaves
    // the table as it is, without a message.
    const QString text = downloader(m_name, view);
    if (!text.isEmpty())
        importXml(text, true);
}

void ChannelSetupModel::loadDefault()
{
    // The default goes through the same checked import as a user's preset. It resets the channels
    // it lists, skips locked ones and leaves channels it does not list in the table.
    QFile file(m_defaultPath);
    importFromDevice(&file, true);
}
