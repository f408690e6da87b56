#pragma once
// The one store of user preferences and machine configuration over
// "~/.varnix/settings.ini", plus the data folders below ".varnix".
//
// Access: MySettings::instance() builds the store on first use from the
// HOME of that moment and keeps it until process end. Tests point HOME at a
// TestUtil::TemporaryHome first, then use instance(); MySettings::destroyInstance()
// writes and drops the store so the next instance() reads the (new) HOME again.
//
// Editor binding. An editor keeps its value under keyPrefix + its object name.
// Every bind* makes the same three steps through one core, bind(EditorBinding):
// restore what is stored with the editor's signals blocked, connect the editor's
// change signals to the store, announce the current value once. Where they live:
// - Qt's own editors (check box, spin boxes, line and text edits, combo boxes,
//   tab widget, slider, header view, splitter, dialog): src/app/binding/.
// - Widget-library editors (SpinBoxWithUnit, UnitComboBox, QuantityComboBox,
//   ColorButton, MySQLTableView, ...): src/widgets/binding/.
// - Editors of later subsystems (point-vector and loss-model editors of the dyno
//   settings, and any later one): by a user-property contract read through the
//   meta-object, defined in src/app/binding/ with its names in
//   app/binding/EditorContract.h. No bind* names a class of a later library.
// Why one class is split over two libraries: the binders are members of the store
// so a screen binds through the one object and every change slot finds its key
// from sender(); but this library (app) comes before the widget library and may
// not include its headers. So the widget-library binders are declared here
// against forward-declared classes and defined in the widget library, which links
// this one; whoever calls them holds such an editor and links that library anyway.

#include <QDateTime>
#include <QDir>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <optional>

#include "lib/AppVersion.h"
#include "lib/Hook.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"

#include <QColor>
#include <QKeySequence>
#include <QPointF>
#include <QVariant>

class QHeaderView;
class QMainWindow;
class QPrinter;
class QTabWidget;
class QTimer;
class QTranslator;
class QWidget;

// editor binding
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QSplitter;
class AbstractPasswordStore;
class BrandingImagePreview;
class ColorButton;
class GamepadWidget;
class IconButton;
class LineEditWithHistory;
class MySQLTableView;
class QuantityComboBox;
class ShortcutWidget;
class SpinBoxWithUnit;
class UnitComboBox;

class MySettings : public QSettings
{
    Q_OBJECT

public:
    // ---- global access ---------------------------------------------------
    static MySettings& instance();
    static bool hasInstance();
    // Writes pending changes and destroys the store (tests, process end).
    static void destroyInstance();

    ~MySettings() override;

    // ---- hooks of later subsystems ---------------------------------------
    // Channel-setup tables: `initDescriptor` builds their field table, the two
    // loaders start reading a table from (file in the data folder, built-in
    // default), `finishLoads` has both tables take what was read.
    struct ChannelSetupHooks
    {
        Hook<void()> initDescriptor;
        Hook<void(const QString& filePath, const QString& defaultPath)> loadLive;
        Hook<void(const QString& filePath, const QString& defaultPath)> loadAnalyze;
        Hook<void()> finishLoads;
    };
    static ChannelSetupHooks& channelSetupHooks();
    // The disk clean-up dialog, run modally over `parent`.
    static Hook<void(QWidget* parent)>& diskCleanupTool();
    // The default name (without ".pdf") of a printed document: the ANALYZE tab
    // names its first loaded run. None installed, or an empty name: "print".
    static Hook<QString()>& printDocumentNameProvider();
    static void setPrintDocumentNameProvider(std::function<QString()> provider);
    // Extra meta-type registrations (frame records and the like); run by every
    // store construction. Add them with addMetaTypeRegistration, which also runs
    // one at once when a store already exists.
    static HookList<void()>& metaTypeRegistrations();
    static void addMetaTypeRegistration(const HookList<void()>::Function& registration);

    // ---- start-up ----------------------------------------------------------
    // Why the data folders cannot be used (a missing or read-only HOME, a data
    // folder that cannot be created or written, a file where a folder belongs);
    // empty when they can. The program cannot start then.
    QString startupError() const { return m_startupError; }
    // Removes the copies "<name>.XXXXXX" that an atomic save of ours left beside
    // its file when it was killed before the final rename. Returns the removed names.
    QStringList removeSaveLeftovers();
    // A settings file larger than this is refused at start (moved aside, defaults used).
    static constexpr qint64 settingsFileSizeCap = qint64(8) << 20;

    // ---- operations ------------------------------------------------------
    // False (and startupError set) when the folder cannot be entered or created.
    bool ensureDirectory(QDir& dir, const QString& name);
    // Starts both loads; finishChannelSetups ends them (the tables also take them at their first use).
    void loadChannelSetups();
    void finishChannelSetups();
    // Copies settings.ini to "settings_yyyy-MM-dd_hh-mm-ss_backup.ini" (owner-only).
    // Returns the path of the copy, or an empty text when none was made.
    QString backupSettingsFile(const QDateTime& when = QDateTime::currentDateTime());
    void loadTranslation();
    void checkDiskSpace();
    // The low-disk rule for a given free space: the warning and the clean-up tool.
    void warnIfDiskSpaceLow(qint64 availableBytes);
    // `mainTabs` may be null. The PROJECTS-tab preference is read from the
    // window's check box "checkBox_settings_alwaysStartInProjectsTab".
    void restoreMainWindow(QMainWindow* window, QTabWidget* mainTabs);
    // The SETTINGS check box `name` under `root` (may be null) when it exists, else
    // its stored state (`absent` when it was never stored): its page may not be built yet.
    bool checkBoxChecked(const QObject* root, const QString& name, bool absent) const;
    // `lastProjectId` is not written when empty.
    void saveOnExit(QMainWindow* window, QTabWidget* mainTabs, std::optional<int> lastProjectId);
    void setDeviceCode(quint8 code);
    // The last print's page size, colour mode, orientation and margins, and the
    // folder of its PDF (not changed by printing on paper).
    void savePrinterSettings(QPrinter* printer);
    // Sets the printer up from those, full page, PDF into the remembered folder.
    void loadPrinterSettings(QPrinter* printer);
    void initEnumTexts();

    // The enumeration text lists, in the order of enumerationTexts.
    enum EnumList : int {
        EnumCorrectionStandards = 0, // names of standards, never translated
        EnumConnectionKinds = 1,
        EnumRunModes = 2,
        EnumDeviceCodes = 3, // controller device codes, run field "deviceCode"
        EnumSpeedModes = 4,
        EnumDisplayRangeModes = 5, // automatic display range selection modes
        EnumFractionOrTorque = 6,
        EnumListCount = 7
    };
    // Text of an enumeration value; empty for an unknown list or value.
    QString enumText(EnumList list, int value) const;

    // ---- helpers (pure; used by the operations above) --------------------
    QString settingsFilePath() const;
    // Path of the catalogue for `language`, or empty when none should load
    // ("en", a code with other characters than letters and "_", no file).
    QString translationFilePath(const QString& language) const;
    static bool isDiskSpaceLow(qint64 availableBytes);
    static QPoint clampWindowPosition(QPoint position, QSize size, const QRect& available);

    // ---- data ------------------------------------------------------------
    QList<QStringList> enumerationTexts; // EnumListCount lists, filled by initEnumTexts
    bool restoreComboBoxesByText = false;
    QList<QPointer<QHeaderView>> pendingHeaderViews;
    QTimer* headerSaveTimer = nullptr; // single-shot; the header binding connects it
    QString keyPrefix;                 // "UserSetting/"
    AppVersion currentVersion;
    QDir settingsDir;
    QDir runsDir;
    QDir mediaDir;
    QDir desktopsDir;
    QDir closedDesktopsDir;
    QDir analyzeDesktopsDir;
    QDir closedAnalyzeDesktopsDir;
    QDir translationsDir;
    QStorageInfo runsStorage;

    // ---- editor binding (see the top of this file) -----------------------------
    // Bind after naming, configuring and connecting the screen's own slots, so
    // the announcement reaches them.
public:
    void bindCheckBox(QCheckBox* checkBox);
    void bindTabWidget(QTabWidget* tabWidget);
    void bindSlider(QSlider* slider);
    void bindSpinBox(QSpinBox* spinBox);
    void bindDoubleSpinBox(QDoubleSpinBox* spinBox);
    void bindLineEdit(QLineEdit* lineEdit);
    // The text lives in passwordStore, never in the settings file.
    void bindPasswordLineEdit(QLineEdit* lineEdit);
    void bindPlainTextEdit(QPlainTextEdit* textEdit);
    void bindComboBox(QComboBox* comboBox);
    void bindComboBoxText(QComboBox* comboBox);
    // Saved 500 ms after the last resize or move of any bound header.
    void bindHeaderView(QHeaderView* header);
    void bindSplitter(QSplitter* splitter);
    // The dialog must have a signal "signal_windowClosed()".
    void bindDialog(QWidget* dialog);

    // Defined in src/widgets/binding/.
    void bindQuantityComboBox(QuantityComboBox* comboBox);
    void bindUnitComboBox(UnitComboBox* comboBox);
    void bindSpinBoxWithUnit(SpinBoxWithUnit* spinBox);
    void bindShortcutWidget(ShortcutWidget* widget);
    void bindGamepadWidget(GamepadWidget* widget);
    void bindColorButton(ColorButton* button);
    void bindIconButton(IconButton* button);
    void bindLineEditWithHistory(LineEditWithHistory* lineEdit);
    void bindBrandingImagePreview(BrandingImagePreview* preview);
    void bindTableView(MySQLTableView* view);
    // The operand editor: its direct children, a plain QComboBox (type, by
    // index), a QuantityComboBox, a UnitComboBox and a QLineEdit (value), are
    // named widget name + "/type", "/quantity", "/unit", "/value" and bound.
    void bindArgumentWidget(QWidget* argumentWidget);

    // The two contracts below; their names are in app/binding/EditorContract.h.
    // Point-vector editor contract: the user property is the point list
    // (Q_PROPERTY(QList<QPointF> vector READ getVector WRITE slot_setVector
    // NOTIFY signal_vectorChanged USER true)), a signal signal_setupChanged(),
    // and Q_INVOKABLE QObject *getAxis(int index) for index 0 (the value, y) and
    // 1 (the argument, x).
    // Each axis object has the properties unitName (QString, a unit of the
    // axis' quantity), decimals (int) and channelKey (QString; writing it binds
    // the live channel of that key, or none for an unknown or empty key).
    void bindPointVectorEditor(QWidget* editor);
    // Loss-model editor contract: Q_PROPERTY(QList<double> lossModel READ
    // getLossModel WRITE setLossModel NOTIFY signal_lossModelChanged USER true).
    void bindLossModelEditor(QWidget* editor);

    // Replaces the password store (takes ownership). Without one the first
    // password binding picks the platform's credential store when a Secret
    // Service answers, otherwise the encrypted file store under ".varnix".
    void setPasswordStore(AbstractPasswordStore* store);
    AbstractPasswordStore* passwords();

public slots:
    void setting_Splitter_ChangedSlot();
    void setting_Quantity_ChangedSlot(Quantity quantity);
    void setting_variant_ChangedSlot(QVariant value);
    void setting_LineEdit_ChangedSlot();
    void setting_LineEditPassword_ChangedSlot();
    void setting_TextEdit_ChangedSlot();
    void setting_PointVector_ChangedSlot(QList<QPointF> vector);
    void setting_PointVectorEditor_SetupChangedSlot();
    void setting_DynoSettingsLossModel_ChangedSlot(QList<double> lossModel);
    void setting_SpinBoxWithUnit_UnitChangedSlot(const Unit* unit);
    void setting_SpinBoxWithUnit_ValueChangedSlot(double val);
    void setting_SpinBoxWithUnit_ConfigurationChangedSlot();
    void setting_KeySequence_ChangedSlot(QKeySequence sequence);
    void setting_GamepadEvent_ChangedSlot(QString eventString);
    void setting_QColor_ChangedSlot(QColor color);
    void setting_Dialog_Closed();
    void setting_QHeaderView_ChangedSlot_Trigger();
    void setting_QHeaderView_ChangedSlot_Apply();
    void setting_QHeaderView_SortOrderChanged();

private:
    // One stored part of an editor: the key suffix ("" for the value itself) and
    // how a stored value goes back into the editor.
    struct StoredPart
    {
        QString suffix = {};
        std::function<void(const QVariant& stored)> apply = {};
    };
    // The binding core. The parts are restored in their order, each only when a
    // value is stored, with the signals of the editor and of `alsoBlocked`
    // blocked; then connectChanges runs, then announce (when set).
    struct EditorBinding
    {
        QObject* editor = nullptr; // its object name gives the key
        QList<StoredPart> parts = {};
        std::function<void()> connectChanges = {};
        std::function<void()> announce = {};
        QList<QObject*> alsoBlocked = {}; // other objects the parts write to
        // Where a stored value comes from; the settings file when not set.
        std::function<std::optional<QVariant>(const QString& key)> read = {};
    };
    void bind(const EditorBinding& binding);
    // The usual connectChanges: one change signal of the editor to a store slot.
    template<typename Editor, typename Signal, typename Slot>
    std::function<void()> changesTo(Editor* editor, Signal signal, Slot slot)
    {
        return [this, editor, signal, slot] { connect(editor, signal, this, slot); };
    }

    QString bindingKey(const QObject* editor) const;
    QString senderKey() const;
    // Moves a legacy Base64 password out of the settings file and its backups.
    void migrateLegacyPassword(const QString& key, QString* text);
    void removeKeyFromBackups(const QString& key);
    void connectHeaderSave(QHeaderView* header);

    AbstractPasswordStore* passwordStore = nullptr;

public:
private:
    MySettings();
    // The settings file's path, first moving a file above settingsFileSizeCap, or
    // what is not a regular file, aside (told by the constructor): the store must not read it.
    static QString checkedSettingsFilePath();
    void registerMetaTypes();
    void createDataFolders();
    void keepUnreadableFile();
    void restrictSettingsFile();

    // QSettings writes its file at the next turn of the event loop after a
    // change; the store gathers those writes and makes them this much later.
    static constexpr int fileWriteDelayMs = 500;
    bool event(QEvent* event) override;
    QTimer* fileWriteTimer = nullptr;

    QString m_startupError;
    // A settings file read with a format error: writing it later succeeds anyway.
    bool m_loadedWithFormatError = false;
    static QTranslator& translator();
};
