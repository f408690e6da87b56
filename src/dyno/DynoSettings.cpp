// Registry and storage of the dyno settings, the page groups that lay them out,
// and the small free helpers around them.
#include "dyno/DynoSettings.h"

#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingKind.h"
#include "lib/Tools.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpacerItem>
#include <cmath>
#include <limits>

// Creates the dyno settings from declarations, keeps them by id and instance, and lays their
// editors out on pages of the settings tab widget. An accepted addSetting call builds the editors,
// binds them to the store and queues the id; the next addGroup or addSinglePageGroup turns the
// queue into form pages and empties it, so declarations must come before the group call that shows
// them. Section titles are placed by their position in that queue. Lookups read the same lists and
// need the id declared first. The constructor fills the option lists and controller offsets that
// addSetting consults.
DynoSettings* dynoSettings = nullptr;

// Each range ticks four times slower than the one before: 3.125e-8 s is 32 MHz, 1.25e-7 s is 8
// MHz, 5e-7 s is 2 MHz and 2e-6 s is 500 kHz. NaN for other ranges carries through later
// arithmetic instead of looking like a real period.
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

// The search goes through the parent's layout, so it succeeds only once the editor sits directly
// on a page laid out by a QFormLayout. An editor not yet placed by a group, or a row whose label
// is another kind of widget, gives null.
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
    // Only the registry that the pointer names may clear it; an older one destroyed later must
    // leave the newer one reachable.
    if (dynoSettings == this)
        dynoSettings = nullptr;
}

// ---- registry and storage --------------------------------------------------------

void DynoSettings::addSetting(DynoSettingId id, const QString& keyPattern, const QString& labelPattern,
                              const QString& toolTipPattern, int instanceCount, DynoSettingWidgetType widgetType,
                              const QVariant& defaultValue, double minimum, double maximum, int quantity, bool hidden,
                              bool unbound)
{
    // Both refusals come before anything is stored, so a bad or repeated id is neither queued for
    // the next page nor able to replace editors already in use.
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
    // A negative count becomes 0. The id then counts as declared without instances, and getSetting
    // returns null for it instead of aborting.
    instanceCount = qMax(0, instanceCount);

    pendingIds.append(id);
    declaredIds[id] = true;
    QList<DynoSetting*>& instances = settings[id];
    qDeleteAll(instances);
    instances = QList<DynoSetting*>(instanceCount, nullptr);

    MySettings* store = nullptr;
    if (!unbound)
        store = &MySettings::instance();

    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    if (!kind)
        qDebug() << Q_FUNC_INFO << "not supported widgetType" << int(widgetType) << keyPattern;
    DynoSettingEditorSpec_t spec;
    spec.parent = settingsTabs;
    spec.defaultValue = defaultValue;
    spec.minimum = minimum;
    spec.maximum = maximum;
    spec.quantity = quantity;
    // The spec points into optionLists rather than holding a copy, so that hash must not change
    // while the loop below uses the spec. An id without a filter entry gets an empty
    // visibleOptions.
    if (kind && kind->usesOptions) {
        auto list = optionLists.constFind(id);
        if (list == optionLists.constEnd())
            qDebug() << Q_FUNC_INFO << "no option list for combo-box setting" << id << keyPattern;
        else
            spec.options = &*list;
        spec.visibleOptions = optionFilter.value(id);
    }

    for (int i = 0; i < instanceCount; ++i) {
        spec.instance = i;
        QWidget* editor = kind ? kind->create(spec) : nullptr;
        // Recorded before the placeholder takes the editor's place: the blank widget must not
        // reach bind, and an unknown kind has no bind to call.
        const bool bindable = editor != nullptr;
        if (!editor) {
            // No editor of that kind could be made: a blank row keeps the layout whole.
            if (kind)
                qDebug() << Q_FUNC_INFO << "no editor available for widget type" << int(widgetType) << keyPattern;
            editor = new QWidget(settingsTabs);
        }

        const int offset = controllerOffsets.value(id, 0);
        auto* setting = new DynoSetting(keyPattern, labelPattern, editor, widgetType, i, offset);
        instances[i] = setting;

        editor->setToolTip(argIfPlaceholder(toolTipPattern, i + 1));
        editor->setObjectName(QStringLiteral("DynoSetting/") + setting->key);
        editor->installEventFilter(this);
        // StrongFocus accepts Tab and clicks but not the wheel; together with the event filter
        // installed above, scrolling a page neither focuses nor alters an editor.
        editor->setFocusPolicy(Qt::StrongFocus);

        if (bindable)
            kind->bind(store, editor, spec);

        if (hidden)
            editor->setVisible(false);
    }
}

DynoSetting* DynoSettings::getSetting(DynoSettingId id, int instance)
{
    // qFatal ends the program, so callers that may run before the declaration test isDeclared
    // first. A missing instance is milder and gives null.
    if (!isDeclared(id)) {
        qDebug() << "Setting id" << id << instance << "not initialize";
        qFatal("Trying to getSetting before a setting is initialized.");
    }
    const QList<DynoSetting*>& instances = settings.at(id);
    // The cast folds both range checks into one: instance -1 becomes 4294967295, which is beyond
    // the list size.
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
    // Finds the combo-box instance with this key and uses the value as an index into its options.
    // With options A, B, C the value 1 gives B, while 7, -1 or a non-numeric text comes back as
    // its own text, as does a value whose key matches no combo box.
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

// True only for a roller dyno on which no roller has a support setting other than 0: with two
// rollers holding 0 and 1, the second clears the flag. Before the dyno type is declared the result
// is false, so it has to be computed again afterwards.
bool DynoSettings::updateSlipEstimationFlag()
{
    bool flag = false;
    if (isDeclared(IdDynoType) && instanceCount(IdDynoType) > 0) {
        flag = getSettingValue(IdDynoType, 0) == double(DynoTypeRoller);
    } else {
        qDebug() << Q_FUNC_INFO << "dyno type not declared yet";
    }
    if (flag && isDeclared(IdSupportRoller)) {
        for (int r = 0; r < deviceProfile.rollers; ++r) {
            DynoSetting* support = getSetting(IdSupportRoller, r);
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
        // The lambda keeps i because the combo's signal carries the index alone. The direct call
        // that follows applies the reaction to the present choice, which would otherwise wait for
        // the first change; an empty combo passes -1.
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
    // The function returns a reference, so the empty list has to outlive the call. A reference to
    // a stored list holds only until optionLists changes.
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

// The scroll area of one group page. Until first shown it answers its size hint
// without asking its page, whose hint means laying out every row of the form:
// the main window's first showing asks every page in every tab stack. Nothing
// shown depends on it: the area expands, so minimum sizes use its minimum hint,
// and its own hint is bounded to a few dozen lines anyway.
class GroupPageScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // With a line height of 16 and a frame width of 1 the early answer is 36 * 16 + 2 = 578 by 24
    // * 16 + 2 = 386.
    QSize sizeHint() const override
    {
        if (shownOnce)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        const int line = fontMetrics().height();
        return QSize(36 * line + frame, 24 * line + frame);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (!shownOnce) {
            shownOnce = true;
            updateGeometry();
        }
        QScrollArea::showEvent(event);
    }

private:
    bool shownOnce = false;
};

} // namespace

// Page i takes instance i of the queued ids, in the order of their declaration; an id without that
// instance is logged and gets no row. Tab texts count from 1, while access keys and notes names
// count from 0, so the page shown as 2 has a key ending in _1.
void DynoSettings::addGroup(const QString& title, const QString& groupKey, int pageCount, int maxInstanceCount,
                            QLabel* helpLabel)
{
    const int n = int(pendingIds.size());
    const QString groupAccessKey = QStringLiteral("dynoSettings_") + groupKey;
    auto* groupTabs = new ACMTabWidget(settingsTabs);
    QList<QPlainTextEdit*> notes;

    for (int i = 0; i < pageCount; ++i) {
        auto* scroll = new GroupPageScrollArea(groupTabs);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        QFormLayout* form = newFormLayout(page);
        // Placed while still empty: placing a full page computes its whole layout now,
        // which the first showing does anyway.
        scroll->setWidget(page);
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
    }
    notesEditors.insert(groupKey, notes);

    if (helpLabel) {
        helpLabel->setWordWrap(true);
        helpLabel->setMargin(10);
        helpLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        groupTabs->addTab(helpLabel, tr("Help"));
    }

    settingsTabs->addProtectedTab(groupTabs, title, groupAccessKey);
    // The group stays hidden until something else shows it. The index count() - 1 relies on the
    // group having just been added as the last tab.
    settingsTabs->setTabVisible(settingsTabs->count() - 1, false);
    pendingIds.clear();
    sectionTitles.clear();
}

// All instances of an id follow one another on one page here, instead of one instance per page.
// The notes editor is not entered in notesEditors, so getNotesEditors gives an empty list for this
// key.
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
    // The key is the number of ids queued so far: after three settings a title gets key 3 and
    // appears above the fourth. A second title at the same place replaces the first.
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
    // The label is a widget of its own and would stay on the page without its editor. Before the
    // editor is placed on a form there is none to switch.
    if (QLabel* label = formLabelOf(setting->widget))
        label->setVisible(visible);
}
