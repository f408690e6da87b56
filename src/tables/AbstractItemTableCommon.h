#pragma once
// Base of every editable definition table (CAN inputs, UDS channels, input
// channels, functions, Modbus interfaces, serial devices). It owns the
// definition file and its frame (root element, one element per item), the
// delayed save, the column titles, the online download addresses and the
// dispatch of the view's keys, context menus and double clicks; the item
// lists live in the item template built on it (AbstractItemTableModelTemplate).
//
// A live table is loaded once from its file, saved 500 ms after the last
// change and at quit. An analysis table (one per opened run) is filled with
// loadFromXml and never touches a file.
//
// The owner sets the table as the view's model, installs it as the view's
// event filter and connects the view's doubleClicked to slot_doubleClicked.

#include "lib/Hook.h"

#include <QAbstractTableModel>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QFile;
class QItemSelectionModel;
class QKeyEvent;
class QMenu;
class QTimer;
class QWidget;
class RunData;

class AbstractItemTableCommon : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int SaveDelayMs = 500;

    AbstractItemTableCommon(bool analyzeMode, const QString& fileName, const QString& rootTag, const QString& itemTag);
    ~AbstractItemTableCommon() override;

    // Both must be "https" addresses; anything else is refused (logged) and
    // leaves the table without download.
    void setServerUrls(const QString& listUrl, const QString& filesUrl);
    // The addresses of an online kind ("caninputs", "udsinputs", ...) on the
    // online-services host; none while the host setting is empty.
    void setServerKind(const QString& kind);
    // The settings key of the online-services host and its value (empty: no downloads).
    static QString onlineHostSettingsKey();
    static QString onlineServicesHost();
    bool canImportFromServer() const;

    void loadFromFile();
    void importFromFile();
    void importFromServer();

    bool handleKeyPress(QKeyEvent* event, int currentRow, const QList<int>& rows, QAbstractItemView* view);

    bool eventFilter(QObject* watched, QEvent* event) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isAnalyzeMode() const { return _analyzeMode; }
    QString fileName() const { return _fileName; }
    QString rootTag() const { return _rootTag; }
    QString itemTag() const { return _itemTag; }
    // Empty until loadFromFile set it (always empty for an analysis table).
    QString filePath() const;
    QString listUrl() const { return _listUrl; }
    QString filesUrl() const { return _filesUrl; }
    bool isSavePending() const;
    // True after a start-up load found the file unreadable or unparsable.
    bool loadFailed() const { return _loadFailed; }
    // The copy of an unparsable file made at load; empty when none was made.
    QString brokenFileCopy() const { return _brokenFileCopy; }
    // How many documents the table built from a text (loads, imports, a run's
    // copy): a list past the cap is refused without building one.
    int documentsBuilt() const { return _documentsBuilt; }

    // The root element of a definition text in the table's frame; null for text
    // that does not parse, declares entities or has another root.
    QDomElement rootElementOf(QDomDocument& document, const QString& text) const;
    // A run's own copy of the list, as its run file holds it, past maxItemCount:
    // refused as an import is, counted before any entry is built, and the user
    // is told which run file it came from. True when refused. `run` may be null.
    bool refusesRunCopy(const QString& text, const RunData* run);
    // The item elements under a root, in document order.
    QList<QDomElement> itemElementsOf(const QDomElement& root) const;
    // A document holding the root element, ready for item elements.
    QDomDocument newDocument(QDomElement* root) const;
    // One-space indent, no XML declaration.
    static QString documentText(const QDomDocument& document);
    // Writes the text as UTF-8 through a save file: the file at path is replaced
    // only once all of it is written. False with the file's error text otherwise.
    static bool writeTextFile(const QString& path, const QString& text, QString* errorText);

    // The online file browser: (list address, files address, extension, parent)
    // -> the chosen file's text, empty when cancelled or failed.
    using ServerDownloaderHook
        = Hook<QString(const QString& listUrl, const QString& filesUrl, const QString& extension, QWidget* parent)>;
    static ServerDownloaderHook& serverDownloader();

    virtual bool keyEvent(int key, Qt::KeyboardModifiers modifiers, int currentRow, QList<int> rows,
                          QAbstractItemView* view)
        = 0;
    virtual void fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel* selectionModel) = 0;
    virtual void beginItemsChange();
    virtual void endItemsChange();
    virtual void loadFromXml(const QString& text, bool undoable) = 0;
    virtual QString saveToXml() = 0;
    virtual bool editItem(int row, bool checkOnly) = 0;
    // Imported and downloaded text passes here before it is loaded; false
    // refuses it. Tables whose items run commands or open ports ask the user.
    virtual bool acceptImportedXml(const QString& text, QWidget* parent);
    // The most items the table holds, 0 for no limit. A definition file or an
    // import that would take it past them is refused whole.
    virtual int maxItemCount() const { return 0; }

public slots:
    void slot_startSaveToFileTimer();
    // True when the file was written.
    bool slot_saveToFile();
    void slot_doubleClicked(const QModelIndex& index);

protected:
    // The item elements directly below a root element of the table's name,
    // counted without building the document.
    qsizetype countItemElements(const QString& text) const;
    // The table's file form holding the items (devices or channels), in the order given.
    template<class T> QDomDocument documentOf(const QList<T*>& items) const
    {
        QDomElement root;
        QDomDocument document = newDocument(&root);
        for (T* item : items) {
            QDomElement element = document.createElement(_itemTag);
            item->writeDomElement(element);
            root.appendChild(element);
        }
        return document;
    }

    QFile* _file = nullptr;
    QString _listUrl;
    QString _filesUrl;
    QStringList _columnTitles;
    bool _analyzeMode = false;
    QString _fileName;
    QString _rootTag;
    QString _itemTag;
    QTimer* _saveTimer = nullptr;

private:
    void importText(const QString& text, const QString& source);
    // Why a list of `count` entries does not fit the table.
    QString overCapText(qsizetype count) const;
    void keepBrokenFile(const QString& path, const QString& reason);
    // QDomDocument::setContent, counted.
    bool buildDocument(QDomDocument& document, const QString& text) const;

    bool _loadFailed = false;
    bool _changedSinceLoad = false;
    bool _lastWriteFailed = false;
    QString _brokenFileCopy;
    mutable int _documentsBuilt = 0;
};
