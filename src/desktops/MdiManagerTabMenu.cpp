// The desktop manager's tab menu: renaming, duplicating, detaching, locking,
// saving and loading desktops, their pictures and backgrounds, the download of
// a desktop from the online services, restoring closed desktops and the channel
// presets of the manager's family.

#include "desktops/MdiManager.h"

#include "app/paths/PathSaver.h"
#include "channels/ChannelSetupModel.h"
#include "desktops/base/AbstractMdi.h"
#include "lib/Tools.h"
#include "lib/XmlInput.h"
#include "widgets/menu/MyMenu.h"
#include "lib/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QSaveFile>
#include <QTabBar>

// The hook is a function-local static, built on the first call, so whoever sets it and the menu
// that asks it share one object in whatever order they run. It belongs to the class, not to one
// manager, so both families of desktops download through it.
MdiManager::ServerDownloaderHook& MdiManager::serverDownloader()
{
    static ServerDownloaderHook hook;
    return hook;
}

// Builds the menu afresh for the tab under the pointer and runs the chosen command before
// returning. Over the empty part of the bar the index is -1 and mdi is null, so the menu then
// holds just the entries that need no desktop.
void MdiManager::slot_tabContextMenu(const QPoint& pos)
{
    // The tab bar sends its own coordinates, the manager its own.
    const QPoint barPos = sender() == this ? tabBar()->mapFrom(this, pos) : pos;
    const int index = tabBar()->tabAt(barPos);
    AbstractMdi* mdi = index >= 0 ? desktopAt(index) : nullptr;

    MyMenu menu(this);
    const auto add = [&menu](const char* icon, const char* text) {
        return icon ? menu.addAction(QIcon::fromTheme(QString::fromLatin1(icon)), tr(text)) : menu.addAction(tr(text));
    };
    // Entries left out of the menu stay null. A null choice returns early, so such an entry cannot
    // match below, and a branch that uses mdi is reached only when a desktop was found.
    QAction* rename = nullptr;
    QAction* duplicate = nullptr;
    QAction* toWindow = nullptr;
    QAction* lockClosing = nullptr;
    QAction* lockEditing = nullptr;
    QAction* saveFile = nullptr;
    QAction* saveImage = nullptr;
    QAction* setBackground = nullptr;
    QAction* clearBackground = nullptr;
    if (mdi) {
        rename = add("accessories-text-editor", "Rename");
        duplicate = add("edit-copy", "Duplicate");
        toWindow = add("window-new", "Move to new window");
        lockClosing
            = mdi->isLockedClosing() ? add("emblem-unlocked", "Unlock closing") : add("emblem-locked", "Lock closing");
        lockEditing
            = mdi->isLockedEditing() ? add("emblem-unlocked", "Unlock editing") : add("emblem-locked", "Lock editing");
        saveFile = add("document-save", "Save to file");
        saveImage = add("image-x-generic", "Save as image");
        setBackground = add(nullptr, "Set background");
        if (!mdi->getBackgroundSource().isEmpty() || !mdi->getBackground().isNull())
            clearBackground = add(nullptr, "Clear background");
    }
    QAction* loadFile = add("document-open", "Load from file");
    QAction* loadServer = add("document-open", "Load from server");
    // Without the online subsystem there is nothing to download from.
    loadServer->setEnabled(serverDownloader().isSet());
    QAction* restore = closedNames.isEmpty() ? nullptr : add("document-open-recent", "Restore closed desktop");
    QAction* exportChannels = add("preferences-desktop", "Export channels settings");
    QAction* importChannels = add("preferences-desktop", "Import channels settings");
    QAction* importChannelsServer = add("preferences-desktop", "Import channels settings from server");
    // Without a model the three entries are shown greyed out and cannot be chosen, which is why
    // their branches below use the pointer unchecked.
    for (QAction* action : {exportChannels, importChannels, importChannelsServer})
        action->setEnabled(channelSetupModel != nullptr);

    QAction* chosen = menu.exec(tabBar()->mapToGlobal(barPos));
    // A dismissed menu gives null, which would equal the first entry left out, such as rename with
    // no tab under the pointer, and run its command.
    if (!chosen)
        return;

    if (chosen == rename) {
        renameDesktop(index);
    } else if (chosen == duplicate) {
        duplicateDesktop(index);
    } else if (chosen == toWindow) {
        // The flag is set, and the file written with it, before the desktop leaves the tabs. At
        // that moment toXml finds no dialog around the desktop and stores windowRect, or the
        // geometry of the present window when windowRect is null.
        mdi->setStandalone(true);
        showAsWindow(mdi);
    } else if (chosen == lockClosing) {
        // The setter writes the desktop file but knows nothing of the tab, so the icon is
        // refreshed here.
        mdi->setLockedClosing(!mdi->isLockedClosing());
        updateTabIcon(index);
    } else if (chosen == lockEditing) {
        mdi->setLockedEditing(!mdi->isLockedEditing());
        updateTabIcon(index);
    } else if (chosen == saveFile) {
        saveDesktopToFile(index);
    } else if (chosen == saveImage) {
        // Brought to the front first, so that the picture is taken of a desktop that is on show.
        setCurrentIndex(index);
        PathSaver::saveWidgetImage(mdi->viewport(), tabText(index));
    } else if (chosen == setBackground) {
        const QString path = pathSaver.getOpenFileName(PathSaver::OpenImage, tr("Load desktop background image"));
        // An empty path must stop here: setBackground takes it as the order to clear the picture.
        if (!path.isEmpty())
            mdi->setBackground(path);
    } else if (chosen == clearBackground) {
        mdi->setBackground(QString());
    } else if (chosen == loadFile) {
        loadDesktopFromFile();
    } else if (chosen == loadServer) {
        loadDesktopFromServer();
    } else if (chosen == restore) {
        restoreClosedDesktop();
    } else if (chosen == exportChannels) {
        channelSetupModel->savePreset();
    } else if (chosen == importChannels) {
        channelSetupModel->loadPreset();
    } else if (chosen == importChannelsServer) {
        channelSetupModel->importFromServer();
    }
}

// Writes the desktop under its new name first and deletes the old file last, so a failed write
// costs nothing. The typed text passes through sanitizeFileName and makeUniqueName, so the tab can
// end up with another name than the one entered.
void MdiManager::renameDesktop(int index)
{
    AbstractMdi* mdi = desktopAt(index);
    if (!mdi || !desktopDir)
        return;
    const QString oldName = tabText(index);
    bool ok = false;
    QString text = QInputDialog::getText(this, tr("New name"), tr("Enter new name"), QLineEdit::Normal, oldName, &ok);
    if (!ok || text.isEmpty() || text == oldName)
        return;
    const QString newName = makeUniqueName(allDesktopNames(), sanitizeFileName(text));
    // Has to be read before setDesktopName, after which getFileName can give the new path.
    const QString oldFile = mdi->getFileName();
    if (!mdi->setDesktopName(newName)) {
        // The old file stays the desktop's file.
        mdi->setDesktopName(oldName);
        showError(tr("Cannot write the desktop file %1").arg(desktopDir->filePath(newName + QStringLiteral(".xml"))),
                  this);
        return;
    }
    setTabText(index, newName);
    // Skipped when both names lead to the same path, since the removal would then delete the file
    // just written.
    if (!oldFile.isEmpty() && oldFile != mdi->getFileName())
        QFile::remove(oldFile);
}

void MdiManager::duplicateDesktop(int index)
{
    AbstractMdi* mdi = desktopAt(index);
    if (!mdi)
        return;
    // The duplicate is read from the file, so the present state is written first; changes still
    // waiting for the save timer would otherwise be absent from it.
    mdi->slot_saveToFile(true);
    // The last argument asks for new print ids, because the original stays open with the old ones.
    createDesktop(makeUniqueName(allDesktopNames(), tabText(index)), mdi->getFileName(), true);
}

void MdiManager::saveDesktopToFile(int index)
{
    AbstractMdi* mdi = desktopAt(index);
    if (!mdi)
        return;
    const QString path = pathSaver.getSaveFileName(PathSaver::SaveXml, tr("Save desktop setup"),
                                                   tabText(index) + QStringLiteral(".xml"));
    if (path.isEmpty())
        return;
    mdi->slot_saveToFile(true);
    // When the user picks the desktop's own file, the save above has already done the work.
    if (path == mdi->getFileName())
        return;
    // Through a save file: the target is replaced only by a complete copy.
    QByteArray bytes;
    QSaveFile target(path);
    QString error;
    // A failed read fills error and leaves the target unopened, so a file already at that path
    // keeps its content.
    if (RegularFile::read(mdi->getFileName(), &bytes, &error)) {
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
            error = target.errorString();
    }
    if (!error.isEmpty())
        showError(tr("Cannot save the desktop to %1: %2").arg(QDir::toNativeSeparators(path), error), this);
}

void MdiManager::loadDesktopFromFile()
{
    const QString path = pathSaver.getOpenFileName(PathSaver::OpenXml, tr("Load desktop configuration file"));
    if (path.isEmpty())
        return;
    // completeBaseName drops just the last suffix, so "night.v2.xml" gives "night.v2".
    createDesktop(makeUniqueName(allDesktopNames(), QFileInfo(path).completeBaseName()), path, true);
}

// Reached from a menu entry that is enabled only while the hook is set, so the hook is called
// without another test. The text is first stored in the family's folder because createDesktop
// loads from a path.
void MdiManager::loadDesktopFromServer()
{
    if (!desktopDir)
        return;
    const ServerDownload_t download = serverDownloader()(folderName, this);
    if (download.text.isEmpty())
        return;
    QString base = sanitizeFileName(download.name);
    // Without a fallback, a name with nothing left after cleaning would give a file called just
    // ".xml".
    if (base.isEmpty())
        base = QStringLiteral("desktop");
    const QString name = makeUniqueName(allDesktopNames(), base);
    const QString path = desktopDir->filePath(name + QStringLiteral(".xml"));
    QSaveFile file(path);
    // The text as decoded, stored as UTF-8: a declaration naming another encoding would misread it.
    const QByteArray bytes = XmlInput::writtenBytes(download.text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug().noquote() << Q_FUNC_INFO << "Error downloading file" << path << file.errorString();
        return;
    }
    createDesktop(name, path, true);
}

// Brings back the last entry of closedNames under a free name, with its print ids kept. The closed
// copy is deleted only after the new desktop exists and has loaded without an error.
void MdiManager::restoreClosedDesktop()
{
    if (closedNames.isEmpty() || !closedDesktopDir)
        return;
    // Used up even when its file has gone.
    const QString closedName = closedNames.takeLast();
    const QString source = closedDesktopDir->filePath(closedName + QStringLiteral(".xml"));
    if (!QFile::exists(source)) {
        showError(QStringLiteral("Closed desktop configuration file not found"), this);
        return;
    }
    // A file that could not be read stays where the box said it is.
    if (const AbstractMdi* mdi = createDesktop(makeUniqueName(allDesktopNames(), closedName), source, false);
        mdi && mdi->loadError().isEmpty())
        QFile::remove(source);
}
