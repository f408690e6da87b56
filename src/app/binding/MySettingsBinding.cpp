// Binding of Qt's own editors, the change slots of every kind and the
// meta-object binding of the editors of later subsystems.

#include "app/MySettings.h"

#include "app/binding/AbstractPasswordStore.h"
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

namespace {

// The user property of an editor of a later subsystem and its notify signal.
bool userProperty(const QObject* editor, const char* typeName, QMetaProperty* property)
{
    *property = editor->metaObject()->userProperty();
    if (!property->isValid() || !property->hasNotifySignal() || qstrcmp(property->typeName(), typeName) != 0) {
        qDebug() << Q_FUNC_INFO << editor->objectName() << "has no user property of type" << typeName;
        return false;
    }
    return true;
}

QMetaMethod ownSlot(const QObject* store, const char* signature)
{
    const QMetaObject* meta = store->metaObject();
    return meta->method(meta->indexOfSlot(QMetaObject::normalizedSignature(signature).constData()));
}

} // namespace

// ---- keys --------------------------------------------------------------------

QString MySettings::bindingKey(const QObject* editor) const
{
    return keyPrefix + editor->objectName();
}

QString MySettings::senderKey() const
{
    const QObject* editor = sender();
    if (!editor) {
        qDebug() << Q_FUNC_INFO << "change slot called without a sender";
        return QString();
    }
    return bindingKey(editor);
}

// ---- Qt's own editors ----------------------------------------------------------

void MySettings::bindCheckBox(QCheckBox* checkBox)
{
    const QString key = bindingKey(checkBox);
    if (contains(key)) {
        const QSignalBlocker blocker(checkBox);
        checkBox->setCheckState(Qt::CheckState(value(key).toInt()));
    }
    connect(checkBox, &QCheckBox::stateChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit checkBox->stateChanged(checkBox->checkState());
}

void MySettings::bindTabWidget(QTabWidget* tabWidget)
{
    const QString key = bindingKey(tabWidget);
    if (contains(key)) {
        const QSignalBlocker blocker(tabWidget);
        tabWidget->setCurrentIndex(value(key).toInt());
    }
    connect(tabWidget, &QTabWidget::currentChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit tabWidget->currentChanged(tabWidget->currentIndex());
}

void MySettings::bindSlider(QSlider* slider)
{
    const QString key = bindingKey(slider);
    if (contains(key)) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value(key).toInt());
    }
    connect(slider, &QSlider::valueChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit slider->valueChanged(slider->value());
}

void MySettings::bindSpinBox(QSpinBox* spinBox)
{
    const QString key = bindingKey(spinBox);
    if (contains(key)) {
        bool ok = false;
        const int stored = value(key).toInt(&ok);
        if (ok) {
            const QSignalBlocker blocker(spinBox);
            spinBox->setValue(stored);
        }
    }
    connect(spinBox, &QSpinBox::valueChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit spinBox->valueChanged(spinBox->value());
}

void MySettings::bindDoubleSpinBox(QDoubleSpinBox* spinBox)
{
    const QString key = bindingKey(spinBox);
    if (contains(key)) {
        bool ok = false;
        const double stored = value(key).toDouble(&ok);
        if (ok) {
            const QSignalBlocker blocker(spinBox);
            spinBox->setValue(stored);
        }
    }
    connect(spinBox, &QDoubleSpinBox::valueChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit spinBox->valueChanged(spinBox->value());
    emit spinBox->editingFinished();
}

void MySettings::bindLineEdit(QLineEdit* lineEdit)
{
    const QString key = bindingKey(lineEdit);
    if (contains(key)) {
        const QSignalBlocker blocker(lineEdit);
        lineEdit->setText(value(key).toString());
    }
    connect(lineEdit, &QLineEdit::textChanged, this, &MySettings::setting_LineEdit_ChangedSlot);
    emit lineEdit->textChanged(lineEdit->text());
    emit lineEdit->editingFinished();
}

void MySettings::bindPlainTextEdit(QPlainTextEdit* textEdit)
{
    const QString key = bindingKey(textEdit);
    if (contains(key)) {
        const QSignalBlocker blocker(textEdit);
        textEdit->setPlainText(value(key).toString());
    }
    connect(textEdit, &QPlainTextEdit::textChanged, this, &MySettings::setting_TextEdit_ChangedSlot);
    emit textEdit->textChanged();
}

void MySettings::bindComboBox(QComboBox* comboBox)
{
    const QString key = bindingKey(comboBox);
    if (contains(key)) {
        const QSignalBlocker blocker(comboBox);
        // Earlier versions kept the entry's text; the emission below turns it into the index.
        if (restoreComboBoxesByText)
            comboBox->setCurrentText(value(key).toString());
        else
            comboBox->setCurrentIndex(value(key).toInt());
    }
    connect(comboBox, &QComboBox::currentIndexChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit comboBox->currentTextChanged(comboBox->currentText());
    emit comboBox->currentIndexChanged(comboBox->currentIndex());
}

void MySettings::bindComboBoxText(QComboBox* comboBox)
{
    const QString key = bindingKey(comboBox);
    if (contains(key)) {
        const QSignalBlocker blocker(comboBox);
        comboBox->setCurrentText(value(key).toString());
    }
    connect(comboBox, &QComboBox::currentTextChanged, this, &MySettings::setting_variant_ChangedSlot);
    emit comboBox->currentTextChanged(comboBox->currentText());
    emit comboBox->currentIndexChanged(comboBox->currentIndex());
}

void MySettings::connectHeaderSave(QHeaderView* header)
{
    connect(headerSaveTimer, &QTimer::timeout, this, &MySettings::setting_QHeaderView_ChangedSlot_Apply,
            Qt::UniqueConnection);
    connect(header, &QHeaderView::sectionMoved, this, &MySettings::setting_QHeaderView_ChangedSlot_Trigger);
    connect(header, &QHeaderView::sectionResized, this, &MySettings::setting_QHeaderView_ChangedSlot_Trigger);
}

void MySettings::bindHeaderView(QHeaderView* header)
{
    const QString key = bindingKey(header);
    if (contains(key)) {
        const QSignalBlocker blocker(header);
        if (!header->restoreState(value(key).toByteArray()))
            qDebug() << Q_FUNC_INFO << "stored state not taken for" << key;
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionsMovable(true);
    }
    connectHeaderSave(header);
}

void MySettings::bindSplitter(QSplitter* splitter)
{
    const QString key = bindingKey(splitter) + "/splitterSizes";
    if (contains(key)) {
        bool ok = false;
        const QList<int> sizes = toIntList(value(key), &ok);
        if (ok && sizes.size() == splitter->count()) {
            const QSignalBlocker blocker(splitter);
            splitter->setSizes(sizes);
        }
    }
    connect(splitter, &QSplitter::splitterMoved, this, &MySettings::setting_Splitter_ChangedSlot);
}

void MySettings::bindDialog(QWidget* dialog)
{
    // Applied explicitly so a window not shown yet keeps it when shown.
    const QRect current = dialog->geometry();
    dialog->resize(current.size());
    dialog->move(current.topLeft());

    const QString key = bindingKey(dialog) + "/geometry";
    if (contains(key)) {
        const QRect stored = value(key).toRect();
        if (!stored.isNull() && QGuiApplication::screenAt(stored.topLeft())) {
            dialog->resize(stored.size());
            dialog->move(stored.topLeft());
        }
    }
    if (dialog->metaObject()->indexOfSignal("signal_windowClosed()") < 0) {
        qDebug() << Q_FUNC_INFO << dialog->objectName() << "has no signal_windowClosed()";
        return;
    }
    connect(dialog, SIGNAL(signal_windowClosed()), this, SLOT(setting_Dialog_Closed()));
}

// ---- passwords -----------------------------------------------------------------

void MySettings::setPasswordStore(AbstractPasswordStore* store)
{
    if (passwordStore == store)
        return;
    delete passwordStore;
    passwordStore = store;
    if (store)
        store->setParent(this);
}

AbstractPasswordStore* MySettings::passwords()
{
    if (!passwordStore) {
        passwordStore = AbstractPasswordStore::createDefault(settingsDir.absolutePath(), this);
        qDebug() << Q_FUNC_INFO << "password store:" << passwordStore->kind();
    }
    return passwordStore;
}

void MySettings::removeKeyFromBackups(const QString& key)
{
    const QStringList backups
        = settingsDir.entryList({QStringLiteral("settings_*_backup.ini")}, QDir::Files | QDir::Hidden);
    for (const QString& name : backups) {
        const QString path = settingsDir.absoluteFilePath(name);
        QSettings backup(path, QSettings::IniFormat);
        if (!backup.contains(key))
            continue;
        const QFile::Permissions permissions = QFile::permissions(path);
        backup.remove(key);
        backup.sync();
        if (backup.status() != QSettings::NoError)
            showError(tr("Cannot remove a stored password from the settings backup %1").arg(path));
        QFile::setPermissions(path, permissions);
    }
}

void MySettings::migrateLegacyPassword(const QString& key, QString* text)
{
    if (contains(key)) {
        if (!text->isNull()) {
            // The store already holds it; the old copy only has to go.
            remove(key);
        } else {
            const QByteArray encoded = value(key).toString().toLatin1();
            const QString decoded = QString::fromUtf8(QByteArray::fromBase64(encoded));
            if (!passwords()->write(key, decoded)) {
                // Keep the old form rather than lose the password.
                showError(tr("The password of %1 cannot be moved to the secure storage.").arg(key));
                *text = decoded;
                return;
            }
            remove(key);
            *text = decoded;
        }
        sync();
    }
    removeKeyFromBackups(key);
}

void MySettings::bindPasswordLineEdit(QLineEdit* lineEdit)
{
    const QString key = bindingKey(lineEdit);
    QString text;
    if (const std::optional<QString> stored = passwords()->read(key))
        text = stored->isNull() ? QString("") : *stored;
    migrateLegacyPassword(key, &text);
    if (!text.isNull()) {
        const QSignalBlocker blocker(lineEdit);
        lineEdit->setText(text);
    }
    connect(lineEdit, &QLineEdit::textChanged, this, &MySettings::setting_LineEditPassword_ChangedSlot);
    emit lineEdit->textChanged(lineEdit->text());
    emit lineEdit->editingFinished();
}

// ---- editors of later subsystems -------------------------------------------------

void MySettings::bindPointVectorEditor(QWidget* editor)
{
    QMetaProperty vector;
    if (!userProperty(editor, "QList<QPointF>", &vector))
        return;
    const QMetaObject* meta = editor->metaObject();
    const int setupIndex = meta->indexOfSignal("signal_setupChanged()");
    if (setupIndex < 0 || meta->indexOfMethod("getAxis(int)") < 0) {
        qDebug() << Q_FUNC_INFO << editor->objectName() << "lacks signal_setupChanged() or getAxis(int)";
        return;
    }

    const QString key = bindingKey(editor);
    if (contains(key)) {
        const QVariant stored = value(key);
        const QList<QPointF> points
            = stored.canConvert<QList<QPointF>>() ? stored.value<QList<QPointF>>() : QList<QPointF>();
        const QSignalBlocker blocker(editor);
        vector.write(editor, QVariant::fromValue(points));
    }
    for (int n = 0; n < 2; ++n) {
        QObject* axis = nullptr;
        QMetaObject::invokeMethod(editor, "getAxis", Qt::DirectConnection, Q_RETURN_ARG(QObject*, axis), Q_ARG(int, n));
        if (!axis)
            continue;
        const QString part = key + "/" + QString::number(n) + "/";
        const QSignalBlocker blocker(axis);
        if (contains(part + "channel"))
            axis->setProperty("channelKey", value(part + "channel").toString());
        if (contains(part + "unit"))
            axis->setProperty("unitName", value(part + "unit").toString());
        if (contains(part + "decimals"))
            axis->setProperty("decimals", value(part + "decimals").toInt());
    }

    const QMetaMethod setupSignal = meta->method(setupIndex);
    connect(editor, vector.notifySignal(), this, ownSlot(this, "setting_PointVector_ChangedSlot(QList<QPointF>)"));
    connect(editor, setupSignal, this, ownSlot(this, "setting_PointVectorEditor_SetupChangedSlot()"));
    const QList<QPointF> current = vector.read(editor).value<QList<QPointF>>();
    vector.notifySignal().invoke(editor, Qt::DirectConnection, Q_ARG(QList<QPointF>, current));
    setupSignal.invoke(editor, Qt::DirectConnection);
}

void MySettings::bindLossModelEditor(QWidget* editor)
{
    QMetaProperty lossModel;
    if (!userProperty(editor, "QList<double>", &lossModel))
        return;
    const QString key = bindingKey(editor);
    if (contains(key)) {
        const QVariant stored = value(key);
        const QList<double> coefficients
            = stored.canConvert<QList<double>>() ? stored.value<QList<double>>() : QList<double>();
        const QSignalBlocker blocker(editor);
        lossModel.write(editor, QVariant::fromValue(coefficients));
    }
    connect(editor, lossModel.notifySignal(), this,
            ownSlot(this, "setting_DynoSettingsLossModel_ChangedSlot(QList<double>)"));
    const QList<double> current = lossModel.read(editor).value<QList<double>>();
    lossModel.notifySignal().invoke(editor, Qt::DirectConnection, Q_ARG(QList<double>, current));
}

// ---- change slots ----------------------------------------------------------------

void MySettings::setting_Splitter_ChangedSlot()
{
    auto* splitter = qobject_cast<QSplitter*>(sender());
    if (!splitter)
        return;
    setValue(bindingKey(splitter) + "/splitterSizes", QVariant::fromValue(splitter->sizes()));
}

void MySettings::setting_Quantity_ChangedSlot(Quantity quantity)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, int(quantity));
}

void MySettings::setting_variant_ChangedSlot(QVariant value)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, value);
}

void MySettings::setting_LineEdit_ChangedSlot()
{
    auto* lineEdit = qobject_cast<QLineEdit*>(sender());
    if (lineEdit)
        setValue(bindingKey(lineEdit), lineEdit->text());
}

void MySettings::setting_LineEditPassword_ChangedSlot()
{
    auto* lineEdit = qobject_cast<QLineEdit*>(sender());
    if (!lineEdit)
        return;
    const QString key = bindingKey(lineEdit);
    if (!passwords()->write(key, lineEdit->text()))
        qDebug() << Q_FUNC_INFO << "password not stored for" << key;
    if (contains(key))
        remove(key);
}

void MySettings::setting_TextEdit_ChangedSlot()
{
    auto* textEdit = qobject_cast<QPlainTextEdit*>(sender());
    if (textEdit)
        setValue(bindingKey(textEdit), textEdit->toPlainText());
}

void MySettings::setting_PointVector_ChangedSlot(QList<QPointF> vector)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, QVariant::fromValue(vector));
}

void MySettings::setting_PointVectorEditor_SetupChangedSlot()
{
    QObject* editor = sender();
    if (!editor)
        return;
    const QString key = bindingKey(editor);
    for (int n = 0; n < 2; ++n) {
        QObject* axis = nullptr;
        if (!QMetaObject::invokeMethod(editor, "getAxis", Qt::DirectConnection, Q_RETURN_ARG(QObject*, axis),
                                       Q_ARG(int, n))
            || !axis)
            continue;
        const QString part = key + "/" + QString::number(n) + "/";
        setValue(part + "unit", axis->property("unitName").toString());
        setValue(part + "decimals", axis->property("decimals").toInt());
        const QString channel = axis->property("channelKey").toString();
        if (channel.isEmpty())
            remove(part + "channel");
        else
            setValue(part + "channel", channel);
    }
}

void MySettings::setting_DynoSettingsLossModel_ChangedSlot(QList<double> lossModel)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, QVariant::fromValue(lossModel));
}

void MySettings::setting_SpinBoxWithUnit_UnitChangedSlot(const Unit* unit)
{
    const QString key = senderKey();
    if (!key.isEmpty() && unit)
        setValue(key + "/unit", unit->name);
}

void MySettings::setting_SpinBoxWithUnit_ValueChangedSlot(double val)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, val);
}

void MySettings::setting_SpinBoxWithUnit_ConfigurationChangedSlot()
{
    // Read through the spin box's properties: the class lives in a later library.
    QObject* spinBox = sender();
    if (!spinBox)
        return;
    const QString key = bindingKey(spinBox);
    setValue(key + "/stepType", spinBox->property("stepType").toInt());
    setValue(key + "/stepValue", spinBox->property("stepValue").toDouble());
    setValue(key + "/stepBins", QVariant::fromValue(spinBox->property("stepBins").value<QList<double>>()));
    setValue(key + "/fontSize", spinBox->property("fontSize").toInt());
}

void MySettings::setting_KeySequence_ChangedSlot(QKeySequence sequence)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, sequence.toString(QKeySequence::PortableText));
}

void MySettings::setting_GamepadEvent_ChangedSlot(QString eventString)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, eventString);
}

void MySettings::setting_QColor_ChangedSlot(QColor color)
{
    const QString key = senderKey();
    if (!key.isEmpty())
        setValue(key, color.name());
}

void MySettings::setting_Dialog_Closed()
{
    auto* dialog = qobject_cast<QWidget*>(sender());
    if (dialog)
        setValue(bindingKey(dialog) + "/geometry", dialog->geometry());
}

void MySettings::setting_QHeaderView_ChangedSlot_Trigger()
{
    auto* header = qobject_cast<QHeaderView*>(sender());
    if (!header)
        return;
    if (!pendingHeaderViews.contains(header))
        pendingHeaderViews.append(header);
    headerSaveTimer->start(500);
}

void MySettings::setting_QHeaderView_ChangedSlot_Apply()
{
    for (const QPointer<QHeaderView>& header : std::as_const(pendingHeaderViews)) {
        if (header) // a header deleted while pending is skipped
            setValue(bindingKey(header), header->saveState());
    }
    pendingHeaderViews.clear();
}

void MySettings::setting_QHeaderView_SortOrderChanged()
{
    auto* header = qobject_cast<QHeaderView*>(sender());
    if (!header)
        return;
    const QString key = bindingKey(header);
    setValue(key + "/sortSection", header->sortIndicatorSection());
    setValue(key + "/sortOrder", int(header->sortIndicatorOrder()));
    setValue(key, header->saveState());
}
