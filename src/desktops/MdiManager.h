#pragma once
// The tabs of one family of desktops (mode 0 result screens, 1 analysis). Each
// desktop is a tab or a window of its own and is kept as one file in the
// family's folder, named after the desktop. The manager restores the desktops in
// the saved tab order, creates new ones, files closed ones in the closed-desktops
// folder, moves desktops between tabs and windows, remembers the tab order,
// switches live updates with the visible tab, forwards run and sync notices and
// owns the widget-type tables every desktop copies.

#include "desktops/base/AbstractMdiTypeTables.h"
#include "lib/Hook.h"
#include "lib/LivePointer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>

class AbstractMdi;
class AnalyzeWidget;
class ChannelSetupModel;
class QDir;

class MdiManager : public QTabWidget, public AbstractMdiTypeTables
{
    Q_OBJECT

public:
    MdiManager(QWidget* parent, int mode);
    // Stores the tab order (when a tab is left); the desktops write their files.
    ~MdiManager() override;

    QStringList mdiTypeNames() const override { return typeNames; }
    QStringList mdiTypeKeys() const override { return typeKeys; }

    // Builds the desktops from the folder (or the default desktop) and starts
    // following the visible tab. Once, right after construction.
    void loadDesktops();
    // One desktop, loaded from `path` when given, named (its file is written at
    // once) and shown as a tab or, when its file says so, as a window. Null,
    // with the file untouched, when its encoding is one this program cannot read.
    AbstractMdi* createDesktop(const QString& name, const QString& path, bool renumberPrintIds);
    // Tabs first, then windows.
    QStringList allDesktopNames() const;
    void addAsTab(AbstractMdi* mdi);
    void showAsWindow(AbstractMdi* mdi);
    void updateTabIcon(int index);

    void prepareClose();
    void broadcastReservedHook1();
    void broadcastReservedHook2();

    AbstractMdi* desktopAt(int index) const;
    const QList<AbstractMdi*>& getDetachedDesktops() const { return detachedDesktops; }
    const QStringList& getClosedNames() const { return closedNames; }
    int getMode() const { return mode; }
    QString getFolderName() const { return folderName; }
    QString getTabListKey() const { return tabListKey; }
    ChannelSetupModel* getChannelSetupModel() const { return channelSetupModel; }
    QDir* getDesktopDir() const { return desktopDir; }
    QDir* getClosedDesktopDir() const { return closedDesktopDir; }
    // The ANALYZE tab holding the manager, or null.
    AnalyzeWidget* getAnalyzeWidget() const;
    // The main window's tab widget whose current tab gates the live updates;
    // found as "tabWidget_main" under the main window when not set. Without one,
    // the manager counts as shown.
    void setMainTabWidget(QTabWidget* tabs);

    // "Load from server": the online file browser on a kind (the manager's
    // folder name), with the manager as parent. Empty text when cancelled or
    // failed; the name is the list item that was downloaded.
    struct ServerDownload_t
    {
        QString text;
        QString name;
    };
    using ServerDownloaderHook = Hook<ServerDownload_t(const QString& kind, QWidget* parent)>;
    static ServerDownloaderHook& serverDownloader();

public slots:
    void raiseDetachedDesktops();
    void slot_tabCloseRequested(int index);
    void slot_newTabRequested();
    void slot_tabContextMenu(const QPoint& pos);
    void slot_updateActiveUpdates();
    void slot_mdiWindowClosed();
    void slot_synced();
    void slot_runStarted();

signals:
    // Declared for the desktops' widgets; nothing emits or receives it yet.
    void signal_trackingLineSync(int runId, double time);

private:
    QTabWidget* mainTabs() const;
    // The tab menu's commands (MdiManagerTabMenu.cpp).
    void renameDesktop(int index);
    void duplicateDesktop(int index);
    void saveDesktopToFile(int index);
    void loadDesktopFromFile();
    void loadDesktopFromServer();
    void restoreClosedDesktop();
    // Tells why a desktop file could not be read (reason: a sentence, may be
    // empty). One that naming its desktop would overwrite is moved aside first,
    // as name + ".bad" (made unique).
    void keepUnreadableFile(const QString& path, const QString& name, QString reason);

    QDir* desktopDir = nullptr;
    QDir* closedDesktopDir = nullptr;
    QString folderName;
    QString tabListKey;
    ChannelSetupModel* channelSetupModel = nullptr;
    int mainTabIndex = -1;
    int mode = -1;
    QList<AbstractMdi*> detachedDesktops;
    bool closing = false;
    QStringList closedNames;
    QStringList typeNames;
    QStringList typeKeys;
    LivePointer<QTabWidget> mainTabWidget;
};
