/*
 * Turns key presses, menu choices and XML text into steps on a list of channel pointers, and
 * answers lookups on that list. Operations on rows first drop those that are not in the list, then
 * hand a command for currentUndoStack to the base class. New, duplicated and loaded channels meet
 * in addChannels, where removedItems takes ownership before the add step runs. The protected
 * overrides near the end are the hooks for renaming, binding, unbinding and copying channels. A
 * null currentItems is a normal state that operations and lookups check for.
 */
#pragma once
// Base of every table whose items are user channels of one kind T (a
// RunChannel): the item table with the channels' names unique in the table,
// their arguments bound while they are in it, and rows that move. A child
// table (a device's channels) points currentItems and currentUndoStack at the
// selected device's, or currentItems at none.
//
// What T must offer: default and copy constructors, name/setName (the setup
// key is the kind's prefix and the name), parseDomElement (element, analysis
// mode), writeDomElement, its setup, manufacturerLock and the RunChannel
// table operations. copyItem defaults to T::copy(const T&); a kind whose copy
// is called otherwise overrides it in its table.

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/Quantity.h"
#include "lib/UniqueNameSet.h"
#include "tables/AbstractItemTableModelTemplate.h"
#include "tables/AbstractParameterEditorDialog.h"
#include "tables/ItemTableExport.h"
#include "tables/ItemTableSteps.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QIcon>
#include <QItemSelectionModel>
#include <QList>
#include <QMenu>
#include <QTimer>
#include <QUndoStack>
#include <utility>

// The methods below name these commands before they are defined. The command headers include this
// one and are included at its end, so the definitions are there when a table is instantiated.
template<class T> class AbstractChannelTableModelTemplate_AddChannelsCommand;
template<class T> class AbstractChannelTableModelTemplate_MoveChannelCommand;

template<class T> class AbstractChannelTableModelTemplate : public AbstractItemTableModelTemplate<T>
{
    using Base = AbstractItemTableModelTemplate<T>;

public:
    AbstractChannelTableModelTemplate(bool analyzeMode, const QString& fileName, const QString& rootTag,
                                      const QString& itemTag)
        : Base(analyzeMode, fileName, rootTag, itemTag)
    { }

    using Base::editItem;
    using Base::items;
    using Base::removedItems;
    using Base::undoStack;
    // The list shown and edited; null for a child table whose device is not selected.
    QList<T*>* currentItems = &items;
    // The move step reads currentItems anew at each redo and undo, so this stack must belong to
    // the same device as that list. Repointing one without the other would apply steps to a
    // foreign list.
    QUndoStack* currentUndoStack = &undoStack;
    QObject* parentItem = nullptr;

    // ---- new virtuals ----------------------------------------------------------------

    AbstractParameterEditorDialog* editorDialogFor(T* channel) override
    {
        // A dialog of another class cannot take usedNames, so it is deleted here and the answer is
        // null. Otherwise the dialog passes to the caller; newChannel deletes it after use.
        QDialog* dialog = channel->editorDialog();
        auto* editor = qobject_cast<AbstractParameterEditorDialog*>(dialog);
        if (!editor)
            delete dialog;
        return editor;
    }
    // Called before the channels are stored anywhere. For a channel made by newChannel it runs
    // twice, before the dialog and again in addChannels, so an override must bear being repeated
    // on the same channel.
    virtual void beforeAddItems(QList<T*> channels) { Q_UNUSED(channels) }
    // These names count as taken both for the editor dialogs and, through takenNames(), for
    // channels entering the table. An override that adds names widens both.
    virtual QStringList itemNames()
    {
        QStringList names;
        if (currentItems)
            for (T* channel : std::as_const(*currentItems))
                names.append(channel->name());
        return names;
    }
    virtual void copyItem(T* target, const T* source) { target->copy(*source); }

    // ---- model -------------------------------------------------------------------------

    int rowCount(const QModelIndex& = QModelIndex()) const override
    {
        return currentItems ? int(currentItems->size()) : 0;
    }

    // ---- operations --------------------------------------------------------------------

    T* newChannel(Quantity quantity)
    {
        // A null result means that nothing was added: no list, no usable editor or a cancelled
        // dialog. A returned channel belongs to the table.
        if (!currentItems)
            return nullptr;
        T* channel = createChannel();
        if (channel->setup)
            channel->setup->unitType = quantity;
        QList<T*> list{channel};
        beforeAddItems(list);
        AbstractParameterEditorDialog* dialog = editorDialogFor(channel);
        if (!dialog) {
            // Until addChannels runs nobody else owns the channel, so each early way out must
            // delete it.
            delete channel;
            return nullptr;
        }
        dialog->usedNames = itemNames();
        const int result = dialog->exec();
        delete dialog;
        if (result != QDialog::Accepted) {
            delete channel;
            return nullptr;
        }
        addChannels(list, true);
        return channel;
    }

    // One locked channel stops the whole block, so a selection is not moved in part. True says
    // that a step was pushed, not that a row changed its place.
    bool moveChannel(QList<int> rows, int direction, QItemSelectionModel* selectionModel)
    {
        // validRows gives nothing for a null list, which is why currentItems can be used unchecked
        // after the empty test.
        rows = validRows(rows);
        if (rows.isEmpty())
            return false;
        for (int row : std::as_const(rows))
            if (currentItems->at(row)->isLocked(true))
                return false;
        this->pushStep(
            new AbstractChannelTableModelTemplate_MoveChannelCommand<T>(this, rows, direction, selectionModel),
            QT_TRANSLATE_NOOP("AbstractItemTableCommon", "Move"), currentUndoStack);
        return true;
    }

    // Takes ownership of the channels, whether or not there is a list. undoable is handed on to
    // runAddStep: the load at start passes false, the user's own actions true.
    void addChannels(QList<T*> channels, bool undoable)
    {
        if (channels.isEmpty())
            return;
        beforeAddItems(channels);
        removedItems.append(channels);
        if (!currentItems) {
            // Kept (and freed with the table), but there is no list to show them in.
            qDebug() << Q_FUNC_INFO << "no current list; channels not added";
            return;
        }
        this->runAddStep(new AbstractChannelTableModelTemplate_AddChannelsCommand<T>(this, channels), currentUndoStack,
                         undoable);
    }

    // Each channel is asked through confirmRemoval first. If none remains to delete, no step is
    // pushed and the undo stack gets no empty entry. The step holds pointers, not rows, because
    // rows shift as channels leave.
    void deleteChannels(QList<int> rows, QItemSelectionModel* selectionModel)
    {
        rows = validRows(rows);
        QList<T*> going;
        for (int row : std::as_const(rows)) {
            T* channel = currentItems->at(row);
            if (!channel->confirmRemoval())
                going.append(channel);
        }
        if (going.isEmpty())
            return;
        this->pushStep(new AbstractItemTableModelTemplate_DeleteItemsCommand<T>(this, going, selectionModel),
                       QT_TRANSLATE_NOOP("AbstractItemTableCommon", "Delete"), currentUndoStack);
    }

    // The copies come from createChannel, so they are connected to the save timer, and they enter
    // as one step, so a single undo takes back the whole set.
    void duplicate(QList<int> rows)
    {
        rows = validRows(rows);
        QList<T*> copies;
        for (int row : std::as_const(rows)) {
            T* channel = createChannel();
            copyItem(channel, currentItems->at(row));
            // Set after copyItem, which may have brought the source's lock along. The copies can
            // still bear the source's name here; enterTable settles that.
            channel->manufacturerLock = false;
            copies.append(channel);
        }
        addChannels(copies, true);
    }

    // The channels of rows, in the order given (a repeated row twice), into a
    // file of the table's form.
    void exportTableToXml(QList<int> rows)
    {
        // validRows is not used here because it would sort the rows and drop repeats, which this
        // method keeps. Rows out of range are logged and skipped.
        if (!currentItems) {
            qDebug() << Q_FUNC_INFO << "no current list";
            return;
        }
        QList<T*> chosen;
        for (int row : std::as_const(rows)) {
            if (row < 0 || row >= currentItems->size()) {
                qDebug() << Q_FUNC_INFO << "no row" << row;
                continue;
            }
            chosen.append(currentItems->at(row));
        }
        ItemTableExport::writeDocument(this->documentOf(chosen),
                                       _fileName.isEmpty() ? _rootTag + QStringLiteral(".xml") : _fileName);
    }

    QString saveToXml() override
    {
        return this->documentText(this->documentOf(currentItems ? *currentItems : QList<T*>()));
    }

    // Adds to what is there and replaces nothing. Text without a usable root element adds nothing
    // and gives no message; importText checks the text beforehand so that it can tell the user
    // why.
    void loadFromXml(const QString& text, bool undoable) override
    {
        QDomDocument document;
        const QDomElement root = this->rootElementOf(document, text);
        if (root.isNull())
            return;
        QList<T*> channels;
        const QList<QDomElement> elements = this->itemElementsOf(root);
        for (const QDomElement& element : elements) {
            T* channel = createChannel();
            channel->setName(element.attribute(QStringLiteral("name")));
            // Through the base: a kind overriding only one form must not hide the other.
            static_cast<AbstractChannel*>(channel)->parseDomElement(element, _analyzeMode);
            channels.append(channel);
        }
        addChannels(channels, undoable);
    }

    // ---- lookups -----------------------------------------------------------------------

    T* channelByName(const QString& key) const
    {
        // The key is compared with the setup key, not with the channel's name, and the first match
        // wins. A channel without setup cannot be found this way.
        if (currentItems)
            for (T* channel : std::as_const(*currentItems))
                if (channel->setup && channel->setup->key == key)
                    return channel;
        return nullptr;
    }

    void editChannelByName(const QString& key)
    {
        T* channel = channelByName(key);
        if (channel)
            editItem(int(currentItems->indexOf(channel)), false);
    }

    // Quantity -1 gives every channel.
    QList<T*> channelsOfQuantity(int quantity) const
    {
        // A channel without setup has no quantity and is found with -1 alone.
        QList<T*> found;
        if (currentItems)
            for (T* channel : std::as_const(*currentItems))
                if (quantity == -1 || (channel->setup && int(channel->setup->unitType) == quantity))
                    found.append(channel);
        return found;
    }

    // A channel without setup counts as visible.
    QList<T*> visibleChannels() const
    {
        QList<T*> found;
        if (currentItems)
            for (T* channel : std::as_const(*currentItems))
                if (!channel->setup || !channel->setup->hide)
                    found.append(channel);
        return found;
    }

    // ---- keys and menu -----------------------------------------------------------------

    bool keyEvent(int key, Qt::KeyboardModifiers modifiers, int currentRow, QList<int> rows,
                  QAbstractItemView* view) override
    {
        // False leaves the key to the view. True ends its handling, even when the operation found
        // nothing to do. Without a list the undo keys are left alone too.
        if (!currentItems)
            return false;
        QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
        const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
        switch (key) {
        case Qt::Key_Delete:
            deleteChannels(rows, selection);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            editItem(currentRow, false);
            return true;
        case Qt::Key_D:
            duplicate(rows);
            return true;
        case Qt::Key_N:
            newChannel(Quantity(0));
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Plain arrows must stay with the view, where they move the current row.
            if (!(mods & Qt::AltModifier))
                return false;
            moveChannel(rows, key == Qt::Key_Up ? -1 : 1, selection);
            return true;
        default:
            return ItemTableSteps::handleUndoKey(key, mods, currentUndoStack);
        }
    }

    void fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel* selectionModel) override
    {
        auto text = [](const char* source) { return QCoreApplication::translate("AbstractItemTableCommon", source); };
        if (!currentItems) {
            menu->addAction(text("INFO: Parent not selected"));
            return;
        }
        // The answer to the call with true decides whether Edit is offered; the entry itself calls
        // with false. Edit applies to the row passed in, whereas Delete, Duplicate and the moves
        // work on the selected rows.
        if (editItem(row, true))
            QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("accessories-text-editor")),
                                             text("Edit       -  Enter")),
                             &QAction::triggered, this, [this, row] { editItem(row, false); });
        if (!rows.isEmpty()) {
            QObject::connect(
                menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), text("Delete     -  Del")),
                &QAction::triggered, this, [this, rows, selectionModel] { deleteChannels(rows, selectionModel); });
            QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), text("Duplicate  -  D")),
                             &QAction::triggered, this, [this, rows] { duplicate(rows); });
        }
        QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("list-add")), text("New        -  N")),
                         &QAction::triggered, this, [this] { newChannel(Quantity(0)); });
        if (!rows.isEmpty()) {
            menu->addSeparator();
            QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("go-up")), text("Move up    -  Alt+Up")),
                             &QAction::triggered, this,
                             [this, rows, selectionModel] { moveChannel(rows, -1, selectionModel); });
            QObject::connect(
                menu->addAction(QIcon::fromTheme(QStringLiteral("go-down")), text("Move down  -  Alt+Down")),
                &QAction::triggered, this, [this, rows, selectionModel] { moveChannel(rows, 1, selectionModel); });
        }
        menu->addSeparator();
        if (!rows.isEmpty())
            QObject::connect(menu->addAction(text("Export to file")), &QAction::triggered, this,
                             [this, rows] { exportTableToXml(rows); });
        QObject::connect(menu->addAction(text("Import from file")), &QAction::triggered, this,
                         [this] { this->importFromFile(); });
        if (!_listUrl.isEmpty())
            QObject::connect(menu->addAction(text("Import from server")), &QAction::triggered, this,
                             [this] { this->importFromServer(); });
        ItemTableSteps::addUndoActions(menu, currentUndoStack);
    }

protected:
    using Base::_analyzeMode;
    using Base::_fileName;
    using Base::_listUrl;
    using Base::_rootTag;

    QList<T*>* stepItems() override { return currentItems; }
    QUndoStack* stepStack() override { return currentUndoStack; }
    // The names of the other channels.
    void prepareEditor(AbstractParameterEditorDialog* dialog, T* channel) override
    {
        QStringList used = itemNames();
        // Keeping its own name must be allowed: with channels A, B and C, editing B passes A and
        // C.
        used.removeOne(channel->name());
        dialog->usedNames = used;
    }
    QStringList takenNames() override { return itemNames(); }
    // Names are handed out in the order of entering, so two arriving channels both called A do not
    // end up alike. The name is set before the arguments are restored, and addedToTable comes
    // last, when the channel is complete.
    void enterTable(const QList<T*>& entering, const QStringList& takenNames) override
    {
        UniqueNameSet names(takenNames);
        for (T* channel : entering) {
            channel->setName(names.take(channel->name()));
            channel->restoreArguments();
            channel->addedToTable();
        }
    }
    // The channel is unbound and told while still in the list, then taken out. It is not deleted,
    // since an undo may bring it back.
    void leaveTable(QList<T*>& list, T* channel) override
    {
        channel->clearArguments();
        channel->removedFromTable();
        list.removeOne(channel);
    }
    // Copies into the channel already in the table, so pointers to it stay good. addedToTable
    // therefore runs after edits as well as on entry and must tolerate repeats.
    void applyEdit(T* channel, const T* source) override
    {
        copyItem(channel, source);
        channel->addedToTable();
    }

    // Channels should be made here so that they are connected: outside analysis mode a change of
    // setup alone starts the delayed save. An analysis table has no file to save.
    T* createChannel()
    {
        T* channel = new T();
        if (!_analyzeMode)
            QObject::connect(channel, &AbstractChannel::signal_setupChanged, this,
                             &AbstractItemTableCommon::slot_startSaveToFileTimer);
        return channel;
    }

    // Rows of the current list only, ascending and distinct.
    QList<int> validRows(const QList<int>& rows) const
    {
        return currentItems ? ItemTableSteps::validRows(rows, currentItems->size()) : QList<int>();
    }

    friend class AbstractChannelTableModelTemplate_MoveChannelCommand<T>;
};

#include "tables/AbstractChannelTableModelTemplate_AddChannelsCommand.h"
#include "tables/AbstractChannelTableModelTemplate_MoveChannelCommand.h"
