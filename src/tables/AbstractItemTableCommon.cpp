/*
 * Does the table work that does not depend on the item type: loading the definition file, saving
 * it with a delay, importing from files or an online list, and passing view events to the table's
 * own handlers. Text is checked and its entries are counted against the table's limit before
 * loadFromXml gets it. loadFromFile must run before a save can work, since it sets the path.
 * _loadFailed and _changedSinceLoad together keep an unchanged table from being written over a
 * file that could not be read.
 */
#include "tables/AbstractItemTableCommon.h"
#include "tables/ItemTableSteps.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/AtomicFileWrite.h"
#include "lib/Globals.h"
#include "lib/ControlCharacters.h"
#include "lib/Tools.h"
#include "lib/RegularFile.h"
#include "lib/XmlInput.h"
#include "runs/RunData.h"
#include "widgets/menu/MyMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace ItemTableFiles {

bool isSecureUrl(const QString& address)
{
    // Strict parsing rejects a malformed address where the tolerant mode would try to repair it.
    // The right scheme without a host is refused too.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace ItemTableFiles

AbstractItemTableCommon::AbstractItemTableCommon(bool analyzeMode, const QString& fileName, const QString& rootTag,
                                                 const QString& itemTag)
    : QAbstractTableModel(nullptr)
    , _analyzeMode(analyzeMode)
    , _fileName(fileName)
    , _rootTag(rootTag)
    , _itemTag(itemTag)
{
    _file = new QFile(this);
    _saveTimer = new QTimer(this);
    // Each change restarts the timer, so a burst of edits is written once, SaveDelayMs after the
    // last of them.
    _saveTimer->setSingleShot(true);
    _saveTimer->setInterval(SaveDelayMs);
    connect(_saveTimer, &QTimer::timeout, this, &AbstractItemTableCommon::slot_saveToFile);
}

// Does not write a pending change; that is left to the timer and to the aboutToQuit connection
// made in loadFromFile.
AbstractItemTableCommon::~AbstractItemTableCommon() = default;

// ---- online addresses ------------------------------------------------------------------

void AbstractItemTableCommon::setServerUrls(const QString& listUrl, const QString& filesUrl)
{
    // The two addresses count as a pair: if one is refused both are cleared, so no earlier address
    // stays in use and canImportFromServer turns false.
    if (!ItemTableFiles::isSecureUrl(listUrl) || !ItemTableFiles::isSecureUrl(filesUrl)) {
        qDebug() << "void AbstractItemTableCommon::setServerUrls(const QString&, const QString&)"
                 << "refusing download addresses that are not https:" << listUrl << filesUrl;
        _listUrl.clear();
        _filesUrl.clear();
        return;
    }
    _listUrl = listUrl;
    _filesUrl = filesUrl;
}

QString AbstractItemTableCommon::onlineHostSettingsKey()
{
    return QStringLiteral("OnlineServices/host");
}

QString AbstractItemTableCommon::onlineServicesHost()
{
    if (!MySettings::hasInstance())
        return QString();
    return MySettings::instance().value(onlineHostSettingsKey()).toString().trimmed();
}

void AbstractItemTableCommon::setServerKind(const QString& kind)
{
    QString host = onlineServicesHost();
    if (host.isEmpty() || kind.isEmpty()) {
        _listUrl.clear();
        _filesUrl.clear();
        return;
    }
    // A host given with its own scheme keeps it, so one written with plain http reaches
    // setServerUrls unchanged and is refused there.
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    // Slashes at the end would double up with the one put before kind.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QString base = host + QLatin1Char('/') + kind;
    setServerUrls(base + QStringLiteral("/?list=all"), base + QStringLiteral("/files/"));
}

bool AbstractItemTableCommon::canImportFromServer() const
{
    return !_listUrl.isEmpty() && !_filesUrl.isEmpty();
}

AbstractItemTableCommon::ServerDownloaderHook& AbstractItemTableCommon::serverDownloader()
{
    // One hook shared by the tables, created on first use. The reference lets the program install
    // a downloader; importFromServer asks isSet() before calling it.
    static ServerDownloaderHook hook;
    return hook;
}

// ---- frame ---------------------------------------------------------------------------

QDomElement AbstractItemTableCommon::rootElementOf(QDomDocument& document, const QString& text) const
{
    // Blank text, refused text, text that does not parse and a different root give the same null
    // element, so callers test isNull() once. The caller holds the document because the returned
    // element is a node in it.
    if (text.trimmed().isEmpty() || XmlInput::isRefused(text) || !buildDocument(document, text))
        return QDomElement();
    return document.firstChildElement(_rootTag);
}

bool AbstractItemTableCommon::buildDocument(QDomDocument& document, const QString& text) const
{
    ++_documentsBuilt;
    return document.setContent(text);
}

qsizetype AbstractItemTableCommon::countItemElements(const QString& text) const
{
    // One pass of the stream reader, far faster than building the document: a
    // file over the limit is refused before the rest of it is parsed.
    QXmlStreamReader reader(text);
    // Matches buildDocument, whose plain setContent does not process namespaces either. A prefix
    // without a declaration therefore does not end the count early.
    reader.setNamespaceProcessing(false);
    qsizetype count = 0;
    // Depth is 1 in the root element and 2 in its direct children. An item nested in another item
    // is at depth 3 and not counted, in line with itemElementsOf. Malformed text ends the loop at
    // the error with the count reached so far.
    int depth = 0;
    bool inRoot = false;
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1)
                inRoot = reader.name() == _rootTag;
            else if (depth == 2 && inRoot && reader.name() == _itemTag)
                ++count;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return count;
}

QString AbstractItemTableCommon::overCapText(qsizetype count) const
{
    return tr("it holds %1 entries (\"%2\"); a table holds at most %3").arg(count).arg(_itemTag).arg(maxItemCount());
}

// True tells the caller not to load the text. A limit of 0 or less means no limit, and the limit
// itself is still allowed: with 100, a list of 100 passes and 101 is refused.
bool AbstractItemTableCommon::refusesRunCopy(const QString& text, const RunData* run)
{
    // Text the XML guards refuse is not counted: loading it gives no list anyway.
    if (maxItemCount() <= 0 || XmlInput::isRefused(text))
        return false;
    const qsizetype count = countItemElements(text);
    if (count <= maxItemCount())
        return false;
    const QString runFile = run ? QDir::toNativeSeparators(run->getFileName()) : QString();
    qDebug().noquote() << Q_FUNC_INFO << runFile << "holds" << count << _itemTag << "refused; at most"
                       << maxItemCount();
    // Both texts go into one arg() call, so a percent sign in the file name is not taken for a
    // place to fill.
    showError(tr("A list of the run file %1 was not read: %2.").arg(runFile, overCapText(count)), mainWindow);
    return true;
}

QList<QDomElement> AbstractItemTableCommon::itemElementsOf(const QDomElement& root) const
{
    QList<QDomElement> items;
    for (QDomElement e = root.firstChildElement(_itemTag); !e.isNull(); e = e.nextSiblingElement(_itemTag))
        items.append(e);
    return items;
}

QDomDocument AbstractItemTableCommon::newDocument(QDomElement* root) const
{
    QDomDocument document;
    QDomElement element = document.createElement(_rootTag);
    document.appendChild(element);
    if (root)
        *root = element;
    return document;
}

QString AbstractItemTableCommon::documentText(const QDomDocument& document)
{
    // A name imported with a control character would make the file unreadable at the next start.
    return withoutControlCharacters(document.toString(1));
}

// ---- file ----------------------------------------------------------------------------

bool AbstractItemTableCommon::writeTextFile(const QString& path, const QString& text, QString* errorText)
{
    return writeFileAtomically(path, text.toUtf8(), errorText);
}

QString AbstractItemTableCommon::filePath() const
{
    return _file->fileName();
}

bool AbstractItemTableCommon::isSavePending() const
{
    return _saveTimer->isActive();
}

void AbstractItemTableCommon::keepBrokenFile(const QString& path, const QString& reason)
{
    // Set whichever way the copying goes: it stops slot_saveToFile from writing over the file
    // before something is changed.
    _loadFailed = true;
    const QFileInfo info(path);
    // For a.xml the copy is named a_, then the time to the second, then _backup.xml, in the same
    // folder. The original stays where it is.
    const QString copy = info.absoluteDir().absoluteFilePath(
        info.completeBaseName() + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) + QStringLiteral("_backup.")
        + info.suffix());
    // QFile::copy does not overwrite, so a copy made in the same second has to go first.
    QFile::remove(copy);
    if (QFile::copy(path, copy)) {
        _brokenFileCopy = copy;
        qWarning() << "void AbstractItemTableCommon::loadFromFile()"
                   << "unreadable" << path << "kept as" << copy;
        showError(tr("The definition file %1 cannot be read (%2). It was kept as %3; the table starts empty.")
                      .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(copy)),
                  mainWindow);
        return;
    }
    qWarning() << "void AbstractItemTableCommon::loadFromFile()"
               << "unreadable" << path << "and no copy could be made";
    showError(tr("The definition file %1 cannot be read (%2) and no copy of it could be made. The table starts "
                 "empty; the file is not written until the table is changed.")
                  .arg(QDir::toNativeSeparators(path), reason),
              mainWindow);
}

void AbstractItemTableCommon::loadFromFile()
{
    if (_analyzeMode) {
        qDebug() << "void AbstractItemTableCommon::loadFromFile()"
                 << "an analysis table has no file" << _fileName;
        return;
    }
    const QString path = MySettings::instance().settingsDir.filePath(_fileName);
    // Set even when no file exists yet, because slot_saveToFile takes its path from here and gives
    // up on an empty one.
    _file->setFileName(path);
    _loadFailed = false;
    _brokenFileCopy.clear();

    if (QFileInfo::exists(path)) {
        QByteArray content;
        QString text;
        QString error;
        bool invalidBytes = false;
        const bool read = RegularFile::read(path, &content, &error, XmlInput::defaultSizeCap);
        const bool decoded
            = read && XmlInput::decode(content, QDir::toNativeSeparators(path), &text, &error, &invalidBytes);
        // Tested first so that this case gets a copy of the file, which the branch for other
        // reading errors does not make.
        if (invalidBytes) {
            // They do not parse: kept like a broken file. The decoder's words say
            // what disagrees (a byte, a mark and its declaration, a second mark)
            // and how to save it.
            const QString shown = QDir::toNativeSeparators(path);
            // keepBrokenFile names the file itself and puts the reason in brackets, so a leading
            // path turns into "it" and the closing full stop goes.
            QString why = error.startsWith(shown) ? tr("it") + error.mid(shown.size()) : error;
            if (why.endsWith(QLatin1Char('.')))
                why.chop(1);
            keepBrokenFile(path, why);
        } else if (!decoded) {
            // Unreadable, or in an encoding not decoded here: nothing to copy from; the
            // file stays as it is until the table changes.
            _loadFailed = true;
            qWarning().noquote() << "void AbstractItemTableCommon::loadFromFile()" << error;
            showError(error, mainWindow);
        } else if (!text.trimmed().isEmpty()) {
            // The first test that fails names the reason. Tests on the plain text come before
            // buildDocument, so that text over a limit is turned away before a tree is built from
            // it; the root's name and the second count need that tree. Blank text does not get
            // here and loads nothing, without a message.
            QDomDocument document;
            if (XmlInput::declaresEntities(text))
                keepBrokenFile(path, tr("it declares XML entities"));
            else if (XmlInput::hasInternalSubset(text))
                keepBrokenFile(path, tr("it has a document type declaration with an internal subset"));
            else if (XmlInput::hasTooManyAttributes(text))
                keepBrokenFile(path, tr("an element has more than %1 attributes").arg(XmlInput::maxAttributes));
            else if (XmlInput::nestsTooDeep(text))
                keepBrokenFile(path, tr("its elements nest deeper than %1 levels").arg(XmlInput::maxDepth));
            else if (const qsizetype count = maxItemCount() > 0 ? countItemElements(text) : 0; count > maxItemCount())
                keepBrokenFile(path, overCapText(count));
            else if (!buildDocument(document, text))
                keepBrokenFile(path, tr("it is not well-formed XML"));
            else if (document.firstChildElement(_rootTag).isNull())
                keepBrokenFile(path, tr("its root element is not \"%1\"").arg(_rootTag));
            else if (const qsizetype count = itemElementsOf(document.firstChildElement(_rootTag)).size();
                     maxItemCount() > 0 && count > maxItemCount())
                keepBrokenFile(path, overCapText(count));
            else
                loadFromXml(text, false);
        }
    }
    // Loading is no change: nothing is written back.
    _saveTimer->stop();
    // Must come after loadFromXml, since adding the items can mark the table as changed.
    _changedSinceLoad = false;
    // Quitting calls the save even when none is pending. UniqueConnection keeps a repeated load
    // from connecting twice.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AbstractItemTableCommon::slot_saveToFile,
            Qt::UniqueConnection);
}

void AbstractItemTableCommon::slot_startSaveToFileTimer()
{
    // Lifts the block that a failed load puts on saving: from now on the table's content may
    // replace the file.
    _changedSinceLoad = true;
    _saveTimer->start();
}

// True means that the file was written. The timer is stopped first, so a save at quit also settles
// a pending one. A failed save does not restart the timer; the next change does.
bool AbstractItemTableCommon::slot_saveToFile()
{
    _saveTimer->stop();
    if (_fileName.isEmpty())
        return false;
    const QString path = _file->fileName();
    if (_analyzeMode || path.isEmpty()) {
        qDebug() << "bool AbstractItemTableCommon::slot_saveToFile()" << ("Error writing " + _fileName + " file");
        return false;
    }
    // The file could not be read and nothing has been changed since, so writing now would replace
    // the user's definitions with a table that lacks them.
    if (_loadFailed && !_changedSinceLoad) {
        qDebug() << "bool AbstractItemTableCommon::slot_saveToFile()"
                 << "not saving the unchanged table over the unreadable" << path;
        return false;
    }
    QString error;
    if (!writeTextFile(path, saveToXml(), &error)) {
        qDebug() << "bool AbstractItemTableCommon::slot_saveToFile()" << ("Error writing " + _fileName + " file")
                 << error;
        // One box per failing streak, not one per edit.
        if (!_lastWriteFailed)
            showError(tr("Error writing %1 file: %2").arg(QDir::toNativeSeparators(path), error), mainWindow);
        _lastWriteFailed = true;
        return false;
    }
    _lastWriteFailed = false;
    // The table's own content is on disk now; a failed start-up load no longer matters.
    _loadFailed = false;
    return true;
}

// ---- import -------------------------------------------------------------------------

bool AbstractItemTableCommon::acceptImportedXml(const QString&, QWidget*)
{
    return true;
}

void AbstractItemTableCommon::importText(const QString& text, const QString& source)
{
    const char* const where = "void AbstractItemTableCommon::importText(const QString&, const QString&)";
    // Nothing imported is always told: the user chose a file and must learn why it gave nothing.
    const QString shownSource = QDir::toNativeSeparators(source);
    QString error = XmlInput::refusal(text, shownSource);
    // Entries past the table's cap are refused before the document is built.
    const auto overCap = [&](qsizetype count) {
        // The rows already there count too: with a limit of 100 and 95 rows, 5 entries fit and 6
        // are refused.
        if (maxItemCount() <= 0 || rowCount() + count <= maxItemCount())
            return false;
        qDebug().noquote() << where << source << "holds" << count << _itemTag << "for a table of" << rowCount();
        showError(tr("Nothing was imported: %1 holds %2 entries (\"%3\") and the table %4; a table holds at most %5.")
                      .arg(shownSource)
                      .arg(count)
                      .arg(_itemTag)
                      .arg(rowCount())
                      .arg(maxItemCount()),
                  mainWindow);
        return true;
    };
    if (error.isEmpty() && maxItemCount() > 0 && overCap(countItemElements(text)))
        return;
    QDomDocument document;
    if (error.isEmpty())
        ++_documentsBuilt;
    if (!error.isEmpty() || !XmlInput::parse(document, text, shownSource, &error)) {
        qDebug().noquote() << where << error;
        showError(tr("Nothing was imported: %1").arg(error), mainWindow);
        return;
    }
    const QDomElement root = document.firstChildElement(_rootTag);
    if (root.isNull()) {
        qDebug().noquote() << where << source << "has no root element" << _rootTag;
        showError(tr("Nothing was imported: %1 is no list of this table (its root element is not \"%2\").")
                      .arg(shownSource, _rootTag),
                  mainWindow);
        return;
    }
    const qsizetype count = itemElementsOf(root).size();
    if (count == 0) {
        qDebug().noquote() << where << source << "holds no" << _itemTag;
        showError(tr("Nothing was imported: %1 holds no entries (\"%2\").").arg(shownSource, _itemTag), mainWindow);
        return;
    }
    // Asked again with the number from the built document, which holds the elements that loading
    // goes by.
    if (overCap(count))
        return;
    // Last chance for a concrete table to say no. The refusal is just logged here, so an override
    // that refuses has to tell the user itself.
    if (!acceptImportedXml(text, mainWindow)) {
        qDebug() << where << source << "refused";
        return;
    }
    // The text is handed over, not the document, which served the checks alone. Passing true makes
    // the import a step the user can undo, unlike the load at start.
    loadFromXml(text, true);
}

void AbstractItemTableCommon::importFromFile()
{
    const QStringList files = pathSaver.getOpenFileNames(PathSaver::OpenXml, tr("Import"));
    // Each file stands by itself: one that fails is reported and the next is tried. The limit in
    // importText sees the rows that earlier files have added.
    for (const QString& name : files) {
        QFile file(name);
        QString text;
        QString error;
        if (!XmlInput::readText(&file, QDir::toNativeSeparators(name), &text, &error)) {
            qDebug().noquote() << "void AbstractItemTableCommon::importFromFile()" << error;
            showError(tr("Nothing was imported: %1").arg(error), mainWindow);
            continue;
        }
        importText(text, name);
    }
}

void AbstractItemTableCommon::importFromServer()
{
    if (!canImportFromServer()) {
        qDebug() << "void AbstractItemTableCommon::importFromServer()"
                 << "no download addresses for" << _fileName;
        return;
    }
    // Checked again: the addresses are members a concrete table might have set itself.
    if (!ItemTableFiles::isSecureUrl(_listUrl) || !ItemTableFiles::isSecureUrl(_filesUrl)) {
        qDebug() << "void AbstractItemTableCommon::importFromServer()"
                 << "refusing addresses that are not https:" << _listUrl << _filesUrl;
        return;
    }
    const ServerDownloaderHook& downloader = serverDownloader();
    if (!downloader.isSet()) {
        qDebug() << "void AbstractItemTableCommon::importFromServer()"
                 << "no online file browser available";
        return;
    }
    const QString text = downloader(_listUrl, _filesUrl, QStringLiteral("xml"), mainWindow);
    if (text.isEmpty())
        return;
    importText(text, _listUrl);
}

// ---- view dispatch --------------------------------------------------------------------

bool AbstractItemTableCommon::handleKeyPress(QKeyEvent* event, int currentRow, const QList<int>& rows,
                                             QAbstractItemView* view)
{
    return keyEvent(event->key(), event->modifiers(), currentRow, rows, view);
}

bool AbstractItemTableCommon::eventFilter(QObject* watched, QEvent* event)
{
    // False passes the event on to the view; true from the handlers swallows it.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ContextMenu)
        return false;
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view || !view->selectionModel())
        return false;
    // Rows of this table, also where the view shows it through its sorting proxy.
    QItemSelectionModel* selection = view->selectionModel();
    QList<int> rows;
    // selectedRows does not promise table order, hence the sort below. tableRow turns a view's
    // index into a row of this table, and a negative answer is dropped.
    const QModelIndexList selected = selection->selectedRows(0);
    for (const QModelIndex& index : selected) {
        const int row = ItemTableSteps::tableRow(selection, this, index);
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    const int currentRow = ItemTableSteps::tableRow(selection, this, selection->currentIndex());

    if (event->type() == QEvent::KeyPress)
        return handleKeyPress(static_cast<QKeyEvent*>(event), currentRow, rows, view);

    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    MyMenu menu(view);
    // The row under the mouse is worked out apart from the selection, since a right click can land
    // on an unselected row or on empty space.
    const QModelIndex under = view->indexAt(view->viewport()->mapFromGlobal(menuEvent->globalPos()));
    fillContextMenu(&menu, rows, ItemTableSteps::tableRow(selection, this, under), selection);
    menu.exec(menuEvent->globalPos());
    return true;
}

QVariant AbstractItemTableCommon::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return _columnTitles.value(section);
    return QStringLiteral("%1").arg(section);
}

Qt::ItemFlags AbstractItemTableCommon::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are not editable in place; changes go through editItem. ItemNeverHasChildren spares
    // views the question of child rows.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void AbstractItemTableCommon::slot_doubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    editItem(index.row(), false);
}

// Empty by default. The move step calls this before it touches the list and endItemsChange after
// its signals and selection, so a table can override the pair to hold back work until the list is
// settled.
void AbstractItemTableCommon::beginItemsChange() { }

void AbstractItemTableCommon::endItemsChange() { }
