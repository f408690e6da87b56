#pragma once
// The table of every channel setup of one kind, one setup per channel key.
// Setups are created on first request and kept until the program ends; some
// are tied into groups that share unit, decimals and filter. Shown read-only in
// 24 columns; saved to its XML file 500 ms after the last change.

#include "lib/Hook.h"

#include <QAbstractTableModel>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ChannelSetup;
class MyMenu;
class QIODevice;
class QPoint;
class MyTableView;
class QTimer;
class QWidget;

class ChannelSetupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Type {
        Live = 0,
        Analyze = 1
    };
    static constexpr int ColumnCount = 24;
    static constexpr int SaveDelayMs = 500;

    explicit ChannelSetupModel(int type, QObject* parent = nullptr);
    ~ChannelSetupModel() override;

    // Key presses (Return/Enter), double clicks and context-menu requests of the
    // view reach the table. The view must stay alive while attached.
    void attachView(MyTableView* view);
    MyTableView* attachedView() const;

    // The setup of key, created on demand; null for an empty key. quantity -1
    // keeps the setup's quantity. With a template a new setup starts as its copy.
    ChannelSetup* getSetup(const QString& key, const QString& displayName = QString(), int quantity = -1,
                           const ChannelSetup* templateSetup = nullptr);
    void addSetupToGroup(int groupId, const QString& key, int quantity);
    // In key order.
    QList<ChannelSetup*> getAllSetups() const;
    QList<ChannelSetup*> groupMembers(int groupId) const;
    void editSetup(int row);
    void showContextMenu(const QList<int>& selectedRows, const QPoint& globalPos);
    // The menu showContextMenu runs; the caller owns it.
    MyMenu* createContextMenu(const QList<int>& selectedRows, QWidget* parent);

    QString rootKey() const { return m_rootKey; }
    QString name() const { return m_name; }
    QString fileName() const;
    QString defaultPath() const { return m_defaultPath; }
    bool isSavePending() const;
    const QStringList& rowKeys() const;

    // ---- files and presets ---------------------------------------------------
    // Start-up load: path when it exists (a copy of it is kept and the default
    // loaded when it cannot be read), else the default; later saves go to path.
    void loadFromFile(const QString& path, const QString& defaultPath);
    // The same load with the files read and parsed on another thread; the table
    // takes them, and shows what went wrong, when it is next looked at (setups,
    // rows, keys, its file, a save). A table that has rows, or that a view or
    // proxy already watches, loads at once.
    void startLoadFromFile(const QString& path, const QString& defaultPath);
    // Takes a load started by startLoadFromFile, if any. Called from const members
    // too: the table is never a const object, only seen through const access.
    void finishLoad() const;
    bool importFromDevice(QIODevice* device, bool checkKey);
    bool importXml(const QString& text, bool checkKey);
    // The file document of the table as text (one-space indent, no declaration).
    QString toXml() const;
    void savePreset();
    void loadPreset();
    void importFromServer();
    void loadDefault();

    // ---- hooks of later subsystems ----------------------------------------------
    // The channel-setup dialog: edits the setup in place, modally.
    using SetupEditorHook = Hook<void(ChannelSetup* setup, bool hideOptionEnabled, bool analysis)>;
    static SetupEditorHook& setupEditor();
    // Online presets: downloads a document of the given online kind ("channelsettings",
    // "channelsettings_analyze"); empty when cancelled or failed.
    using ServerDownloaderHook = Hook<QString(const QString& kind, QWidget* parent)>;
    static ServerDownloaderHook& serverDownloader();

    // ---- item model ------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    void slot_channelSetupChanged();
    // True when the file was written.
    bool slot_saveToFile();

signals:
    // A save went wrong (text as shown to the user).
    void signal_saveFailed(const QString& message);

private:
    struct ParsedDocument_t;
    struct DeviceRead_t;
    struct FileRead_t;

    QVariant editValue(const ChannelSetup* setup, int column) const;
    // Reading and parsing only, without the table: safe on any thread.
    static ParsedDocument_t parseDocument(const QString& text, bool parsed);
    static DeviceRead_t readDevice(QIODevice* device);
    static FileRead_t readFiles(const QString& path, const QString& defaultPath);
    bool applyDocument(const ParsedDocument_t& document, bool checkKey, bool report);
    bool applyDeviceRead(const DeviceRead_t& read, bool checkKey);
    void applyFiles(const FileRead_t& read);
    // `reason` (may be empty) is added to the message.
    void keepBrokenFile(const QString& path, const QString& reason);
    bool writeDocument(const QString& path);

    QPointer<MyTableView> view;
    QString filePath;
    QTimer* saveTimer = nullptr;
    QMap<QString, ChannelSetup*> setups;
    QStringList keys;
    QHash<QString, int> rowOfKey;
    QList<QList<ChannelSetup*>> groups;
    bool propagating = false;
    QString m_rootKey;
    QString m_name;
    QString m_defaultPath;
    // Set when the table's own file could not be read nor kept: saving over it
    // would lose the user's data.
    bool saveBlocked = false;
    // The bytes of the table's file as last read or written (null: unknown);
    // a save that would write the same bytes leaves the file alone.
    QByteArray fileContent;
    // A load started by startLoadFromFile and not yet taken.
    QFuture<std::shared_ptr<const FileRead_t>> pendingLoad;
    bool loadPending = false;
};
