#pragma once
// Base of the tables whose items are devices owning channels (T derives from
// AbstractParentItem): the item table with a device put into service when it
// enters the table and out of service when it leaves, channel names unique
// among the channels of all devices, and rows that do not move.
//
// What T must offer: a default constructor, a copy constructor copying the
// settings but no channels, copySettings(const T&), parseDomElement(element,
// channel names in use, analysis mode), writeDomElement(element),
// activate(QStringList& names in use), deactivate(), the hold flag
// updatingSettings and connectionDescription() (its port, or address and
// port, as the import question lists it). initialiseItem runs the device's
// initialisation slot; each concrete table names it.

#include "lib/Globals.h"
#include "tables/AbstractItemTableModelTemplate.h"
#include "tables/AbstractParameterEditorDialog.h"
#include "tables/AbstractParentItem.h"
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
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QUndoStack>
#include <utility>

template<class T> class AbstractParentTableModelTemplate_AddItemsCommand;

template<class T> class AbstractParentTableModelTemplate : public AbstractItemTableModelTemplate<T>
{
    using Base = AbstractItemTableModelTemplate<T>;

public:
    AbstractParentTableModelTemplate(bool analyzeMode, const QString& fileName, const QString& rootTag,
                                     const QString& itemTag)
        : Base(analyzeMode, fileName, rootTag, itemTag)
    { }

    using Base::editItem;
    using Base::items;
    using Base::removedItems;
    using Base::undoStack;

    // ---- new virtuals ----------------------------------------------------------------

    virtual QStringList childChannelNames() = 0;
    AbstractParameterEditorDialog* editorDialogFor(T* device) override { return device->editorDialog(); }
    virtual void copyItemSettings(T* target, const T* source) { target->copySettings(*source); }
    virtual void initialiseItem(T* device) = 0;
    // Imported devices go into service on their Add: the user sees each one's
    // link first. True adds them.
    virtual bool confirmImportedDevices(const QList<T*>& devices)
    {
        QStringList lines;
        for (T* device : devices)
            lines.append(device->connectionDescription());
        QMessageBox box(QMessageBox::Question, QCoreApplication::translate("AbstractItemTableCommon", "Import"),
                        QCoreApplication::translate("AbstractItemTableCommon",
                                                    "These devices will be connected and polled:\n%1\n\nAdd them?")
                            .arg(lines.join(QLatin1Char('\n'))),
                        QMessageBox::Yes | QMessageBox::No, mainWindow);
        box.setDefaultButton(static_cast<QPushButton*>(nullptr));
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    // ---- model -------------------------------------------------------------------------

    // Live values carry the device's row in 8 bits: a row past them never shows
    // a value, and thousands of devices took many seconds to load.
    static constexpr int MaxDevices = 256;
    int maxItemCount() const override { return MaxDevices; }

    int rowCount(const QModelIndex& = QModelIndex()) const override { return int(items.size()); }

    // ---- operations --------------------------------------------------------------------

    T* newItem(QItemSelectionModel* selectionModel)
    {
        T* device = createDevice();
        AbstractParameterEditorDialog* dialog = editorDialogFor(device);
        if (!dialog) {
            delete device;
            return nullptr;
        }
        dialog->usedNames = childChannelNames();
        const int result = dialog->exec();
        delete dialog;
        if (result != QDialog::Accepted) {
            delete device;
            return nullptr;
        }
        addItems({device}, true);
        const int row = int(items.indexOf(device));
        if (selectionModel && row >= 0) {
            QModelIndex shown = this->index(row, 0);
            if (QSortFilterProxyModel* proxy = ItemTableSteps::proxyOf(selectionModel, this))
                shown = proxy->mapFromSource(shown);
            selectionModel->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selectionModel->setCurrentIndex(shown, QItemSelectionModel::NoUpdate | QItemSelectionModel::Rows);
        }
        return device;
    }

    void deleteItems(QList<int> rows, QItemSelectionModel* selectionModel)
    {
        rows = validRows(rows);
        QList<T*> going;
        for (int row : std::as_const(rows)) {
            T* device = items.at(row);
            // The edit lock guards removal too.
            if (device->isLocked(true) || device->confirmRemoval())
                continue;
            going.append(device);
        }
        if (going.isEmpty())
            return;
        this->pushStep(new AbstractItemTableModelTemplate_DeleteItemsCommand<T>(this, going, selectionModel),
                       QT_TRANSLATE_NOOP("AbstractItemTableCommon", "Delete"), &undoStack);
    }

    void duplicate(QList<int> rows)
    {
        rows = validRows(rows);
        QList<T*> copies;
        for (int row : std::as_const(rows)) {
            T* device = createDevice();
            copyItemSettings(device, items.at(row));
            copies.append(device);
        }
        addItems(copies, true);
    }

    void addItems(QList<T*> devices, bool undoable)
    {
        if (devices.isEmpty())
            return;
        removedItems.append(devices);
        this->runAddStep(new AbstractParentTableModelTemplate_AddItemsCommand<T>(this, devices), &undoStack, undoable);
    }

    // The devices of rows, in the order given (a repeated row twice), with
    // their channels, into a file of the table's form.
    void exportTableToXml(QList<int> rows)
    {
        QList<T*> chosen;
        for (int row : std::as_const(rows)) {
            if (row < 0 || row >= items.size()) {
                qDebug() << Q_FUNC_INFO << "no row" << row;
                continue;
            }
            chosen.append(items.at(row));
        }
        ItemTableExport::writeDocument(this->documentOf(chosen), _fileName);
    }

    QString saveToXml() override { return this->documentText(this->documentOf(items)); }

    // Undoable loads are imports (a file or a download); those devices are
    // listed and added only when the user agrees.
    void loadFromXml(const QString& text, bool undoable) override
    {
        QDomDocument document;
        const QDomElement root = this->rootElementOf(document, text);
        if (root.isNull())
            return;
        const QStringList names = childChannelNames();
        QList<T*> devices;
        const QList<QDomElement> elements = this->itemElementsOf(root);
        // The file and import paths say so before they get here; a run's own list is only read.
        if (this->items.size() + elements.size() > MaxDevices) {
            qDebug() << Q_FUNC_INFO << elements.size() << "devices for a table of" << this->items.size()
                     << "refused; at most" << MaxDevices;
            return;
        }
        for (const QDomElement& element : elements) {
            T* device = createDevice();
            device->parseDomElement(element, names, _analyzeMode);
            devices.append(device);
        }
        if (undoable && !devices.isEmpty() && !_analyzeMode && !confirmImportedDevices(devices)) {
            qDeleteAll(devices);
            return;
        }
        addItems(devices, undoable);
    }

    // ---- keys and menu -----------------------------------------------------------------

    bool keyEvent(int key, Qt::KeyboardModifiers modifiers, int currentRow, QList<int> rows,
                  QAbstractItemView* view) override
    {
        QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
        const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
        switch (key) {
        case Qt::Key_Delete:
            deleteItems(rows, selection);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            editItem(currentRow, false);
            return true;
        case Qt::Key_D:
            duplicate(rows);
            return true;
        case Qt::Key_N:
            newItem(selection);
            return true;
        default:
            return ItemTableSteps::handleUndoKey(key, mods, &undoStack);
        }
    }

    void fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel* selectionModel) override
    {
        auto text = [](const char* source) { return QCoreApplication::translate("AbstractItemTableCommon", source); };
        if (editItem(row, true))
            QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("accessories-text-editor")),
                                             text("Edit       -  Enter")),
                             &QAction::triggered, this, [this, row] { editItem(row, false); });
        if (!rows.isEmpty()) {
            QObject::connect(
                menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), text("Delete     -  Del")),
                &QAction::triggered, this, [this, rows, selectionModel] { deleteItems(rows, selectionModel); });
            QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), text("Duplicate  -  D")),
                             &QAction::triggered, this, [this, rows] { duplicate(rows); });
        }
        QObject::connect(menu->addAction(QIcon::fromTheme(QStringLiteral("list-add")), text("New        -  N")),
                         &QAction::triggered, this, [this, selectionModel] { newItem(selectionModel); });
        menu->addSeparator();
        if (!rows.isEmpty())
            QObject::connect(menu->addAction(text("Export to file")), &QAction::triggered, this,
                             [this, rows] { exportTableToXml(rows); });
        QObject::connect(menu->addAction(text("Import from file")), &QAction::triggered, this,
                         [this] { this->importFromFile(); });
        if (!_listUrl.isEmpty())
            QObject::connect(menu->addAction(text("Import from server")), &QAction::triggered, this,
                             [this] { this->importFromServer(); });
        ItemTableSteps::addUndoActions(menu, &undoStack);
    }

protected:
    using Base::_analyzeMode;
    using Base::_fileName;
    using Base::_listUrl;

    QList<T*>* stepItems() override { return &items; }
    QUndoStack* stepStack() override { return &undoStack; }
    QStringList takenNames() override { return childChannelNames(); }
    void enterTable(const QList<T*>& entering, const QStringList& takenNames) override
    {
        QStringList names = takenNames;
        for (T* device : entering) {
            device->activate(names);
            device->updatingSettings = false;
            initialiseItem(device);
        }
    }
    void leaveTable(QList<T*>& list, T* device) override
    {
        list.removeOne(device);
        device->deactivate();
    }
    void applyEdit(T* device, const T* source) override
    {
        // Held so the poll step sends nothing while the settings change.
        device->updatingSettings = true;
        copyItemSettings(device, source);
        device->updatingSettings = false;
        initialiseItem(device);
    }

    T* createDevice()
    {
        T* device = new T();
        if (!_analyzeMode)
            QObject::connect(device, &AbstractParentItem::signal_setupChanged, this,
                             &AbstractItemTableCommon::slot_startSaveToFileTimer);
        return device;
    }

    QList<int> validRows(const QList<int>& rows) const { return ItemTableSteps::validRows(rows, items.size()); }
};

#include "tables/AbstractParentTableModelTemplate_AddItemsCommand.h"
