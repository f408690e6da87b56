// Registry and storage of the dyno settings, the page groups that lay them out,
// and the small free helpers around them.
#include "dyno/DynoSettings.h"

#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "lib/Tools.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStandardItemModel>
#include <cmath>
#include <limits>

DynoSettings* dynoSettings = nullptr;

namespace {

// Truncates toward zero; an infinite or out-of-range limit gives the int end.
int toIntLimit(double value, bool isMinimum)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    if (std::isnan(value))
        return isMinimum ? lowest : highest;
    if (value <= double(lowest))
        return lowest;
    if (value >= double(highest))
        return highest;
    return int(std::trunc(value));
}

QList<double> toDoubleList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<double>>())
        return value.value<QList<double>>();
    if (value.metaType() == QMetaType::fromType<QVariantList>()
        || value.metaType() == QMetaType::fromType<QStringList>()) {
        QList<double> result;
        for (const QVariant& v : value.toList())
            result.append(v.toDouble());
        return result;
    }
    return value.value<QList<double>>();
}

} // namespace

double getFreqInputTickPeriod(uint8_t range)
{
    switch (range) {
    case 0:
        return 3.125e-8;
    case 1:
        return 1.25e-7;
    case 2:
        return 5e-7;
    case 3:
        return 2e-6;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

QLabel* formLabelOf(QWidget* editor)
{
    if (!editor || !editor->parentWidget())
        return nullptr;
    auto* form = qobject_cast<QFormLayout*>(editor->parentWidget()->layout());
    if (!form)
        return nullptr;
    return qobject_cast<QLabel*>(form->labelForField(editor));
}

// ---- construction ----------------------------------------------------------------

DynoSettings::DynoSettings(ACMTabWidget* tabs)
    : QObject(tabs)
    , settingsTabs(tabs)
{
    if (dynoSettings)
        qDebug() << Q_FUNC_INFO << "Dyno settings constructed more than once";
    dynoSettings = this;
    fillOptionLists();
    fillControllerOffsets();
}

DynoSettings::~DynoSettings()
{
    // The editors belong to the tab widget and its pages.
    for (QList<DynoSetting*>& instances : settings) {
        qDeleteAll(instances);
        instances.clear();
    }
    settings.clear();
    optionLists.clear();
    if (dynoSettings == this)
        dynoSettings = nullptr;
}

// ---- registry and storage --------------------------------------------------------

void DynoSettings::addSetting(DynoSettingId id, const QString& keyPattern, const QString& labelPattern,
                              const QString& toolTipPattern, int instanceCount, DynoSettingWidgetType widgetType,
                              const QVariant& defaultValue, double minimum, double maximum, int quantity, bool hidden,
                              bool unbound)
{
    if (id < 0 || id >= DynoSettingCount) {
        qDebug() << Q_FUNC_INFO << "setting id out of range" << id << keyPattern;
        return;
    }
    if (isDeclared(id)) {
        qDebug() << Q_FUNC_INFO << "setting id declared more than once" << id << keyPattern;
        return;
    }
    if (settings.size() < DynoSettingCount)
        settings.resize(DynoSettingCount);
    if (declaredIds.size() < DynoSettingCount)
        declaredIds.resize(DynoSettingCount, false);
    instanceCount = qMax(0, instanceCount);

    pendingIds.append(id);
    declaredIds[id] = true;
    QList<DynoSetting*>& instances = settings[id];
    qDeleteAll(instances);
    instances = QList<DynoSetting*>(instanceCount, nullptr);

    MySettings* store = nullptr;
    if (!unbound)
        store = &MySettings::instance();

    for (int i = 0; i < instanceCount; ++i) {
        QWidget* editor = nullptr;
        bool bindable = true;
        switch (widgetType) {
        case WidgetSpinBox: {
            auto* box = new QSpinBox(settingsTabs);
            box->setRange(toIntLimit(minimum, true), toIntLimit(maximum, false));
            box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
            box->setValue(defaultValue.toInt());
            editor = box;
            break;
        }
        case WidgetDoubleSpinBox: {
            auto* box = new QDoubleSpinBox(settingsTabs);
            box->setDecimals(7);
            box->setRange(minimum, maximum);
            box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
            box->setValue(defaultValue.toDouble());
            editor = box;
            break;
        }
        case WidgetSpinBoxWithUnit: {
            auto* box = new SpinBoxWithUnit(settingsTabs, Quantity(quantity));
            box->setDecimals(7);
            box->setRangeSI(minimum, maximum);
            box->slot_setValueSI(defaultValue.toDouble());
            editor = box;
            break;
        }
        case WidgetLineEdit: {
            auto* line = new QLineEdit(settingsTabs);
            line->setText(argIfPlaceholder(defaultValue.toString(), i + 1));
            editor = line;
            break;
        }
        case WidgetComboBox: {
            auto* combo = new QComboBox(settingsTabs);
            auto list = optionLists.constFind(id);
            if (list == optionLists.constEnd())
                qDebug() << Q_FUNC_INFO << "no option list for combo-box setting" << id << keyPattern;
            else
                combo->addItems(*list);
            const QList<int> visible = optionFilter.value(id);
            if (!visible.isEmpty()) {
                // Filtered options stay in the box so the stored indexes keep their meaning.
                auto* view = qobject_cast<QListView*>(combo->view());
                auto* model = qobject_cast<QStandardItemModel*>(combo->model());
                for (int n = 0; n < combo->count(); ++n) {
                    if (visible.contains(n))
                        continue;
                    if (view)
                        view->setRowHidden(n, true);
                    // Also keeps the arrow keys from landing on a filtered option.
                    if (model && model->item(n))
                        model->item(n)->setEnabled(false);
                }
            }
            combo->setCurrentIndex(defaultValue.toInt());
            editor = combo;
            break;
        }
        case WidgetCheckBox: {
            auto* check = new QCheckBox(settingsTabs);
            check->setChecked(defaultValue.toBool());
            editor = check;
            break;
        }
        case WidgetPointVectorEditor: {
            AbstractPointVectorEditor* pve = DynoSettingEditorFactory::createPointVectorEditor(
                settingsTabs, QStringLiteral("x"), QStringLiteral("y"));
            if (pve)
                pve->enableTracker();
            editor = pve;
            break;
        }
        case WidgetLossModelEditor: {
            AbstractLossModelEditor* lme = DynoSettingEditorFactory::createLossModelEditor(settingsTabs);
            if (lme)
                lme->setLossModel(toDoubleList(defaultValue));
            editor = lme;
            break;
        }
        case WidgetQuantityComboBox: {
            auto* qcb = new QuantityComboBox(settingsTabs);
            qcb->setQuantity(defaultValue.toInt());
            editor = qcb;
            break;
        }
        case WidgetArgumentWidget:
            editor = DynoSettingEditorFactory::createArgumentWidget(settingsTabs);
            break;
        default:
            qDebug() << Q_FUNC_INFO << "not supported widgetType" << int(widgetType) << keyPattern;
            editor = new QWidget(settingsTabs);
            bindable = false;
            break;
        }
        if (!editor) {
            // No editor of that kind could be made: a blank row keeps the layout whole.
            qDebug() << Q_FUNC_INFO << "no editor available for widget type" << int(widgetType) << keyPattern;
            editor = new QWidget(settingsTabs);
            bindable = false;
        }

        const int offset = controllerOffsets.value(id, 0);
        auto* setting = new DynoSetting(keyPattern, labelPattern, editor, widgetType, i, offset);
        instances[i] = setting;

        editor->setToolTip(argIfPlaceholder(toolTipPattern, i + 1));
        editor->setObjectName(QStringLiteral("DynoSetting/") + setting->key);
        editor->installEventFilter(this);
        editor->setFocusPolicy(Qt::StrongFocus);

        if (store && bindable) {
            switch (widgetType) {
            case WidgetSpinBox:
                store->bindSpinBox(static_cast<QSpinBox*>(editor));
                break;
            case WidgetDoubleSpinBox:
                store->bindDoubleSpinBox(static_cast<QDoubleSpinBox*>(editor));
                break;
            case WidgetSpinBoxWithUnit:
                store->bindSpinBoxWithUnit(static_cast<SpinBoxWithUnit*>(editor));
                break;
            case WidgetLineEdit:
                store->bindLineEdit(static_cast<QLineEdit*>(editor));
                break;
            case WidgetComboBox:
                store->bindComboBox(static_cast<QComboBox*>(editor));
                break;
            case WidgetCheckBox:
                store->bindCheckBox(static_cast<QCheckBox*>(editor));
                break;
            case WidgetPointVectorEditor:
                break; // bound by the declaring code once its axes are set
            case WidgetLossModelEditor:
                store->bindLossModelEditor(editor);
                break;
            case WidgetQuantityComboBox:
                store->bindQuantityComboBox(static_cast<QuantityComboBox*>(editor));
                break;
            case WidgetArgumentWidget:
                store->bindArgumentWidget(editor);
                break;
            default:
                break;
            }
        }
        if (widgetType == WidgetArgumentWidget && bindable)
            static_cast<AbstractArgumentWidget*>(editor)->setUnitType(quantity);

        if (hidden)
            editor->setVisible(false);
    }
}

DynoSetting* DynoSettings::getSetting(DynoSettingId id, int instance)
{
    if (!isDeclared(id)) {
        qDebug() << "Setting id" << id << instance << "not initialize";
        qFatal("Trying to getSetting before a setting is initialized.");
    }
    const QList<DynoSetting*>& instances = settings.at(id);
    if (uint(instance) >= uint(instances.size()))
        return nullptr;
    return instances.at(instance);
}

double DynoSettings::getSettingValue(DynoSettingId id, int instance)
{
    DynoSetting* setting = getSetting(id, instance);
    if (!setting)
        return std::numeric_limits<double>::quiet_NaN();
    return setting->getValue().toDouble();
}

QString DynoSettings::getValueText(const QString& key, const QVariant& value) const
{
    for (int id = 0; id < settings.size(); ++id) {
        for (const DynoSetting* setting : settings.at(id)) {
            if (!setting || setting->widgetType != WidgetComboBox || setting->key != key)
                continue;
            const QStringList options = optionLists.value(id);
            bool ok = false;
            const int n = value.toInt(&ok);
            if (ok && n >= 0 && n < options.size())
                return options.at(n);
            return value.toString();
        }
    }
    return value.toString();
}

bool DynoSettings::updateSlipEstimationFlag()
{
    constexpr DynoSettingId dynoTypeId = 50;
    constexpr DynoSettingId supportRollerId = 62;
    bool flag = false;
    if (isDeclared(dynoTypeId) && instanceCount(dynoTypeId) > 0) {
        flag = getSettingValue(dynoTypeId, 0) == 1.0; // "roller"
    } else {
        qDebug() << Q_FUNC_INFO << "dyno type not declared yet";
    }
    if (flag && isDeclared(supportRollerId)) {
        for (int r = 0; r < deviceProfile.rollers; ++r) {
            DynoSetting* support = getSetting(supportRollerId, r);
            if (support && support->getValue().toInt() != 0) {
                flag = false;
                break;
            }
        }
    }
    slipEstimationFlag = flag;
    return flag;
}

void DynoSettings::connectComboSlot(DynoSettingId id, void (DynoSettings::*slot)(int, int))
{
    if (!slot)
        return;
    const int count = instanceCount(id);
    for (int i = 0; i < count; ++i) {
        DynoSetting* setting = getSetting(id, i);
        auto* combo = setting ? setting->getWidget<QComboBox>(WidgetComboBox) : nullptr;
        if (!combo) {
            qDebug() << Q_FUNC_INFO << "setting is not a combo box" << id << i;
            continue;
        }
        connect(combo, &QComboBox::currentIndexChanged, this, [this, slot, i](int index) { (this->*slot)(index, i); });
        (this->*slot)(combo->currentIndex(), i);
    }
}

bool DynoSettings::isDeclared(DynoSettingId id) const
{
    return id >= 0 && id < declaredIds.size() && id < settings.size() && declaredIds.at(id);
}

int DynoSettings::instanceCount(DynoSettingId id) const
{
    return isDeclared(id) ? int(settings.at(id).size()) : 0;
}

const QStringList& DynoSettings::getOptionList(DynoSettingId id) const
{
    static const QStringList none;
    auto it = optionLists.constFind(id);
    return it == optionLists.constEnd() ? none : *it;
}

bool DynoSettings::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel turn over an editor must never change a machine setting.
    if (event->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, event);
}

// ---- page groups -------------------------------------------------------------------

namespace {

QFormLayout* newFormLayout(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

QPlainTextEdit* newNotesEditor(QWidget* page, QFormLayout* form, const QString& objectName, const QString& label)
{
    auto* notes = new QPlainTextEdit(page);
    notes->setObjectName(objectName);
    notes->setMaximumHeight(60);
    form->addRow(label, notes);
    MySettings::instance().bindPlainTextEdit(notes);
    return notes;
}

void endForm(QFormLayout* form)
{
    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
}

} // namespace

void DynoSettings::addGroup(const QString& title, const QString& groupKey, int pageCount, int maxInstanceCount,
                            QLabel* helpLabel)
{
    const int n = int(pendingIds.size());
    const QString groupAccessKey = QStringLiteral("dynoSettings_") + groupKey;
    auto* groupTabs = new ACMTabWidget(settingsTabs);
    QList<QPlainTextEdit*> notes;

    for (int i = 0; i < pageCount; ++i) {
        auto* scroll = new QScrollArea(groupTabs);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        QFormLayout* form = newFormLayout(page);
        notes.append(
            newNotesEditor(page, form, QStringLiteral("DynoSetting/%1_%2_notes").arg(groupKey).arg(i), tr("Notes")));

        for (int j = 0; j < n; ++j) {
            auto title = sectionTitles.constFind(j);
            if (title != sectionTitles.constEnd()) {
                auto* label = new QLabel(*title, page);
                label->setAlignment(Qt::AlignCenter);
                QFont font = QApplication::font();
                font.setPointSize(16);
                label->setFont(font);
                form->addRow(label);
            }
            const DynoSettingId id = pendingIds.at(j);
            DynoSetting* setting = isDeclared(id) ? settings.at(id).value(i, nullptr) : nullptr;
            if (!setting) {
                qDebug() << Q_FUNC_INFO << "setting" << id << "has no instance" << i << "for group" << groupKey;
                continue;
            }
            setting->maxInstanceCount = maxInstanceCount;
            form->addRow(setting->label, setting->widget);
        }
        endForm(form);
        groupTabs->addProtectedTab(scroll, QStringLiteral("%1").arg(i + 1),
                                   QStringLiteral("%1_%2").arg(groupAccessKey).arg(i));
        scroll->setWidget(page);
    }
    notesEditors.insert(groupKey, notes);

    if (helpLabel) {
        helpLabel->setWordWrap(true);
        helpLabel->setMargin(10);
        helpLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        groupTabs->addTab(helpLabel, tr("Help"));
    }

    settingsTabs->addProtectedTab(groupTabs, title, groupAccessKey);
    settingsTabs->setTabVisible(settingsTabs->count() - 1, false);
    pendingIds.clear();
    sectionTitles.clear();
}

void DynoSettings::addSinglePageGroup(const QString& title, const QString& key)
{
    auto* page = new QWidget(settingsTabs);
    QFormLayout* form = newFormLayout(page);
    newNotesEditor(page, form, QStringLiteral("DynoSetting/") + key + QStringLiteral("_notes"), tr("Notes"));

    for (const int id : std::as_const(pendingIds)) {
        if (!isDeclared(id))
            continue;
        for (DynoSetting* setting : std::as_const(settings[id])) {
            if (setting)
                form->addRow(setting->label, setting->widget);
        }
    }
    endForm(form);
    settingsTabs->addProtectedTab(page, title, QStringLiteral("dynoSettings_") + key);
    settingsTabs->setTabVisible(settingsTabs->count() - 1, false);
    pendingIds.clear();
    // Titles are shown by group pages only; keep them from landing in the next group.
    sectionTitles.clear();
}

void DynoSettings::addSectionTitle(const QString& title)
{
    sectionTitles.insert(int(pendingIds.size()), title);
}

void DynoSettings::setSettingVisible(DynoSettingId id, bool visible, int instance)
{
    if (!isDeclared(id)) {
        qDebug() << Q_FUNC_INFO << "setting not declared" << id;
        return;
    }
    DynoSetting* setting = getSetting(id, instance);
    if (!setting || !setting->widget) {
        qDebug() << Q_FUNC_INFO << "no instance" << instance << "of setting" << id;
        return;
    }
    setting->widget->setVisible(visible);
    if (QLabel* label = formLabelOf(setting->widget))
        label->setVisible(visible);
}
