// The binding core, the binding of Qt's own editors, the change slots of every
// kind and the meta-object binding of the editors of later subsystems.

#include "app/MySettings.h"

#include "app/binding/AbstractPasswordStore.h"
#include "app/binding/EditorContract.h"
#include "app/binding/HeaderStateCheck.h"
#include "lib/Tools.h"
#include "lib/ValueLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <vector>

namespace {

// The user property of an editor of a later subsystem and its notify signal.
bool userProperty(const QObject* editor, const char* typeName, QMetaProperty* property)
{
    *property = editor->metaObject()->userProperty();
    // Callers use notifySignal() without another check, so a property lacking one is refused here.
    // The type name is compared as text because the editor's class is not known at this point.
    if (!property->isValid() || !property->hasNotifySignal() || qstrcmp(property->typeName(), typeName) != 0) {
        qDebug() << Q_FUNC_INFO << editor->objectName() << "has no user property of type" << typeName;
        return false;
    }
    return true;
}

// Axis `n` of a point-vector editor, or null.
QObject* pointVectorAxis(QObject* editor, int n)
{
    QObject* axis = nullptr;
    if (!QMetaObject::invokeMethod(editor, EditorContract::getAxis, Qt::DirectConnection, Q_RETURN_ARG(QObject*, axis),
                                   Q_ARG(int, n)))
        return nullptr;
    return axis;
}

// Finds a slot of the store by its text signature, to connect it to a signal known only as a
// QMetaMethod. Normalizing makes the text match the form moc records. A misspelt signature gives
// index -1 and an invalid method, so the connect fails at run time, not at compile time.
QMetaMethod ownSlot(const QObject* store, const char* signature)
{
    const QMetaObject* meta = store->metaObject();
    return meta->method(meta->indexOfSlot(QMetaObject::normalizedSignature(signature).constData()));
}

// Whether `key` holds `value` already, compared as the file keeps it: scalars and
// texts are stored as their text and read back from the file as that text.
bool holds(const QSettings& store, const QString& key, const QVariant& value)
{
    // An absent key counts as a change, so the first announcement writes the editor's default.
    if (!store.contains(key))
        return false;
    const QVariant stored = store.value(key);
    // A value set during this run still has its own type; one loaded from the file is usually a
    // text.
    if (stored.metaType() == value.metaType())
        return stored == value;
    // An int 5 matches the stored text "5". A double 5 also becomes "5", so a stored "5.0" does
    // not match and is rewritten. Other types whose stored type differs count as changed.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
        return stored.typeId() == QMetaType::QString && stored.toString() == value.toString();
    default:
        return false;
    }
}

// A bound editor announces the value it was just given from the store: writing
// that back would rewrite settings.ini at every start. Real changes are written.
void writeIfChanged(QSettings& settings, const QString& key, const QVariant& value)
{
    if (!holds(settings, key, value))
        settings.setValue(key, value);
}

} // namespace

// ---- keys --------------------------------------------------------------------

QString MySettings::bindingKey(const QObject* editor) const
{
    // The object name is part of the stored key: renaming an editor loses its saved value, and two
    // editors of one name under the same prefix share one entry.
    return keyPrefix + editor->objectName();
}

// Gives the key of the editor whose signal is being handled. sender() is valid only inside a slot
// run by a signal, so a direct call yields an empty key, which the change slots take as "write
// nothing".
QString MySettings::senderKey() const
{
    const QObject* editor = sender();
    if (!editor) {
        qDebug() << Q_FUNC_INFO << "change slot called without a sender";
        return QString();
    }
    return bindingKey(editor);
}

// ---- the binding core --------------------------------------------------------

void MySettings::bind(const EditorBinding& binding)
{
    // The order matters: restore with signals blocked, connect the change slots, then announce
    // once. Connected earlier, the slots could see half-restored editors. Announced after
    // connecting, the value the editor really took reaches the store: with a range of 0 to 100 and
    // a stored 150, a spin box takes 100, and 100 is written.
    const QString key = bindingKey(binding.editor);
    {
        // The blockers last until the end of this inner block. Were they still alive at the
        // announcement, its signals would be suppressed as well.
        std::vector<QSignalBlocker> blockers;
        blockers.reserve(1 + binding.alsoBlocked.size());
        blockers.emplace_back(binding.editor);
        for (QObject* other : binding.alsoBlocked)
            blockers.emplace_back(other);
        // Parts are applied in list order and independently of each other. A part with nothing
        // stored leaves the editor as it was set up.
        for (const StoredPart& part : binding.parts) {
            const QString partKey = key + part.suffix;
            // A binding with its own reader, as for passwords, bypasses the settings file lookup
            // entirely.
            std::optional<QVariant> stored;
            if (binding.read)
                stored = binding.read(partKey);
            else if (contains(partKey))
                stored = value(partKey);
            if (stored)
                part.apply(*stored);
        }
    }
    if (binding.connectChanges)
        binding.connectChanges();
    if (binding.announce)
        binding.announce();
}

// ---- Qt's own editors ----------------------------------------------------------

void MySettings::bindCheckBox(QCheckBox* checkBox)
{
    // The state is kept as its number (0 unchecked, 1 partially checked, 2 checked), so the
    // partial state survives a restart.
    bind({.editor = checkBox,
          .parts
          = {{"", [checkBox](const QVariant& stored) { checkBox->setCheckState(Qt::CheckState(stored.toInt())); }}},
          .connectChanges = changesTo(checkBox, &QCheckBox::stateChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [checkBox] { emit checkBox->stateChanged(checkBox->checkState()); }});
}

void MySettings::bindTabWidget(QTabWidget* tabWidget)
{
    // Add the tabs before binding. With two tabs and a stored index 3 the widget ignores the
    // index, and the announcement then stores the tab that is current instead.
    bind({.editor = tabWidget,
          .parts = {{"", [tabWidget](const QVariant& stored) { tabWidget->setCurrentIndex(stored.toInt()); }}},
          .connectChanges = changesTo(tabWidget, &QTabWidget::currentChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [tabWidget] { emit tabWidget->currentChanged(tabWidget->currentIndex()); }});
}

void MySettings::bindSlider(QSlider* slider)
{
    // Set the range before binding: the slider bounds the restored value to it, and the
    // announcement stores the bounded value.
    bind({.editor = slider,
          .parts = {{"", [slider](const QVariant& stored) { slider->setValue(stored.toInt()); }}},
          .connectChanges = changesTo(slider, &QSlider::valueChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [slider] { emit slider->valueChanged(slider->value()); }});
}

void MySettings::bindSpinBox(QSpinBox* spinBox)
{
    // Text that is not a whole number leaves the present value alone; without the check it would
    // turn into 0. The announcement then replaces the unreadable entry with the present value.
    const auto restore = [spinBox](const QVariant& stored) {
        bool ok = false;
        const int number = stored.toInt(&ok);
        if (ok)
            spinBox->setValue(number);
    };
    bind({.editor = spinBox,
          .parts = {{"", restore}},
          .connectChanges = changesTo(spinBox, &QSpinBox::valueChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [spinBox] { emit spinBox->valueChanged(spinBox->value()); }});
}

void MySettings::bindDoubleSpinBox(QDoubleSpinBox* spinBox)
{
    // As for the whole-number spin box, an entry that cannot be read as a number keeps the present
    // value.
    const auto restore = [spinBox](const QVariant& stored) {
        bool ok = false;
        const double number = stored.toDouble(&ok);
        if (ok)
            spinBox->setValue(number);
    };
    bind({.editor = spinBox,
          .parts = {{"", restore}},
          .connectChanges = changesTo(spinBox, &QDoubleSpinBox::valueChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [spinBox] {
              // Both signals are sent because some listeners follow each change and others wait
              // for the end of an edit. The first one also reaches the change slot connected just
              // before.
              emit spinBox->valueChanged(spinBox->value());
              emit spinBox->editingFinished();
          }});
}

void MySettings::bindLineEdit(QLineEdit* lineEdit)
{
    bind({.editor = lineEdit,
          .parts = {{"", [lineEdit](const QVariant& stored) { lineEdit->setText(stored.toString()); }}},
          .connectChanges = changesTo(lineEdit, &QLineEdit::textChanged, &MySettings::setting_LineEdit_ChangedSlot),
          .announce = [lineEdit] {
              // setText() ran with signals blocked, so listeners learn of the restored text only
              // from these two emits.
              emit lineEdit->textChanged(lineEdit->text());
              emit lineEdit->editingFinished();
          }});
}

void MySettings::bindPlainTextEdit(QPlainTextEdit* textEdit)
{
    // textChanged() of this editor carries no text, so the change slot fetches it from the sender.
    bind(
        {.editor = textEdit,
         .parts = {{"", [textEdit](const QVariant& stored) { textEdit->setPlainText(stored.toString()); }}},
         .connectChanges = changesTo(textEdit, &QPlainTextEdit::textChanged, &MySettings::setting_TextEdit_ChangedSlot),
         .announce = [textEdit] { emit textEdit->textChanged(); }});
}

void MySettings::bindComboBox(QComboBox* comboBox)
{
    // The flag must be set before the boxes are bound, as it decides here how the stored value is
    // read. A text entry "B" at index 1 selects that entry, and the announcement stores 1 in its
    // place.
    const auto restore = [this, comboBox](const QVariant& stored) {
        // Earlier versions kept the entry's text; the announcement turns it into the index.
        if (restoreComboBoxesByText)
            comboBox->setCurrentText(stored.toString());
        else
            comboBox->setCurrentIndex(stored.toInt());
    };
    // Fill the box before binding. An index without an entry makes the current index -1, and the
    // announcement would store that over the saved one.
    bind({.editor = comboBox,
          .parts = {{"", restore}},
          .connectChanges
          = changesTo(comboBox, &QComboBox::currentIndexChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [comboBox] {
              emit comboBox->currentTextChanged(comboBox->currentText());
              emit comboBox->currentIndexChanged(comboBox->currentIndex());
          }});
}

void MySettings::bindComboBoxText(QComboBox* comboBox)
{
    // Here the text itself is the stored form, so the choice survives entries being added or
    // reordered. In a box that is not editable, a text without an entry leaves the selection
    // unchanged.
    bind({.editor = comboBox,
          .parts = {{"", [comboBox](const QVariant& stored) { comboBox->setCurrentText(stored.toString()); }}},
          .connectChanges
          = changesTo(comboBox, &QComboBox::currentTextChanged, &MySettings::setting_variant_ChangedSlot),
          .announce = [comboBox] {
              emit comboBox->currentTextChanged(comboBox->currentText());
              emit comboBox->currentIndexChanged(comboBox->currentIndex());
          }});
}

void MySettings::connectHeaderSave(QHeaderView* header)
{
    // This runs once for each bound header, but timer and slot are shared. Without the unique
    // connection, one timeout would call the save slot as many times as there are headers.
    connect(headerSaveTimer, &QTimer::timeout, this, &MySettings::setting_QHeaderView_ChangedSlot_Apply,
            Qt::UniqueConnection);
    // Dragging a section edge sends a stream of these signals, so they only mark the header for a
    // later save.
    connect(header, &QHeaderView::sectionMoved, this, &MySettings::setting_QHeaderView_ChangedSlot_Trigger);
    connect(header, &QHeaderView::sectionResized, this, &MySettings::setting_QHeaderView_ChangedSlot_Trigger);
}

void MySettings::bindHeaderView(QHeaderView* header)
{
    // Taken outside the lambda, where Q_FUNC_INFO would name the lambda's call operator instead of
    // this method.
    const char* const where = Q_FUNC_INFO;
    const QString key = bindingKey(header);
    const auto restore = [header, where, key](const QVariant& stored) {
        const QByteArray state = stored.toByteArray();
        QString why;
        // The check has to come first, since restoreState() would act on a damaged count before it
        // could report failure. A refused state leaves the header's present layout.
        if (!HeaderStateCheck::isSound(state, &why))
            qDebug() << where << "stored state not taken for" << key << why;
        else if (!header->restoreState(state))
            qDebug() << where << "stored state not taken for" << key;
        // Set after the restore because a saved state carries its own resize modes and movable
        // flag, which would overwrite these.
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionsMovable(true);
    };
    // Nothing to announce: the header shows its state itself.
    bind({.editor = header, .parts = {{"", restore}}, .connectChanges = [this, header] { connectHeaderSave(header); }});
}

void MySettings::bindSplitter(QSplitter* splitter)
{
    // Sizes are taken only when there is one for each pane: three stored sizes for a splitter of
    // two panes are ignored. All panes must therefore be added before binding.
    const auto restore = [splitter](const QVariant& stored) {
        bool ok = false;
        const QList<int> sizes = toIntList(stored, &ok);
        if (ok && sizes.size() == splitter->count())
            splitter->setSizes(sizes);
    };
    // There is no announcement, so the sizes are first written when a handle is moved. The key
    // suffix must match the one in setting_Splitter_ChangedSlot.
    bind({.editor = splitter,
          .parts = {{"/splitterSizes", restore}},
          .connectChanges = changesTo(splitter, &QSplitter::splitterMoved, &MySettings::setting_Splitter_ChangedSlot)});
}

void MySettings::bindDialog(QWidget* dialog)
{
    // Applied explicitly so a window not shown yet keeps it when shown.
    const QRect current = dialog->geometry();
    dialog->resize(current.size());
    dialog->move(current.topLeft());

    const auto restore = [dialog](const QVariant& stored) {
        const QRect geometry = stored.toRect();
        // The top left corner must lie on a connected screen. A window last closed on a monitor
        // that is now unplugged keeps its present place instead of opening out of sight.
        if (!geometry.isNull() && QGuiApplication::screenAt(geometry.topLeft())) {
            dialog->resize(geometry.size());
            dialog->move(geometry.topLeft());
        }
    };
    // The signal is looked up by its text because only QWidget is known here. Without it
    // connectClosed stays empty and bind() skips the connecting, but a stored geometry is still
    // restored.
    const int closedIndex = dialog->metaObject()->indexOfSignal(EditorContract::windowClosedSignal);
    std::function<void()> connectClosed;
    if (closedIndex < 0) {
        qDebug() << Q_FUNC_INFO << dialog->objectName() << "has no" << EditorContract::windowClosedSignal;
    } else {
        const QMetaMethod closed = dialog->metaObject()->method(closedIndex);
        connectClosed
            = [this, dialog, closed] { connect(dialog, closed, this, ownSlot(this, "setting_Dialog_Closed()")); };
    }
    bind({.editor = dialog, .parts = {{"/geometry", restore}}, .connectChanges = connectClosed});
}

// ---- passwords -----------------------------------------------------------------

void MySettings::setPasswordStore(AbstractPasswordStore* store)
{
    // Setting the same store again must end here, or the delete below would destroy the object
    // about to be kept.
    if (passwordStore == store)
        return;
    // The settings object owns the store: the old one is deleted, the new one becomes a child.
    // After a null pointer, the next passwords() call creates the default store.
    delete passwordStore;
    passwordStore = store;
    if (store)
        store->setParent(this);
}

AbstractPasswordStore* MySettings::passwords()
{
    // The default store is created at first use, so one given to setPasswordStore() before any
    // password is bound takes its place without the default being built.
    if (!passwordStore) {
        passwordStore = AbstractPasswordStore::createDefault(settingsDir.absolutePath(), this);
        qDebug() << Q_FUNC_INFO << "password store:" << passwordStore->kind();
    }
    return passwordStore;
}

void MySettings::removeKeyFromBackups(const QString& key)
{
    // Hidden files are included in the listing so that a hidden backup is not passed over.
    const QStringList backups
        = settingsDir.entryList({QStringLiteral("settings_*_backup.ini")}, QDir::Files | QDir::Hidden);
    for (const QString& name : backups) {
        const QString path = settingsDir.absoluteFilePath(name);
        QSettings backup(path, QSettings::IniFormat);
        // Backups without the key are left alone, so they are not rewritten.
        if (!backup.contains(key))
            continue;
        // The access rights are read before the write and set again after it, so the backup ends
        // with the rights it had, whatever the rewrite did to the file.
        const QFile::Permissions permissions = QFile::permissions(path);
        backup.remove(key);
        // Written now rather than in the destructor, where a failure could no longer be reported
        // through status().
        backup.sync();
        if (backup.status() != QSettings::NoError)
            showError(tr("Cannot remove a stored password from the settings backup %1").arg(path));
        QFile::setPermissions(path, permissions);
    }
}

// `text` goes both ways. Null on entry means the password store gave nothing, and a legacy copy is
// then decoded into it. Any other text, even an empty one, wins over the legacy copy.
void MySettings::migrateLegacyPassword(const QString& key, QString* text)
{
    if (contains(key)) {
        if (!text->isNull()) {
            // The store already holds it; the old copy only has to go.
            remove(key);
        } else {
            // The old form is Base64 over UTF-8: "YWJj" decodes to "abc".
            const QByteArray encoded = value(key).toString().toLatin1();
            const QString decoded = QString::fromUtf8(QByteArray::fromBase64(encoded));
            if (!passwords()->write(key, decoded)) {
                // Keep the old form rather than lose the password.
                showError(tr("The password of %1 cannot be moved to the secure storage.").arg(key));
                *text = decoded;
                return;
            }
            // Comes after the successful write, so there is no moment in which neither place holds
            // the password.
            remove(key);
            *text = decoded;
        }
        // Brings the removal to the disk at once instead of at some later automatic save.
        sync();
    }
    // Also done when the settings file has no legacy copy, since an older backup may still contain
    // one.
    removeKeyFromBackups(key);
}

void MySettings::bindPasswordLineEdit(QLineEdit* lineEdit)
{
    // The text comes from the password store; a legacy copy in the settings file moves there first.
    const auto readPassword = [this](const QString& key) -> std::optional<QVariant> {
        // A null text means "no password found", an empty one "an empty password is stored". The
        // store's answer may be null for the latter, so it is turned into an empty, non-null text.
        QString text;
        if (const std::optional<QString> stored = passwords()->read(key))
            text = stored->isNull() ? QString("") : *stored;
        migrateLegacyPassword(key, &text);
        // Nothing found in either place: bind() then leaves the line edit's text as it is.
        if (text.isNull())
            return std::nullopt;
        return text;
    };
    bind({.editor = lineEdit,
          .parts = {{"", [lineEdit](const QVariant& stored) { lineEdit->setText(stored.toString()); }}},
          .connectChanges
          = changesTo(lineEdit, &QLineEdit::textChanged, &MySettings::setting_LineEditPassword_ChangedSlot),
          .announce =
              [lineEdit] {
                  emit lineEdit->textChanged(lineEdit->text());
                  emit lineEdit->editingFinished();
              },
          .read = readPassword});
}

// ---- editors of later subsystems -------------------------------------------------

void MySettings::bindPointVectorEditor(QWidget* editor)
{
    // The editor's class belongs to a later library, so everything here goes through its
    // meta-object. The required members are checked before anything is bound; an editor that lacks
    // one stays unbound.
    QMetaProperty vector;
    if (!userProperty(editor, EditorContract::pointListType, &vector))
        return;
    const QMetaObject* meta = editor->metaObject();
    const int setupIndex = meta->indexOfSignal(EditorContract::setupChangedSignal);
    if (setupIndex < 0 || meta->indexOfMethod(EditorContract::getAxisSignature) < 0) {
        qDebug() << Q_FUNC_INFO << editor->objectName() << "lacks" << EditorContract::setupChangedSignal << "or"
                 << EditorContract::getAxisSignature;
        return;
    }

    // The property handle is captured by value, as the lambda must not depend on this function's
    // locals. A stored value that cannot be converted gives an empty list.
    QList<StoredPart> parts{{"", [editor, vector](const QVariant& stored) {
                                 const QList<QPointF> points = stored.canConvert<QList<QPointF>>()
                                     ? stored.value<QList<QPointF>>()
                                     : QList<QPointF>();
                                 vector.write(editor, QVariant::fromValue(points));
                             }}};
    // The axes are separate objects with signals of their own. They are collected so that bind()
    // can block them along with the editor while their properties are set.
    QList<QObject*> axes;
    for (int n = 0; n < 2; ++n) {
        QObject* axis = pointVectorAxis(editor, n);
        if (!axis)
            continue;
        axes.append(axis);
        // For an editor key "plot" and axis 1 the entries are "plot/1/channel", "plot/1/unit" and
        // "plot/1/decimals". The setup slot builds the same keys and has to be changed together
        // with this.
        const QString part = "/" + QString::number(n) + "/";
        parts.append({part + "channel", [axis](const QVariant& stored) {
                          axis->setProperty(EditorContract::channelKey, stored.toString());
                      }});
        parts.append({part + "unit", [axis](const QVariant& stored) {
                          axis->setProperty(EditorContract::unitName, stored.toString());
                      }});
        parts.append({part + "decimals",
                      [axis](const QVariant& stored) { axis->setProperty(EditorContract::decimals, stored.toInt()); }});
    }

    const QMetaMethod setupSignal = meta->method(setupIndex);
    bind({.editor = editor,
          .parts = parts,
          .connectChanges =
              [this, editor, vector, setupSignal] {
                  // The slot signatures are plain text, so renaming a slot or changing its
                  // parameter must be repeated here; the compiler does not notice a mismatch.
                  connect(editor, vector.notifySignal(), this,
                          ownSlot(this, "setting_PointVector_ChangedSlot(QList<QPointF>)"));
                  connect(editor, setupSignal, this, ownSlot(this, "setting_PointVectorEditor_SetupChangedSlot()"));
              },
          .announce =
              [editor, vector, setupSignal] {
                  // Both signals are invoked by reflection: the first carries the points to their
                  // slot, the second makes the setup slot compare both axes. The type in Q_ARG
                  // must match the signal's parameter, or the invoke fails.
                  const QList<QPointF> current = vector.read(editor).value<QList<QPointF>>();
                  vector.notifySignal().invoke(editor, Qt::DirectConnection, Q_ARG(QList<QPointF>, current));
                  setupSignal.invoke(editor, Qt::DirectConnection);
              },
          .alsoBlocked = axes});
}

void MySettings::bindLossModelEditor(QWidget* editor)
{
    // Works like the point-vector binding, with a list of doubles and no axes. An editor without a
    // matching user property is left unbound.
    QMetaProperty lossModel;
    if (!userProperty(editor, EditorContract::lossModelType, &lossModel))
        return;
    const auto restore = [editor, lossModel](const QVariant& stored) {
        // An entry that is not convertible clears the coefficients instead of keeping the editor's
        // present ones.
        const QList<double> coefficients
            = stored.canConvert<QList<double>>() ? stored.value<QList<double>>() : QList<double>();
        lossModel.write(editor, QVariant::fromValue(coefficients));
    };
    bind({.editor = editor,
          .parts = {{"", restore}},
          .connectChanges =
              [this, editor, lossModel] {
                  connect(editor, lossModel.notifySignal(), this,
                          ownSlot(this, "setting_DynoSettingsLossModel_ChangedSlot(QList<double>)"));
              },
          .announce =
              [editor, lossModel] {
                  // Reads back what the editor holds after the restore, so listeners and store get
                  // the value it accepted.
                  const QList<double> current = lossModel.read(editor).value<QList<double>>();
                  lossModel.notifySignal().invoke(editor, Qt::DirectConnection, Q_ARG(QList<double>, current));
              }});
}

// ---- change slots ----------------------------------------------------------------

void MySettings::setting_Splitter_ChangedSlot()
{
    auto* splitter = qobject_cast<QSplitter*>(sender());
    if (!splitter)
        return;
    // The whole list is compared and stored, one size per pane in pane order.
    writeIfChanged(*this, bindingKey(splitter) + "/splitterSizes", QVariant::fromValue(splitter->sizes()));
}

void MySettings::setting_Quantity_ChangedSlot(Quantity quantity)
{
    // The number of the enumerator is stored, so existing enumerators must keep their values or
    // old settings change their meaning.
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, int(quantity));
}

void MySettings::setting_variant_ChangedSlot(QVariant value)
{
    // Shared by editors whose signal carries the value itself, an index, a number or a text. The
    // key comes from the sender, so nothing here depends on the editor's type.
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, value);
}

void MySettings::setting_LineEdit_ChangedSlot()
{
    auto* lineEdit = qobject_cast<QLineEdit*>(sender());
    if (lineEdit)
        writeIfChanged(*this, bindingKey(lineEdit), lineEdit->text());
}

void MySettings::setting_LineEditPassword_ChangedSlot()
{
    auto* lineEdit = qobject_cast<QLineEdit*>(sender());
    if (!lineEdit)
        return;
    const QString key = bindingKey(lineEdit);
    // The text goes to the password store under the same key other editors use in the settings
    // file, and is not passed to writeIfChanged().
    if (!passwords()->write(key, lineEdit->text()))
        qDebug() << Q_FUNC_INFO << "password not stored for" << key;
    if (contains(key))
        remove(key);
}

void MySettings::setting_TextEdit_ChangedSlot()
{
    auto* textEdit = qobject_cast<QPlainTextEdit*>(sender());
    if (textEdit)
        writeIfChanged(*this, bindingKey(textEdit), textEdit->toPlainText());
}

void MySettings::setting_PointVector_ChangedSlot(QList<QPointF> vector)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, QVariant::fromValue(vector));
}

void MySettings::setting_PointVectorEditor_SetupChangedSlot()
{
    QObject* editor = sender();
    if (!editor)
        return;
    const QString key = bindingKey(editor);
    // The signal does not say which axis changed or how, so both are compared, and only entries
    // that differ are written.
    for (int n = 0; n < 2; ++n) {
        const QObject* axis = pointVectorAxis(editor, n);
        if (!axis)
            continue;
        const QString part = key + "/" + QString::number(n) + "/";
        writeIfChanged(*this, part + "unit", axis->property(EditorContract::unitName).toString());
        writeIfChanged(*this, part + "decimals", axis->property(EditorContract::decimals).toInt());
        const QString channel = axis->property(EditorContract::channelKey).toString();
        // With no channel the entry is removed rather than stored empty, so the next binding finds
        // nothing and does not touch the axis's channel.
        if (channel.isEmpty())
            remove(part + "channel");
        else
            writeIfChanged(*this, part + "channel", channel);
    }
}

void MySettings::setting_DynoSettingsLossModel_ChangedSlot(QList<double> lossModel)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, QVariant::fromValue(lossModel));
}

void MySettings::setting_SpinBoxWithUnit_UnitChangedSlot(const Unit* unit)
{
    const QString key = senderKey();
    // A null unit is ignored and the last stored name stays. The unit has a key of its own beside
    // the value, which is stored under the plain editor key.
    if (!key.isEmpty() && unit)
        writeIfChanged(*this, key + "/unit", unit->name);
}

void MySettings::setting_SpinBoxWithUnit_ValueChangedSlot(double val)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, val);
}

void MySettings::setting_SpinBoxWithUnit_ConfigurationChangedSlot()
{
    // Read through the spin box's properties: the class lives in a later library.
    QObject* spinBox = sender();
    if (!spinBox)
        return;
    const QString key = bindingKey(spinBox);
    // One signal covers all four properties, so each is compared on its own; changing the font
    // size alone rewrites only that entry.
    writeIfChanged(*this, key + "/stepType", spinBox->property(EditorContract::stepType).toInt());
    writeIfChanged(*this, key + "/stepValue", spinBox->property(EditorContract::stepValue).toDouble());
    writeIfChanged(*this, key + "/stepBins",
                   QVariant::fromValue(spinBox->property(EditorContract::stepBins).value<QList<double>>()));
    writeIfChanged(*this, key + "/fontSize", spinBox->property(EditorContract::fontSize).toInt());
}

void MySettings::setting_KeySequence_ChangedSlot(QKeySequence sequence)
{
    const QString key = senderKey();
    // The portable form, such as "Ctrl+S", does not depend on platform or language, so the file
    // can be read under another one.
    if (!key.isEmpty())
        writeIfChanged(*this, key, sequence.toString(QKeySequence::PortableText));
}

void MySettings::setting_GamepadEvent_ChangedSlot(QString eventString)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        writeIfChanged(*this, key, eventString);
}

void MySettings::setting_QColor_ChangedSlot(QColor color)
{
    const QString key = senderKey();
    // name() gives "#rrggbb" without the alpha channel: a half-transparent red is stored as
    // "#ff0000".
    if (!key.isEmpty())
        writeIfChanged(*this, key, color.name());
}

void MySettings::setting_Dialog_Closed()
{
    auto* dialog = qobject_cast<QWidget*>(sender());
    // Runs on the dialog's closed signal, so moves and resizes in between are not written one by
    // one.
    if (dialog)
        writeIfChanged(*this, bindingKey(dialog) + "/geometry", dialog->geometry());
}

void MySettings::setting_QHeaderView_ChangedSlot_Trigger()
{
    auto* header = qobject_cast<QHeaderView*>(sender());
    if (!header)
        return;
    // A header is listed once however many signals it sends; the list holds guarded pointers
    // because it may be deleted before the timeout.
    if (!pendingHeaderViews.contains(header))
        pendingHeaderViews.append(header);
    // Each signal restarts the wait: with changes at 0, 200 and 400 ms the save runs at about 900
    // ms. All headers share the timer, so one being dragged also delays the others.
    headerSaveTimer->start(500);
}

void MySettings::setting_QHeaderView_ChangedSlot_Apply()
{
    for (const QPointer<QHeaderView>& header : std::as_const(pendingHeaderViews)) {
        if (header) // a header deleted while pending is skipped
            writeIfChanged(*this, bindingKey(header), header->saveState());
    }
    // Emptied after the save, so a further timeout without new changes writes nothing.
    pendingHeaderViews.clear();
}

void MySettings::setting_QHeaderView_SortOrderChanged()
{
    auto* header = qobject_cast<QHeaderView*>(sender());
    if (!header)
        return;
    const QString key = bindingKey(header);
    // Section and order are stored as plain numbers beside the state, with 0 for ascending and 1
    // for descending order. The state is saved at once here, without the timer.
    writeIfChanged(*this, key + "/sortSection", header->sortIndicatorSection());
    writeIfChanged(*this, key + "/sortOrder", int(header->sortIndicatorOrder()));
    writeIfChanged(*this, key, header->saveState());
}
