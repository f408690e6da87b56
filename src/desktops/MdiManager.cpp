/*
 * Holds a set of desktops, some as tabs and some in windows of their own, and keeps them in step
 * with their files. The mode given to the constructor selects the folders, the settings key and
 * the widget types. loadDesktops then opens the files through createDesktop, which places each
 * desktop as a tab or a window. Tabs are found through the tab widget and windows through
 * detachedDesktops, so code that must reach all desktops walks both. The closing flag silences the
 * slots during shutdown.
 */
#include "desktops/MdiManager.h"

#include "analysis/AnalyzeWidget.h"
#include "app/MySettings.h"
#include "channels/ChannelSetupTables.h"
#include "desktops/AnalyzeMdi.h"
#include "lib/MainWindowHooks.h"
#include "lib/Tools.h"
#include "lib/ui/AppIcons.h"

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

MdiManager::MdiManager(QWidget* parent, int mode)
    : QTabWidget(parent)
    , mode(mode)
{
    MySettings& settings = MySettings::instance();
    if (mode == 0) {
        desktopDir = &settings.desktopsDir;
        closedDesktopDir = &settings.closedDesktopsDir;
        folderName = QStringLiteral("desktops");
        tabListKey = QStringLiteral("mdiTabList");
        channelSetupModel = liveSetupModel;
        // The page of the main tabs that shows these desktops; slot_updateActiveUpdates compares
        // the current page with it.
        mainTabIndex = 2;
        // A widget type is an index into this list and into typeKeys, so both need the same order
        // and length.
        typeNames = QStringList{tr("indicator"),
                                tr("number"),
                                tr("bar"),
                                tr("gauge"),
                                tr("time plot"),
                                tr("scatter plot"),
                                tr("preview plot"),
                                tr("xy table"),
                                tr("input button"),
                                tr("input spin box"),
                                tr("input slider"),
                                tr("camera"),
                                tr("audio spectrum"),
                                tr("command button"),
                                tr("engine speed gauge"),
                                tr("road speed gauge"),
                                tr("image"),
                                tr("OBD view")};
        typeKeys = QStringList{
            QStringLiteral("indicator"),      QStringLiteral("number"),        QStringLiteral("bar"),
            QStringLiteral("gauge"),          QStringLiteral("timePlot"),      QStringLiteral("scatterPlot"),
            QStringLiteral("previewPlot"),    QStringLiteral("xyTable"),       QStringLiteral("inputButton"),
            QStringLiteral("inputSpinBox"),   QStringLiteral("inputSlider"),   QStringLiteral("camera"),
            QStringLiteral("audioSpectrum"),  QStringLiteral("commandButton"), QStringLiteral("gaugeEngineSpeed"),
            QStringLiteral("gaugeRoadSpeed"), QStringLiteral("image"),         QStringLiteral("obdView")};
    } else if (mode == 1) {
        desktopDir = &settings.analyzeDesktopsDir;
        closedDesktopDir = &settings.closedAnalyzeDesktopsDir;
        folderName = QStringLiteral("desktops_analyze");
        tabListKey = QStringLiteral("analyzeTabList");
        channelSetupModel = analyzeSetupModel;
        mainTabIndex = 1;
        typeNames = QStringList{tr("main graph"), tr("user graph"), tr("result table"),
                                tr("color map"),  tr("XY table"),   tr("image")};
        typeKeys = QStringList{QStringLiteral("mainGraph"), QStringLiteral("userGraph"), QStringLiteral("resultTable"),
                               QStringLiteral("colorMap"),  QStringLiteral("xyTable"),   QStringLiteral("image")};
    }

    setMovable(true);
    setTabsClosable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &MdiManager::slot_tabCloseRequested);

    auto* corner = new QWidget(this);
    auto* cornerLayout = new QVBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 2);
    auto* newTabButton = new QPushButton(QStringLiteral("+"), corner);
    newTabButton->setObjectName(QStringLiteral("pushButton_newDesktop"));
    cornerLayout->addWidget(newTabButton);
    connect(newTabButton, &QPushButton::clicked, this, &MdiManager::slot_newTabRequested);
    setCornerWidget(corner, Qt::TopRightCorner);

    // The bar and the tab widget both report to one slot, each with a position in its own
    // coordinates.
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, &MdiManager::slot_tabContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MdiManager::slot_tabContextMenu);
    tabBar()->setContentsMargins(50, 50, 50, 50);
}

MdiManager::~MdiManager()
{
    // Slots that test this flag return early from now on.
    closing = true;
    // The tabs and windows go away with the base classes: nothing may call back
    // into this part of the object meanwhile.
    disconnect(this, nullptr, this, nullptr);
    // loadDesktops connected the main tabs, which this object does not own, so that connection is
    // cut from their side.
    if (QObject* tabs = mainTabWidget.object())
        disconnect(tabs, nullptr, this, nullptr);
    // The windows made by showAsWindow are direct children. Their finished signal would otherwise
    // try to move a desktop back into a tab while the tabs are being destroyed.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        disconnect(dialog, nullptr, this, nullptr);
    // Saves the order for the next loadDesktops. With no tab open the stored list is left alone.
    if (count() > 0 && !tabListKey.isEmpty())
        MySettings::instance().setValue(tabListKey, allDesktopNames());
}

void MdiManager::setMainTabWidget(QTabWidget* tabs)
{
    mainTabWidget = tabs;
}

QTabWidget* MdiManager::mainTabs() const
{
    if (mainTabWidget)
        return mainTabWidget;
    // The first pair of brackets fetches the hook and the second calls it.
    return MainWindowHooks::mainTabs()();
}

AnalyzeWidget* MdiManager::getAnalyzeWidget() const
{
    // The manager may sit several levels below the tab, so the whole chain of parents is searched.
    for (QObject* object = parent(); object; object = object->parent())
        if (auto* tab = qobject_cast<AnalyzeWidget*>(object))
            return tab;
    return nullptr;
}

AbstractMdi* MdiManager::desktopAt(int index) const
{
    // An index out of range gives null, as does a page that is not a desktop; callers rely on this
    // check.
    return qobject_cast<AbstractMdi*>(widget(index));
}

QStringList MdiManager::allDesktopNames() const
{
    // Tabs come in their present order, which the user can change by dragging, and windows follow.
    QStringList names;
    for (int i = 0; i < count(); ++i)
        if (const AbstractMdi* mdi = desktopAt(i))
            names.append(mdi->getDesktopName());
    for (const AbstractMdi* mdi : detachedDesktops)
        names.append(mdi->getDesktopName());
    return names;
}

// ---- loading -------------------------------------------------------------------

void MdiManager::loadDesktops()
{
    if (!desktopDir)
        return;
    const QStringList savedOrder = MySettings::instance().value(tabListKey).toStringList();
    QStringList files = desktopDir->entryList({QStringLiteral("*.xml")}, QDir::Files);
    if (files.isEmpty()) {
        // The default comes from the program's resources; naming the desktop then points it at a
        // file in the user's folder.
        createDesktop(QStringLiteral("desktop"),
                      QStringLiteral(":/resources/") + folderName + QStringLiteral("/defaultMdi.xml"), false);
    } else {
        // removeOne tests that the file exists and also takes it off the list, so a name stored
        // twice opens once. A saved order of b, a, x with files a, b and c opens b, then a, and
        // leaves c for the loop below.
        for (const QString& name : savedOrder) {
            const QString file = name + QStringLiteral(".xml");
            if (files.removeOne(file))
                createDesktop(name, desktopDir->filePath(file), false);
        }
        // Files the saved order does not know follow at the end. completeBaseName cuts only the
        // last suffix, so "my.desk.xml" keeps the name "my.desk".
        for (const QString& file : std::as_const(files))
            createDesktop(QFileInfo(file).completeBaseName(), desktopDir->filePath(file), false);
    }

    // Connected after loading, because adding the first tab already changes the current index. The
    // call at the end sets the state once for all tabs.
    connect(this, &QTabWidget::currentChanged, this, &MdiManager::slot_updateActiveUpdates);
    if (QTabWidget* tabs = mainTabs()) {
        mainTabWidget = tabs;
        connect(tabs, &QTabWidget::currentChanged, this, &MdiManager::slot_updateActiveUpdates);
    }
    slot_updateActiveUpdates();
}

void MdiManager::keepUnreadableFile(const QString& path, const QString& name, QString reason)
{
    // A path starting with a colon is a built-in resource, which naming the desktop cannot
    // overwrite.
    if (!desktopDir || path.startsWith(QLatin1Char(':')))
        return;
    const QFileInfo source(path);
    if (!source.exists())
        return;
    // The message has no gap before the reason, so the space is added only when there is one.
    if (!reason.isEmpty())
        reason.prepend(QLatin1Char(' '));
    const QString shownPath = QDir::toNativeSeparators(path);
    // The file that naming the desktop will write. canonicalFilePath resolves links and is empty
    // for a missing file, so a target that does not exist counts as different from the source.
    const QFileInfo target(desktopDir->filePath(name + QStringLiteral(".xml")));
    // Only a file that naming the desktop would overwrite is in danger; another is only told about.
    if (source.canonicalFilePath() != target.canonicalFilePath()) {
        showError(
            tr("The desktop file %1 cannot be read.%2 The desktop \"%3\" starts empty.").arg(shownPath, reason, name),
            this);
        return;
    }
    // QFile::rename does not overwrite, so the new name must be free among folders, hidden and
    // system entries too. The suffix ".bad" also keeps the file out of the "*.xml" search in
    // loadDesktops.
    const QDir folder = source.dir();
    const QString aside = makeUniqueName(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
                                         source.fileName() + QStringLiteral(".bad"));
    if (QFile::rename(path, folder.filePath(aside))) {
        qDebug().noquote() << Q_FUNC_INFO << "Unreadable desktop file" << path << "moved to" << folder.filePath(aside);
        showError(tr("The desktop file %1 cannot be read.%2 It was set aside as %3; the desktop \"%4\" starts empty.")
                      .arg(shownPath, reason, QDir::toNativeSeparators(folder.filePath(aside)), name),
                  this);
    } else {
        qDebug().noquote() << Q_FUNC_INFO << "Unreadable desktop file" << path << "could not be moved to"
                           << folder.filePath(aside);
        showError(tr("The desktop file %1 cannot be read.%2 It could not be set aside; the desktop \"%3\" starts "
                     "empty.")
                      .arg(shownPath, reason, name),
                  this);
    }
}

AbstractMdi* MdiManager::createDesktop(const QString& name, const QString& path, bool renumberPrintIds)
{
    // An empty path gives an empty desktop. A failed load leads either to no desktop at all or to
    // an empty one, depending on whether the encoding was the cause.
    auto* mdi = new AnalyzeMdi(this);
    if (!path.isEmpty() && !mdi->loadFromFile(path)) {
        if (mdi->loadFailedOnEncoding()) {
            // An empty desktop in its place would be saved over it: the file
            // stays as it is, for the user to convert, and no desktop opens.
            qDebug().noquote() << Q_FUNC_INFO << "not opened:" << path << mdi->loadError();
            showError(tr("The desktop file %1 cannot be read. %2 The desktop \"%3\" is not opened; the file is left "
                         "as it is.")
                          .arg(QDir::toNativeSeparators(path), mdi->loadError(), name),
                      this);
            // Deleted before it gets a name, because setDesktopName saves and would write over the
            // file.
            delete mdi;
            return nullptr;
        }
        // Has to come before setDesktopName, whose save would replace the unreadable file with an
        // empty desktop.
        keepUnreadableFile(path, name, mdi->loadError());
    }
    mdi->setDesktopName(name);
    // Asked only after loading and naming, when the desktop has its title for the tab or the
    // window.
    if (mdi->isStandalone())
        showAsWindow(mdi);
    else
        addAsTab(mdi);
    if (renumberPrintIds) {
        // Gives the widgets numbers that no other desktop of this manager uses for the same type.
        mdi->updatePrintIds();
        // Stored with the new numbers at once.
        mdi->slot_saveToFile(false);
    }
    return mdi;
}

// ---- tabs and windows ----------------------------------------------------------

void MdiManager::addAsTab(AbstractMdi* mdi)
{
    addTab(mdi, mdi->getDesktopName());
    // A tab has no window place, so an earlier one is cleared.
    mdi->setWindowRect(QRect());
    // addTab appends, so the new tab is the last one.
    updateTabIcon(count() - 1);
}

void MdiManager::updateTabIcon(int index)
{
    const AbstractMdi* mdi = desktopAt(index);
    if (!mdi)
        return;
    // The theme's icon, else the program's own.
    const bool locked = mdi->isLockedClosing() || mdi->isLockedEditing();
    // The empty icon removes a lock shown earlier.
    setTabIcon(index, locked ? AppIcons::themeIcon(QStringLiteral("system-lock-screen")) : QIcon());
}

void MdiManager::showAsWindow(AbstractMdi* mdi)
{
    auto* dialog = new QDialog(this, Qt::Window);
    dialog->setWindowTitle(mdi->getDesktopName());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the dialog the desktop's parent. The dialog in turn is a child of the
    // manager, so searches below the manager still reach the desktop.
    layout->addWidget(mdi);
    mdi->show();
    // slot_updateActiveUpdates looks at tabs only, so a window's updates are started here and do
    // not depend on the current tab.
    mdi->activateUpdates();
    connect(dialog, &QDialog::finished, this, &MdiManager::slot_mdiWindowClosed);
    // Lets slot_mdiWindowClosed find the desktop from the sending dialog alone.
    dialog->setProperty("mdi", QVariant::fromValue<QObject*>(mdi));
    dialog->show();
    QRect rect = mdi->getWindowRect();
    // A place from a file off every screen, or larger than they are (its backing
    // store would take gigabytes), gives the default window.
    if (const QScreen* screen = dialog->screen(); screen && !rect.isNull()) {
        const QRect area = screen->availableVirtualGeometry();
        // On two 1920 by 1080 screens side by side the area is 3840 by 1080. A window of 2000 by
        // 900 at x 100 is kept, while the same window at x 5000 is dropped. Overlapping the area
        // in part is enough.
        if (!area.intersects(rect) || rect.width() > area.width() || rect.height() > area.height())
            rect = QRect();
    }
    // Empty when no place was stored or when it was dropped above; the window then takes the
    // manager's size.
    if (rect.isEmpty())
        dialog->resize(size());
    else
        // The file holds the window's inner geometry, so set that (a move would
        // place the frame there and drift by the frame at every start).
        dialog->setGeometry(rect);
    detachedDesktops.append(mdi);
}

void MdiManager::slot_mdiWindowClosed()
{
    if (closing)
        return;
    // Null when the slot is not run by a signal, and then there is no window to take back.
    auto* dialog = qobject_cast<QDialog*>(sender());
    if (!dialog)
        return;
    auto* mdi = qobject_cast<AbstractMdi*>(dialog->property("mdi").value<QObject*>());
    if (!mdi)
        return;
    detachedDesktops.removeOne(mdi);
    // Moves the desktop out of the dialog, which would otherwise delete it as its child.
    addAsTab(mdi);
    mdi->setStandalone(false);
    // The dialog is still sending the signal that led here, so it may only go once control is back
    // in the event loop.
    dialog->deleteLater();
}

void MdiManager::raiseDetachedDesktops()
{
    for (AbstractMdi* mdi : std::as_const(detachedDesktops))
        mdi->raiseDetachedWindow();
}

void MdiManager::slot_newTabRequested()
{
    // Names of desktops in windows count too, so the new file cannot replace that of an open
    // desktop.
    createDesktop(makeUniqueName(allDesktopNames(), QStringLiteral("desktop")), QString(), false);
    setCurrentIndex(count() - 1);
}

void MdiManager::slot_tabCloseRequested(int index)
{
    AbstractMdi* mdi = desktopAt(index);
    if (!mdi || !desktopDir || !closedDesktopDir)
        return;
    if (mdi->isLockedClosing()) {
        showInfo(tr("Desktop locked"), this);
        return;
    }
    // Taken now because the file is moved after the desktop has been deleted.
    const QString name = mdi->getDesktopName();
    // Saved before the move, so the closed file holds the last state.
    mdi->slot_saveToFile(true);
    // removeTab only takes the page out and does not delete it, hence the delete that follows.
    removeTab(index);
    delete mdi;

    // Unique also against files a run that ended abnormally left in the folder.
    QStringList taken = closedNames;
    for (const QString& file : closedDesktopDir->entryList({QStringLiteral("*.xml")}, QDir::Files))
        taken.append(QFileInfo(file).completeBaseName());
    const QString closedName = makeUniqueName(taken, name);
    // Remembered so that a later close in this session avoids the name as well.
    closedNames.append(closedName);
    const QString from = desktopDir->filePath(name + QStringLiteral(".xml"));
    const QString to = closedDesktopDir->filePath(closedName + QStringLiteral(".xml"));
    // If the move fails the file stays in the desktop folder, where loadDesktops looks for
    // desktops.
    if (!QFile::rename(from, to))
        showError(tr("Cannot move the closed desktop from %1 to %2").arg(from, to), this);
}

void MdiManager::slot_updateActiveUpdates()
{
    if (closing)
        return;
    // All tabs are switched off first and at most one is switched on again, so the slot need not
    // know which tab was active before.
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i))
            mdi->deactivateUpdates();
    const QTabWidget* tabs = mainTabs();
    // Without main tabs the desktops count as visible. The count is checked because an empty tab
    // widget has no current index.
    if ((!tabs || tabs->currentIndex() == mainTabIndex) && count() > 0)
        if (AbstractMdi* mdi = desktopAt(currentIndex()))
            mdi->activateUpdates();
}

// ---- broadcasts ----------------------------------------------------------------

void MdiManager::slot_synced()
{
    // A desktop gets both calls back to back before the next one has its turn, so afterSynced
    // cannot assume that the other desktops have been through beforeSynced.
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i)) {
            mdi->beforeSynced();
            mdi->afterSynced();
        }
    for (AbstractMdi* mdi : std::as_const(detachedDesktops)) {
        mdi->beforeSynced();
        mdi->afterSynced();
    }
}

void MdiManager::slot_runStarted()
{
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i))
            mdi->runStarted();
    for (AbstractMdi* mdi : std::as_const(detachedDesktops))
        mdi->runStarted();
}

void MdiManager::broadcastReservedHook1()
{
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i))
            mdi->reservedHook1();
}

void MdiManager::broadcastReservedHook2()
{
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i))
            mdi->reservedHook2();
}

void MdiManager::prepareClose()
{
    // Set before the updates are stopped: from here on a change of tab cannot start them again,
    // and a closing window is no longer turned back into a tab.
    closing = true;
    for (int i = 0; i < count(); ++i)
        if (AbstractMdi* mdi = desktopAt(i))
            mdi->deactivateUpdates();
}
