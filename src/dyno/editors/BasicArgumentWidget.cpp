/*
 * Edits one operand in a row of child editors and converts it to and from text made of a type key,
 * a colon and a source. The child editors hold the state: reading combines the type row, the value
 * text and the unit, while writing sets the type first and the value after it. Constants travel as
 * SI values but are shown in the selected unit, so a unit change within one quantity rewrites the
 * number. Changes of type, value, quantity or unit end in signal_argumentChanged.
 */
#include "dyno/editors/BasicArgumentWidget.h"

#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace {

// Indexed by the Type enum and by the selector's row, so all three must keep the same order. These
// keys go into the operand text; the selector shows translated names instead.
const char* const TypeKeys[] = {"null", "constant", "channel", "projectInfo"};
constexpr int TypeCount = 4;

// Fifteen digits read back cleanly from a decimal entry and hide the unit conversion's noise.
QString numberText(double value)
{
    // For example, 0.30000000000000004 is written as 0.3.
    return QString::number(value, 'g', 15);
}

} // namespace

BasicArgumentWidget::BasicArgumentWidget(QWidget* parent)
    : AbstractArgumentWidget(parent)
{
    validator = new QDoubleValidator(this);
    validator->setLocale(QLocale::c());

    typeSelector = new QComboBox(this);
    typeSelector->addItems({tr("null"), tr("constant"), tr("channel"), tr("proj. info")});
    valueField = new QLineEdit(this);
    quantitySelector = new QuantityComboBox(this);
    unitSelector = new UnitComboBox(this);
    // Taken at the start so that the first unit change already has an old unit to convert from.
    shownUnit = unitSelector->getUnit();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(typeSelector);
    layout->addWidget(quantitySelector);
    layout->addWidget(valueField, 1);
    layout->addWidget(unitSelector);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Connected ahead of the next line because slots run in the order of connection: the unit
    // selector has taken the new quantity before listeners read the operand.
    connect(quantitySelector, &QuantityComboBox::signal_quantityChanged, unitSelector, &UnitComboBox::slot_setQuantity);
    connect(quantitySelector, &QuantityComboBox::signal_quantityChanged, this,
            &AbstractArgumentWidget::signal_argumentChanged);
    connect(unitSelector, &UnitComboBox::signal_unitChanged, this, &BasicArgumentWidget::slot_unitChanged);
    connect(typeSelector, &QComboBox::currentIndexChanged, this, &BasicArgumentWidget::slot_typeChanged);
    connect(valueField, &QLineEdit::textChanged, this, &AbstractArgumentWidget::signal_argumentChanged);
    adaptToType(Null);
}

QString BasicArgumentWidget::typeKey(int type)
{
    return type >= 0 && type < TypeCount ? QString::fromLatin1(TypeKeys[type]) : QStringLiteral("unknown");
}

int BasicArgumentWidget::typeFromKey(const QString& key)
{
    for (int type = 0; type < TypeCount; ++type) {
        if (key == QLatin1String(TypeKeys[type]))
            return type;
    }
    return Null;
}

int BasicArgumentWidget::type() const
{
    const int row = typeSelector->currentIndex();
    return row >= 0 && row < TypeCount ? row : Null;
}

const Unit* BasicArgumentWidget::currentUnit() const
{
    const Unit* unit = unitSelector->getUnit();
    return unit ? unit : Units::unitlessUnit();
}

QString BasicArgumentWidget::getTypeKeyAndSourceString() const
{
    const int kind = type();
    QString source;
    switch (kind) {
    case Constant: {
        bool ok = false;
        // Read in the C locale, like the validator, so the decimal sign is a point whatever the
        // user's locale. Text that is no number counts as 0.
        const double shown = QLocale::c().toDouble(valueField->text().trimmed(), &ok);
        const Unit* unit = currentUnit();
        source = numberText(ok ? (unit ? unit->toSI(shown) : shown) : 0.0);
        break;
    }
    case Channel:
    case ProjectInfo:
        source = valueField->text().trimmed();
        break;
    default:
        break;
    }
    return typeKey(kind) + QLatin1Char(':') + source;
}

void BasicArgumentWidget::setFromTypeKeyAndSourceString(const QString& text)
{
    int kind = Null;
    QString source;
    if (!text.isEmpty()) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        // Covers a missing colon (-1) and a leading one (0); the operand shown stays as it was.
        // Only the first colon splits, so "channel:a:b" gives the source "a:b".
        if (colon < 1) {
            qCritical() << Q_FUNC_INFO << "Invalid source string" << text;
            return;
        }
        // A key outside the table becomes a null operand, and its source is dropped when the value
        // field is cleared below.
        kind = typeFromKey(text.left(colon));
        source = text.mid(colon + 1);
    }
    // Must come before the value is set: a change of row runs slot_typeChanged at once, which
    // clears the field and swaps its validator.
    typeSelector->setCurrentIndex(kind);
    switch (kind) {
    case Constant: {
        bool ok = false;
        const double si = QLocale::c().toDouble(source.trimmed(), &ok);
        const Unit* unit = currentUnit();
        valueField->setText(numberText(unit ? unit->fromSI(ok ? si : 0.0) : (ok ? si : 0.0)));
        break;
    }
    case Channel:
    case ProjectInfo:
        valueField->setText(source.trimmed());
        break;
    default:
        valueField->clear();
        break;
    }
}

void BasicArgumentWidget::setUnitType(int quantity)
{
    if (quantity >= 0) {
        quantitySelector->setQuantity(quantity);
        quantitySelector->setEnabled(false);
    } else {
        quantitySelector->setEnabled(true);
    }
}

void BasicArgumentWidget::slot_typeChanged(int row)
{
    const int kind = row >= 0 && row < TypeCount ? row : Null;
    // The old value means nothing to the new kind. Not silently: a bound store keeps the text.
    if (kind != shownType)
        valueField->clear();
    adaptToType(kind);
    emit signal_argumentChanged();
}

void BasicArgumentWidget::adaptToType(int kind)
{
    shownType = kind;
    valueField->setEnabled(kind != Null);
    // Only constants are held to number input; channel and project keys may be any text.
    valueField->setValidator(kind == Constant ? validator : nullptr);
    valueField->setPlaceholderText(kind == Channel           ? tr("channel key")
                                       : kind == ProjectInfo ? tr("project field key")
                                                             : QString());
    unitSelector->setVisible(kind == Constant);
}

// If the old unit is 1000 SI and the new one 1 SI, a shown 2.5 becomes 2500. When the quantity
// changes too, the number stays as typed, since no conversion links the two units.
void BasicArgumentWidget::slot_unitChanged(const Unit* unit)
{
    // A constant keeps its SI value when only the unit of the same quantity changes.
    if (type() == Constant && unit && shownUnit && unit != shownUnit && unit->quantity == shownUnit->quantity) {
        bool ok = false;
        const double shown = QLocale::c().toDouble(valueField->text().trimmed(), &ok);
        if (ok)
            valueField->setText(numberText(unit->fromSI(shownUnit->toSI(shown))));
    }
    // Recorded for the other operand kinds as well, so that a later constant is converted from the
    // right unit.
    shownUnit = unit;
    emit signal_argumentChanged();
}
