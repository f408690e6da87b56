/*
 * Connects the four controls of an operand row with the operand they edit, in both directions. A
 * user's edit goes through slot_validateAndUpdateArgument, which reads the selected type, the text
 * and the unit and stores them; a change made elsewhere arrives by signal_updateWidget and is
 * shown by slot_updateWidgetToCurrentArgument. Showing ends in fillValueField, whose flag keeps
 * the text from being read back. A type change is checked again from the event loop, because an
 * already empty field sends no text signal.
 */
#include "functions/ArgumentWidget.h"

#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/UserChannelTable.h"
#include "functions/Argument.h"
#include "functions/ArgumentLineEdit.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/FunctionsProjectAccess.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QTimer>

ArgumentWidget::ArgumentWidget(QWidget* parent, Argument* edited)
    : AbstractArgumentWidget(parent)
    , argument(edited ? edited : new Argument(this))
{
    connectArgument();
    validator = new QDoubleValidator(this);
    // The text is read in the C locale, so the validator must accept exactly that.
    validator->setLocale(QLocale::c());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);

    typeSelector = new QComboBox(this);
    typeSelector->addItems({tr("null"), tr("constant"), tr("channel"), tr("proj. info")});
    valueField = new ArgumentLineEdit(this);
    quantitySelector = new QuantityComboBox(this);
    unitSelector = new UnitComboBox(this);

    // Qt runs slots in the order they were connected, so the unit selector has handled the new
    // quantity before slot_quantityChanged validates the text against the selected unit.
    connect(quantitySelector, &QuantityComboBox::signal_quantityChanged, unitSelector, &UnitComboBox::slot_setQuantity);
    connect(quantitySelector, &QuantityComboBox::signal_quantityChanged, this, &ArgumentWidget::slot_quantityChanged);
    connect(unitSelector, &UnitComboBox::signal_unitChanged, this, &ArgumentWidget::slot_unitChanged);
    layout->addWidget(typeSelector);
    layout->addWidget(quantitySelector);
    layout->addWidget(valueField);
    layout->addWidget(unitSelector);
    connect(typeSelector, &QComboBox::currentIndexChanged, this, &ArgumentWidget::slot_typeChanged);
    // addItems has already selected index 0 and the signal was connected later, so the first
    // set-up is done by hand. The text signal is still unconnected here, so clearing the field
    // cannot overwrite an operand that was passed in.
    slot_typeChanged(typeSelector->currentIndex());

    valueField->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(valueField, &QWidget::customContextMenuRequested, this, &ArgumentWidget::slot_valueContextMenuRequested);
    connect(valueField, &ArgumentLineEdit::signal_mouseDoubleClicked, this, &ArgumentWidget::slot_showValueSelector);
    connect(valueField, &QLineEdit::textChanged, this, &ArgumentWidget::slot_valueTextChanged);

    slot_updateWidgetToCurrentArgument();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ArgumentWidget::~ArgumentWidget()
{
    // Our own operand goes with the children, after this point: it must not call back.
    disconnect(argument, nullptr, this, nullptr);
}

void ArgumentWidget::connectArgument()
{
    connect(argument, &Argument::signal_updateWidget, this, &ArgumentWidget::slot_updateWidgetToCurrentArgument);
    connect(argument, &AbstractArgument::signal_argumentChanged, this, &AbstractArgumentWidget::signal_argumentChanged);
    // An owner that deletes its operand first must not leave the row pointing at it.
    connect(argument, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == argument)
            argument = new Argument(this);
    });
}

void ArgumentWidget::setArgument(Argument* edited)
{
    if (!edited || edited == argument)
        return;
    Argument* previous = argument;
    // Drops the destroyed handler too, since its receiver is this row; deleting the old operand
    // below then reports nothing back.
    disconnect(previous, nullptr, this, nullptr);
    argument = edited;
    if (previous->parent() == this)
        delete previous;
    connectArgument();
    slot_updateWidgetToCurrentArgument();
}

void ArgumentWidget::fillValueField(const QString& text)
{
    // setText emits textChanged before it returns, so the flag needs to cover just this call. Text
    // and unit are remembered afterwards as the reference for valueFieldUntouched.
    filling = true;
    valueField->setText(text);
    filling = false;
    filledText = text;
    filledUnit = unitSelector->getUnit();
}

bool ArgumentWidget::valueFieldUntouched() const
{
    if (valueField->text() != filledText)
        return false;
    // For a constant the same digits mean another value under another unit, so the unit counts as
    // well. Channel and project keys do not depend on it.
    return typeSelector->currentIndex() != ArgumentConstant || unitSelector->getUnit() == filledUnit;
}

QString ArgumentWidget::getTypeKeyAndSourceString() const
{
    return argument->getTypeKey() + QLatin1Char(':') + argument->getSourceString();
}

void ArgumentWidget::setFromTypeKeyAndSourceString(const QString& text)
{
    argument->setFromTypeKeyAndSourceString(text);
    // A channel that does not exist yet keeps its key, so it binds once it does.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (argument->type == ArgumentChannel && !argument->channel && colon > 0) {
        argument->channelKey = text.mid(colon + 1);
        slot_updateWidgetToCurrentArgument();
    }
}

void ArgumentWidget::setUnitType(int quantity)
{
    if (quantity >= 0) {
        quantitySelector->setQuantity(quantity);
        quantitySelector->setEnabled(false);
    } else {
        quantitySelector->setEnabled(true);
    }
}

void ArgumentWidget::slot_updateWidgetToCurrentArgument()
{
    typeSelector->setCurrentIndex(argument->type);
    {
        // A unit signal sent while the quantity changes would reach slot_unitChanged and overwrite
        // argument->unit before it is read below. It is therefore held back and sent once at the
        // end, even for an unchanged unit, because slot_unitChanged is what fills the text in.
        const QSignalBlocker blocker(unitSelector);
        quantitySelector->setQuantity(argument->quantity);
        unitSelector->setUnit(argument->unit);
    }
    emit unitSelector->signal_unitChanged(unitSelector->getUnit());
}

void ArgumentWidget::slot_unitChanged(const Unit* unit)
{
    argument->unit = unit ? unit : Units::unitlessUnit();
    // Shown, not read back: the constant keeps its SI value exactly.
    fillValueField(argument->getDisplaySourceString());
}

void ArgumentWidget::slot_quantityChanged(Quantity quantity)
{
    // Also ends the round trip from slot_updateWidgetToCurrentArgument, which sets the selector to
    // the operand's own quantity and must not clear its value.
    if (quantity == argument->quantity)
        return;
    // Stored before the field is cleared. Clearing a non-empty field reaches the operand through
    // textChanged, while an empty one emits nothing and is validated directly. A constant shown as
    // 50 ends as 0 in the selected unit.
    argument->quantity = quantity;
    // The old value means nothing in the new quantity.
    if (valueField->text().isEmpty())
        slot_validateAndUpdateArgument();
    else
        valueField->clear();
}

void ArgumentWidget::slot_typeChanged(int type)
{
    // Text of the old type has no meaning in a newly picked one. Clearing it sends textChanged,
    // and validation then already sees the new index. If the type matches the operand, the row is
    // just showing it and must not clear it here.
    if (type != argument->type)
        valueField->setText(QString());
    valueField->setEnabled(true);
    valueField->setValidator(nullptr);
    valueField->setReadOnly(false);
    unitSelector->hide();
    switch (type) {
    case ArgumentNull:
        if (!valueField->text().isEmpty())
            valueField->clear();
        valueField->setEnabled(false);
        break;
    case ArgumentConstant:
        valueField->setValidator(validator);
        unitSelector->show();
        break;
    case ArgumentChannel:
    case ArgumentProjectInfo:
        // Typing is barred because the text is a key; it comes from a chooser or is cleared by the
        // menu.
        valueField->setReadOnly(true);
        break;
    default:
        qDebug() << "void ArgumentWidget::slot_typeChanged(int)"
                 << "unhandled argument type";
        break;
    }
    // Needed when the field was already empty: switching from null to constant changes no text, so
    // nothing else would store the new type. Running from the event loop lets a caller that is
    // showing an operand finish first.
    QTimer::singleShot(0, this, &ArgumentWidget::slot_queuedValidation);
}

void ArgumentWidget::slot_valueTextChanged()
{
    if (!filling)
        slot_validateAndUpdateArgument();
}

void ArgumentWidget::slot_queuedValidation()
{
    // The row only showed what the operand holds: nothing to take in.
    if (typeSelector->currentIndex() == argument->type && valueFieldUntouched())
        return;
    slot_validateAndUpdateArgument();
}

// The setters get emitUpdate false because the row already shows what it stores; the choosers pass
// true. A refused key is reported and then stored as no source, so that operand and field agree.
bool ArgumentWidget::slot_validateAndUpdateArgument()
{
    const QString text = valueField->text();
    switch (typeSelector->currentIndex()) {
    case ArgumentNull:
        argument->setNull(false);
        return false;
    case ArgumentConstant: {
        const Unit* unit = unitSelector->getUnit() ? unitSelector->getUnit() : Units::unitlessUnit();
        // The stored value counts only while the operand is already a constant; coming from
        // another type, the text is parsed.
        double valueSI = argument->value;
        // Untouched text stands for the stored value, which may hold more digits than shown.
        if (argument->type != ArgumentConstant || !valueFieldUntouched()) {
            bool ok = false;
            // Text on its way to a number, such as "-" or an empty field, does not parse and
            // counts as 0 in the selected unit until it does.
            double shown = QLocale::c().toDouble(text.trimmed(), &ok);
            if (!ok)
                shown = 0.0;
            valueSI = unit->toSI(shown);
        }
        argument->unit = unit;
        argument->setConstant(valueSI, false);
        return false;
    }
    case ArgumentChannel: {
        if (RunChannel* found = channels.getChannelByKey(text)) {
            argument->setChannelSource(found, false);
            return false;
        }
        if (text.isEmpty()) {
            argument->setChannelSource(nullptr, false);
            return false;
        }
        showError(tr("Channel key '%1' is invalid for argument").arg(text), this);
        // clear() emits textChanged and re-enters this function with empty text, which takes the
        // branch above without a second message.
        valueField->clear();
        argument->setChannelSource(nullptr, false);
        return true;
    }
    case ArgumentProjectInfo: {
        const int field = FunctionsProjectAccess::fieldIdByKey(text);
        if (field >= 0 || text.isEmpty()) {
            argument->setProjectInfo(field, false);
            return false;
        }
        showError(tr("Project info key '%1' is invalid for argument").arg(text), this);
        valueField->clear();
        argument->setProjectInfo(-1, false);
        return true;
    }
    default:
        qDebug() << "bool ArgumentWidget::slot_validateAndUpdateArgument()"
                 << "unhandled argument type";
        return true;
    }
}

void ArgumentWidget::slot_showValueSelector()
{
    const Quantity quantity = unitSelector->getQuantity();
    ArgumentWidgetHooks::Hooks& hooks = ArgumentWidgetHooks::hooks();
    switch (typeSelector->currentIndex()) {
    case ArgumentChannel: {
        const QList<RunChannel*> offered = channels.getChannelsOfQuantity(quantity);
        if (offered.isEmpty()) {
            showInfo(tr("No channel with type \"%2\" is available").arg(Units::quantityNames().value(quantity)), this);
            return;
        }
        RunChannel* chosen = nullptr;
        // Cancelling changes nothing, while accepting without a selected row gives null and so
        // removes the channel.
        if (hooks.chooseChannel(this, offered, &chosen))
            argument->setChannelSource(chosen, true);
        break;
    }
    case ArgumentProjectInfo: {
        QString chosen;
        if (hooks.chooseNamedItem(this, FunctionsProjectAccess::fieldsOfQuantity(quantity), &chosen))
            argument->setProjectInfo(FunctionsProjectAccess::fieldIdByKey(chosen), true);
        break;
    }
    default:
        break;
    }
}

void ArgumentWidget::slot_valueContextMenuRequested(QPoint pos)
{
    ArgumentWidgetHooks::Hooks& hooks = ArgumentWidgetHooks::hooks();
    const QString text = valueField->text();
    const bool channelType = typeSelector->currentIndex() == ArgumentChannel;

    MyMenu menu(this);
    QAction* chooseAction = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Choose channel"));
    QAction* clearAction = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-clear")), tr("Clear"));
    QAction* editFunctionAction = nullptr;
    QAction* editInputAction = nullptr;
    QAction* newFunctionAction = nullptr;
    QAction* newInputAction = nullptr;
    if (channelType) {
        const QIcon editIcon = QIcon::fromTheme(QStringLiteral("accessories-text-editor"));
        // The table that holds the key decides which edit entry appears; an empty field or a key
        // in neither table gets none.
        if (!text.isEmpty() && Channels::userChannelTable(UserChannelKind::Functions).channelByKey(text))
            editFunctionAction = menu.addAction(editIcon, tr("Edit function"));
        else if (!text.isEmpty() && Channels::userChannelTable(UserChannelKind::InputChannels).channelByKey(text))
            editInputAction = menu.addAction(editIcon, tr("Edit UI input"));
        newFunctionAction = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("New function"));
        newFunctionAction->setEnabled(hooks.newFunction.isSet());
        newInputAction = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("New UI input"));
        newInputAction->setEnabled(hooks.newInputChannel.isSet());
    }

    const QPoint globalPos = valueField->mapToGlobal(pos);
    QAction* chosen = hooks.runMenu.isSet() ? hooks.runMenu(&menu, globalPos) : menu.exec(globalPos);
    // A runMenu hook can return an entry that is disabled, which a real menu would not trigger.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == chooseAction) {
        slot_showValueSelector();
    } else if (chosen == clearAction) {
        // Clearing an empty field emits nothing, so the operand is validated explicitly as well.
        valueField->clear();
        slot_validateAndUpdateArgument();
    } else if (chosen == editFunctionAction) {
        hooks.editFunction(text);
    } else if (chosen == editInputAction) {
        hooks.editInputChannel(text);
    } else if (chosen == newFunctionAction || chosen == newInputAction) {
        const Quantity quantity = quantitySelector->quantity();
        RunChannel* created
            = chosen == newFunctionAction ? hooks.newFunction(quantity) : hooks.newInputChannel(quantity);
        if (created)
            argument->setChannelSource(created, true);
    }
}
