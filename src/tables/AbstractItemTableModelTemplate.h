#pragma once
// What the channel and the device table templates share: the items of one
// kind T, owned by the table, and the add, edit and delete steps. Each item
// handed over is in exactly one of items (shown, in row order) and
// removedItems (deleted rows and undone additions), so an undo brings back
// the very same objects. The kind's template says how an item enters and
// leaves the table and how an edited copy is applied to it.

#include "tables/AbstractItemTableCommon.h"
#include "tables/AbstractParameterEditorDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>

template<class T> class AbstractItemTableModelTemplate_AddItemsCommand;
template<class T> class AbstractItemTableModelTemplate_EditItemCommand;
template<class T> class AbstractItemTableModelTemplate_DeleteItemsCommand;

template<class T> class AbstractItemTableModelTemplate : public AbstractItemTableCommon
{
public:
    AbstractItemTableModelTemplate(bool analyzeMode, const QString& fileName, const QString& rootTag,
                                   const QString& itemTag)
        : AbstractItemTableCommon(analyzeMode, fileName, rootTag, itemTag)
    { }

    ~AbstractItemTableModelTemplate() override
    {
        // The steps only point at items; the edit steps' own copies go with the stack.
        undoStack.clear();
        qDeleteAll(removedItems);
        removedItems.clear();
        qDeleteAll(items);
        items.clear();
    }

    QList<T*> items;
    QUndoStack undoStack;
    QList<T*> removedItems;

    // The item's editor on a copy; an accepted edit becomes an Edit step.
    // False for no such row or a locked item.
    bool editItem(int row, bool checkOnly) override
    {
        QList<T*>* list = stepItems();
        if (!list || row < 0 || row >= list->size())
            return false;
        if (checkOnly)
            return true;
        T* item = list->at(row);
        if (item->isLocked(true))
            return false;
        T* copy = new T(*item);
        AbstractParameterEditorDialog* dialog = editorDialogFor(copy);
        if (!dialog) {
            delete copy;
            return true;
        }
        prepareEditor(dialog, item);
        const int result = dialog->exec();
        delete dialog;
        if (result != QDialog::Accepted) {
            delete copy;
            return true;
        }
        pushStep(new AbstractItemTableModelTemplate_EditItemCommand<T>(this, row, item, new T(*item), copy),
                 QT_TRANSLATE_NOOP("AbstractItemTableCommon", "Edit"), stepStack());
        return true;
    }

    // Steps restart the delayed save; an analysis table has no file to save.
    void restartSaveTimer()
    {
        if (!_analyzeMode)
            slot_startSaveToFileTimer();
    }

protected:
    // The list the steps change; null while the table shows none.
    virtual QList<T*>* stepItems() = 0;
    // The stack the steps go onto.
    virtual QUndoStack* stepStack() = 0;
    // A dialog of another class, or none, means the kind cannot be edited here.
    virtual AbstractParameterEditorDialog* editorDialogFor(T* item) = 0;
    // Before the editor of the item's copy runs.
    virtual void prepareEditor(AbstractParameterEditorDialog* dialog, T* item)
    {
        Q_UNUSED(dialog)
        Q_UNUSED(item)
    }
    // The names in use before items enter, which the entering ones must not repeat.
    virtual QStringList takenNames() = 0;
    // Items came into the list (an add, an undone delete): put them into service.
    virtual void enterTable(const QList<T*>& entering, const QStringList& takenNames) = 0;
    // Takes the item out of the list and out of service (a delete, an undone add).
    virtual void leaveTable(QList<T*>& list, T* item) = 0;
    // The edited copy's definition into the item.
    virtual void applyEdit(T* item, const T* source) = 0;

    // The step, named by text, onto the stack.
    static void pushStep(QUndoCommand* step, const char* text, QUndoStack* stack)
    {
        step->setText(QCoreApplication::translate("AbstractItemTableCommon", text));
        stack->push(step);
    }

    // An add that is not undoable (a load) runs at once, outside the history,
    // and is not saved back.
    void runAddStep(AbstractItemTableModelTemplate_AddItemsCommand<T>* step, QUndoStack* stack, bool undoable)
    {
        if (undoable) {
            pushStep(step, QT_TRANSLATE_NOOP("AbstractItemTableCommon", "Add"), stack);
            return;
        }
        step->redo();
        delete step;
        _saveTimer->stop();
    }

    friend class AbstractItemTableModelTemplate_AddItemsCommand<T>;
    friend class AbstractItemTableModelTemplate_EditItemCommand<T>;
    friend class AbstractItemTableModelTemplate_DeleteItemsCommand<T>;
};

#include "tables/AbstractItemTableModelTemplate_AddItemsCommand.h"
#include "tables/AbstractItemTableModelTemplate_DeleteItemsCommand.h"
#include "tables/AbstractItemTableModelTemplate_EditItemCommand.h"
