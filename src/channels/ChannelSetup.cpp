/*
 * Keeps one channel's settings, turns values into text and axis ranges with them, and stores them
 * as XML. The constructors run initDefaults() first, because copying and the XML code use the
 * alarm gate it creates. Both readXml() overloads send their input through an adapter into one
 * readAttributes() template, then call normalize() and emit a single change signal. The slots,
 * editBins() and changes of the gate signal too, while copy(), normalize() and setUnitByName()
 * stay silent, so their caller has to announce the change.
 */
#include "channels/ChannelSetup.h"

#include "app/MySettings.h"
#include "channels/AbstractArgument.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ValueLists.h"
#include "widgets/numbers/BinsEditorHook.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMainWindow>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

bool isLabelled(Quantity q)
{
    return q == QuantityBitfield || q == QuantityEnumerated;
}

// Wider than isLabelled(): logic and integer values also take no decimals, filter or resampling in
// normalize(), though they print as plain numbers.
bool isDiscrete(Quantity q)
{
    return q == QuantityBitfield || q == QuantityEnumerated || q == QuantityLogic || q == QuantityInteger;
}

// Truncation toward zero to a 32-bit integer; values beyond 64 bits give 0.
qint32 truncToInt32(double value)
{
    // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast to qint64 cannot overflow. The
    // second cast keeps the low 32 bits: -2.7 gives -2, but 4294967297 gives 1, which is why
    // getLabelText() checks the range itself before an exact key lookup.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<qint32>(static_cast<qint64>(value));
}

// 17 significant digits identify a double exactly, so a value survives saving and loading: 0.1 is
// written as 0.10000000000000001 and reads back as the same number.
QString numberText(double value)
{
    // Same text as QDomElement::setAttribute(double): 'g' with 17 digits.
    return QString::number(value, 'g', 17);
}

// The attributes of a setup element, from a document or straight from the reader.
struct DomAttributes_t
{
    // A reference, not a copy: the adapter is meant to live only for the call that reads through
    // it.
    const QDomElement& element;
    bool has(const QString& name) const { return element.hasAttribute(name); }
    QString value(const QString& name) const { return element.attribute(name, QString()); }
};

// Values as views into the reader's text: the numbers are parsed without a copy.
// A name is looked for from where the last one was found: a file this program
// wrote has the attributes in the order they are read, one comparison each.
struct StreamAttributes_t
{
    const QXmlStreamAttributes& attributes;
    // Mutable so that the const lookups can move the starting point along.
    mutable qsizetype next = 0;

    // Searches one full round from next and wraps at the end: with 3 attributes and next = 2 the
    // order is 2, 0, 1. A miss returns -1 and leaves next alone, so asking for an optional
    // attribute does not disturb the sequence. With no attributes the loop body, and so the modulo
    // by count, never runs.
    qsizetype find(const QString& name) const
    {
        const qsizetype count = attributes.size();
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype i = (next + k) % count;
            if (attributes.at(i).qualifiedName() == name) {
                next = i + 1;
                return i;
            }
        }
        return -1;
    }
    bool has(const QString& name) const { return find(name) >= 0; }
    // An absent name gives a null view, which the number readers take as 0 and readLimit() as
    // "off".
    QStringView value(const QString& name) const
    {
        const qsizetype i = find(name);
        return i < 0 ? QStringView() : attributes.at(i).value();
    }
};

QString textOf(const QString& value)
{
    return value;
}

// Makes an owned string, since the setup outlives the reader's text that the view points into. The
// overload pair lets readAttributes() treat both adapters alike.
QString textOf(QStringView value)
{
    return value.toString();
}

// Whole decimal numbers only: absent, empty, out of range or fractional text such as "3.5" gives
// 0.
template<typename A> qint32 readInt(const A& e, const QString& name)
{
    bool ok = false;
    const int v = e.value(name).toInt(&ok, 10);
    return ok ? v : 0;
}

// Almost every number of a setup file is a short whole number or an infinity:
// those are read here, at a small part of the general conversion's cost (a start
// reads thousands of them). The value is the one toDouble gives.
bool readPlainNumber(QStringView text, double* value)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = negative ? text.mid(1) : text;
    // "inf" and "-inf" are how numberText() writes the limits that are off.
    if (digits == QLatin1String("inf")) {
        *value = negative ? -inf : inf;
        return true;
    }
    // Up to 15 digits: exact as a double.
    if (digits.isEmpty() || digits.size() > 15)
        return false;
    qint64 whole = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        whole = whole * 10 + (c.unicode() - '0');
    }
    *value = negative ? -double(whole) : double(whole);
    return true;
}

// Tries the cheap path first; text that neither path can read becomes 0.
double toNumber(QStringView text)
{
    double v = 0.0;
    if (readPlainNumber(text, &v))
        return v;
    bool ok = false;
    v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

template<typename A> double readNumber(const A& e, const QString& name)
{
    return toNumber(e.value(name));
}

// A limit that is absent (or empty) means "off", not 0.
template<typename A> double readLimit(const A& e, const QString& name, double off)
{
    // QString or QStringView, depending on the adapter; the test below works on both. Blank text
    // counts as absent.
    const auto text = e.value(name);
    if (text.trimmed().isEmpty())
        return off;
    return toNumber(text);
}

// For the child elements (labels and colour steps), which are read directly. Being a non-template,
// it is preferred over the template above, which could not compile for a QDomElement because that
// has no value().
qint32 readInt(const QDomElement& e, const QString& name)
{
    return readInt(DomAttributes_t{e}, name);
}

double readNumber(const QDomElement& e, const QString& name)
{
    return readNumber(DomAttributes_t{e}, name);
}

QColor readColor(const QString& text)
{
    if (text.isEmpty())
        return QColor();
    QColor c(text);
    return c.isValid() ? c : QColor();
}

} // namespace

ChannelSetup::ChannelSetup()
    : QObject(nullptr)
{
    initDefaults();
}

// The source may be null, which leaves the defaults. The parent is always the one given here, not
// the source's.
ChannelSetup::ChannelSetup(QObject* parent, const ChannelSetup* source)
    : QObject(parent)
{
    initDefaults();
    if (source)
        copy(*source);
}

// QObject itself cannot be copied, so the new setup starts without parent or outside connections
// and gets a gate of its own before the fields are taken over.
ChannelSetup::ChannelSetup(const ChannelSetup& other)
    : QObject(nullptr)
{
    initDefaults();
    copy(other);
}

ChannelSetup& ChannelSetup::operator=(const ChannelSetup& other)
{
    copy(other);
    return *this;
}

ChannelSetup::~ChannelSetup() = default;

// Run exactly once per object, from the constructors: it fills the members that have no
// initializer in the class and creates the gate. A second call would create another gate and leave
// the first one connected.
void ChannelSetup::initDefaults()
{
    warningLow = -inf;
    warningHigh = inf;
    alarmLow = -inf;
    alarmHigh = inf;
    unit = Units::unitlessUnit();
    // The setup is passed as parent and so deletes the gate; the destructor needs no code for it.
    alarmGate = AbstractArgument::create(this);
    // Passes a change of the gate on as a change of the setup. Code that changes the gate as part
    // of a larger update has to block the gate's signals, as copy() and readXml() do.
    connect(alarmGate, &AbstractArgument::signal_argumentChanged, this, &ChannelSetup::signal_setupChanged);
}

// A field added to the class has to be added here as well, or copies and assignments silently lose
// it.
void ChannelSetup::copy(const ChannelSetup& other)
{
    if (&other == this)
        return;
    key = other.key;
    bins = other.bins;
    flags = other.flags;
    groupId = other.groupId;
    displayName = other.displayName;
    autorangeMin = other.autorangeMin;
    autorangeMax = other.autorangeMax;
    rangeMin = other.rangeMin;
    rangeMax = other.rangeMax;
    minAutorangeSpan = other.minAutorangeSpan;
    decimals = other.decimals;
    warningLow = other.warningLow;
    warningHigh = other.warningHigh;
    alarmLow = other.alarmLow;
    alarmHigh = other.alarmHigh;
    alarmDelay = other.alarmDelay;
    {
        // copy() emits nothing, the gate's change included.
        const QSignalBlocker blocker(alarmGate);
        // Assigns the contents instead of the pointer: each setup owns its gate, and a shared one
        // would dangle once its owner is destroyed.
        alarmGate->assign(*other.alarmGate);
    }
    unitType = other.unitType;
    // Only the pointer is taken; setups refer to units without owning them.
    unit = other.unit;
    labels = other.labels;
    labelScale = other.labelScale;
    labelOffset = other.labelOffset;
    filter = other.filter;
    sampling = other.sampling;
    color = other.color;
    colorSteps = other.colorSteps;
    hide = other.hide;
    timeOffset = other.timeOffset;
    comment = other.comment;
}

QString ChannelSetup::unitName() const
{
    return unit ? unit->name : QString();
}

QString ChannelSetup::getDisplayName() const
{
    return displayName.isEmpty() ? key : displayName;
}

QString ChannelSetup::getDisplayNameWithUnit() const
{
    return QStringLiteral("%1 [%2]").arg(getDisplayName(), unitName());
}

QString ChannelSetup::getDisplayNameWithUnitMultiline() const
{
    return QStringLiteral("%1\n[%2]").arg(getDisplayName(), unitName());
}

QString ChannelSetup::getDisplayNameWithUnitHtml() const
{
    // Names come from users and files: "&" first so the other escapes survive.
    QString name = getDisplayName();
    name.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    name.replace(QLatin1Char('<'), QLatin1String("&#x3C;"));
    name.replace(QLatin1Char('>'), QLatin1String("&#x3E;"));
    name.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    name.replace(QLatin1Char('\''), QLatin1String("&#x27;"));
    return QStringLiteral("%1<br>[%2]").arg(name, unitName());
}

// Takes SI and always gives a number, even for labelled quantities; getSIValueText() is the one
// that can give label text.
QString ChannelSetup::formatValue(double si) const
{
    const double v = unit ? unit->fromSI(si) : si;
    return formatNumber(v, decimals);
}

// The unit name follows the number directly, with no space between.
QString ChannelSetup::formatValueWithUnit(double si) const
{
    return formatValue(si) + unitName();
}

// Expects a value already in the display unit. For an SI value use getSIValueText(), which
// converts once and then comes here.
QString ChannelSetup::getValueText(double value) const
{
    if (isLabelled(unitType))
        return getLabelText(value);
    return formatNumber(value, decimals);
}

QString ChannelSetup::getSIValueText(double si) const
{
    return getValueText(unit ? unit->fromSI(si) : si);
}

QString ChannelSetup::getLabelText(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("?");
    if (labels.isEmpty() || !isLabelled(unitType))
        return QString::number(value, 'g', 6);

    const qint32 v = truncToInt32(value);
    // Each key is a mask: value 5 with labels 1=A and 4=B gives "1 A; 4 B". A key of several bits
    // matches when it shares at least one with the value. The label scale and offset play no part
    // here.
    if (unitType == QuantityBitfield) {
        QStringList parts;
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            // A positive common part only: bit 31 alone (a negative result) never matches.
            if ((v & it.key()) > 0)
                parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        }
        // No label matched, as for the value 0: show the bare number.
        if (parts.isEmpty())
            return QString::number(value, 'g', 6);
        return parts.join(QStringLiteral("; "));
    }

    // A value beyond 32 bits would wrap onto an unrelated key.
    const auto inKeys = [](double whole) {
        return whole >= double(std::numeric_limits<qint32>::min())
            && whole <= double(std::numeric_limits<qint32>::max());
    };
    // cend() stands for "no label" until a lookup succeeds, so the paths that skip the lookup end
    // as "unknown".
    auto it = labels.cend();
    if (labelScale == 1.0 && labelOffset == 0.0) {
        if (inKeys(std::trunc(value)))
            it = labels.constFind(v);
    } else {
        // The raw value the source scaled to this one. A value between two raw
        // values, or a scale that tells none apart, has no label.
        const double raw = (value - labelOffset) / labelScale;
        // With scale 0.5 and offset 10, the value 11.5 gives raw 3 and finds key 3, while 11.7
        // gives raw 3.4 and is unknown. The tolerance absorbs rounding of the scaling and grows
        // with the size of the raw value. A scale of 0 makes raw infinite or NaN, which isfinite()
        // rejects.
        const double nearest = std::round(raw);
        if (std::isfinite(raw) && std::fabs(raw - nearest) <= 1e-6 + 1e-12 * std::fabs(nearest) && inKeys(nearest))
            it = labels.constFind(qint32(nearest));
    }
    const QString text = it != labels.cend() ? it.value() : QStringLiteral("unknown");
    return QStringLiteral("%1 %2").arg(value, 0, 'g', 6).arg(text);
}

// One "key=label" line per entry in ascending key order, the form parseLabelsText() reads.
QString ChannelSetup::getLabelsText() const
{
    QStringList lines;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}

QMap<qint32, QString> ChannelSetup::parseLabelsText(const QString& text)
{
    QMap<qint32, QString> result;
    const QStringList parts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Splits at the first "=", so "3=a=b" gives key 3 with label "a=b". Lines without "=",
        // without a key, with a key that is not a whole number or with an empty label are dropped;
        // of two lines with the same key the later one wins.
        const qsizetype p = part.indexOf(QLatin1Char('='));
        if (p <= 0)
            continue;
        bool ok = false;
        const int value = part.left(p).toInt(&ok, 10);
        if (!ok)
            continue;
        const QString label = part.mid(p + 1);
        if (!label.isEmpty())
            result.insert(value, label);
    }
    return result;
}

// One hook shared by all setups, returned by reference so that a caller can install its source. It
// is built on first use, which makes it independent of the order of static initialization.
ChannelSetup::PaddingSource& ChannelSetup::autorangePaddingSource()
{
    static PaddingSource source;
    return source;
}

// An installed source goes before the stored setting, and 2 applies when neither exists. The bound
// at the end covers all three, so getAxisRange() gets a padding factor between 0 and 0.2.
int ChannelSetup::autorangePadding()
{
    int percent = 2;
    if (const PaddingSource& source = autorangePaddingSource(); source.isSet())
        percent = source();
    else if (MySettings::hasInstance())
        percent
            = MySettings::instance().value(QStringLiteral("UserSetting/spinBox_settings_autorangePadding"), 2).toInt();
    return qBound(0, percent, 20);
}

// The data limits must be in the display unit: the stored range is converted to it here, and the
// result is in it too. The order of the cases matters: a fully fixed range ignores the data,
// non-finite data gives 0..1, then a minimum span, if set, governs the rest.
QCPRange ChannelSetup::getAxisRange(double dataMin, double dataMax) const
{
    const double factor = unit ? unit->factor : 1.0;
    const double offset = unit ? unit->offset : 0.0;
    const double L = rangeMin * factor + offset;
    const double U = rangeMax * factor + offset;
    const double H = minAutorangeSpan * factor; // a span: no offset

    if (!autorangeMin && !autorangeMax)
        return QCPRange(L, U);
    if (!std::isfinite(dataMin) || !std::isfinite(dataMax))
        return QCPRange(0, 1);

    // Percent to fraction: 2 becomes 0.02, the p of the examples below.
    const double p = autorangePadding() / 100.0;
    const double D = dataMax - dataMin;
    const double M = (dataMin + dataMax) / 2.0;
    const bool onlyMax = autorangeMax && !autorangeMin;
    const bool onlyMin = autorangeMin && !autorangeMax;

    if (H != 0.0) {
        if (onlyMax) {
            // Fixed lower end: with L = 0, H = 10 and p = 0.02, a maximum of 50 gives 51, while a
            // maximum of 4 gives 10 because the span may not fall below H. Data wholly at or below
            // L gets just the minimum span.
            const double upper = dataMax <= L ? L + H : std::max(L + H, dataMax + p * (dataMax - L));
            return QCPRange(L, upper);
        }
        if (onlyMin) {
            // The mirror image for a fixed upper end, extending downwards.
            const double lower = U <= dataMin ? U - H : std::min(U - H, dataMin - p * (U - dataMin));
            return QCPRange(lower, U);
        }
        if (D > H) {
            // W is half the padded span, so the padding is shared between both ends: data 10..110
            // with p = 0.02 has M = 60 and W = 51, giving 9..111.
            const double W = D * (1.0 + p) / 2.0;
            double lower = M - W;
            // Data that is never negative does not get an axis reaching below zero just because of
            // the padding.
            if (dataMin >= 0 && lower < 0)
                lower = 0;
            return QCPRange(lower, M + W);
        }
        // The minimum span centred on the data would cross zero, so it is moved up: data 1..3 with
        // H = 10 would give -3..7 and gets 0..10, which still holds the data.
        if (dataMin >= 0 && M - H / 2.0 < 0)
            return QCPRange(0, H);
        return QCPRange(M - H / 2.0, M + H / 2.0);
    }

    // Span for a one-sided autorange whose data lies beyond the fixed end: a tenth of the data's
    // middle, or 1 where that is 0, so the axis never has zero width.
    double C = 0.1 * std::fabs(M);
    if (C == 0.0)
        C = 1.0;
    if (onlyMax)
        return QCPRange(L, dataMax > L ? dataMax + p * (dataMax - L) : L + C);
    if (onlyMin)
        return QCPRange(U > dataMin ? dataMin - p * (U - dataMin) : U - C, U);
    if (D != 0.0) {
        // Without a minimum span the full padding goes on both ends: data 10..110 with p = 0.02
        // gives 8..112.
        double lower = dataMin - p * D;
        if (dataMin >= 0 && lower < 0)
            lower = 0;
        return QCPRange(lower, dataMax + p * D);
    }
    // A constant signal has no span to pad, so the width comes from its size: 20 gives 18..22, and
    // 0 gives -0.5..0.5.
    const double h = M == 0.0 ? 0.5 : 0.1 * std::fabs(M);
    return QCPRange(M - h, M + h);
}

// The name is looked up within the current quantity, so unitType has to be set first.
void ChannelSetup::setUnitByName(const QString& name)
{
    unit = Units::getUnit(unitType, name);
}

void ChannelSetup::editBins()
{
    if (BinsEditorHook::edit(bins, mainWindow))
        emit signal_setupChanged();
}

// Forces the fields into their permitted ranges without emitting. Both readXml() overloads call it
// before their signal, so listeners see the corrected values.
void ChannelSetup::normalize()
{
    // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and is reset to
    // 0 like 6.
    if (static_cast<quint32>(groupId) > 5)
        groupId = 0;
    decimals = qBound(-10, decimals, 10);
    // NaN is handled apart because it compares false with both bounds.
    if (std::isnan(filter))
        filter = 0;
    filter = qBound(0.0, filter, 2.0);
    // Of a crossed pair the upper value stands and the lower one follows it: 10..5 becomes 5..5.
    // The warning and alarm limits below do the same.
    if (rangeMin > rangeMax)
        rangeMin = rangeMax;
    if (warningLow > warningHigh)
        warningLow = warningHigh;
    if (alarmLow > alarmHigh)
        alarmLow = alarmHigh;
    // Decimals, smoothing or resampling would produce values between the states or bits, which
    // have no meaning for these quantities.
    if (isDiscrete(unitType)) {
        decimals = 0;
        sampling = 0;
        filter = 0;
    }
}

// The old unit belongs to the old quantity, so it is replaced by the new one's default before the
// signal goes out. Setting the same quantity again keeps the chosen unit.
void ChannelSetup::slot_setQuantity(Quantity quantity)
{
    if (quantity == unitType)
        return;
    unitType = quantity;
    unit = Units::defaultUnit(quantity);
    emit signal_setupChanged();
}

void ChannelSetup::slot_customDisplayNameChanged(const QString& name)
{
    if (name == displayName)
        return;
    displayName = name;
    emit signal_setupChanged();
}

// ---- XML element ----------------------------------------------------------------

void ChannelSetup::writeXml(QDomElement& e) const
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    e.setAttribute(QStringLiteral("groupId"), QString::number(groupId));
    e.setAttribute(QStringLiteral("displayName"), displayName);
    e.setAttribute(QStringLiteral("autorangeMin"), flag(autorangeMin));
    e.setAttribute(QStringLiteral("autorangeMax"), flag(autorangeMax));
    e.setAttribute(QStringLiteral("rangeMin"), numberText(rangeMin));
    e.setAttribute(QStringLiteral("rangeMax"), numberText(rangeMax));
    e.setAttribute(QStringLiteral("minAutorangeSpan"), numberText(minAutorangeSpan));
    e.setAttribute(QStringLiteral("decimals"), QString::number(decimals));
    e.setAttribute(QStringLiteral("warningLow"), numberText(warningLow));
    e.setAttribute(QStringLiteral("warningHigh"), numberText(warningHigh));
    e.setAttribute(QStringLiteral("alarmLow"), numberText(alarmLow));
    e.setAttribute(QStringLiteral("alarmHigh"), numberText(alarmHigh));
    e.setAttribute(QStringLiteral("alarmDelay"), numberText(alarmDelay));
    e.setAttribute(QStringLiteral("unitType"), QString::number(int(unitType)));
    e.setAttribute(QStringLiteral("unit"), unitName());
    e.setAttribute(QStringLiteral("filter"), numberText(filter));
    e.setAttribute(QStringLiteral("sampling"), QString::number(sampling));
    // An unset colour is written as black and therefore reads back as a valid black.
    e.setAttribute(QStringLiteral("color"), color.isValid() ? color.name(QColor::HexRgb) : QStringLiteral("#000000"));
    e.setAttribute(QStringLiteral("hide"), flag(hide));
    e.setAttribute(QStringLiteral("timeOffset"), numberText(timeOffset));
    e.setAttribute(QStringLiteral("comment"), comment);
    e.setAttribute(QStringLiteral("bins"), doublesToTextG(bins));

    // Child elements have to be created by the document that owns the element they are appended
    // to.
    QDomDocument doc = e.ownerDocument();
    // Labels of other quantities are not stored, even if the setup holds some.
    if (isLabelled(unitType)) {
        // Only where the keys are raw values, so every other element stays as it was.
        if (labelScale != 1.0 || labelOffset != 0.0) {
            e.setAttribute(QStringLiteral("labelScale"), numberText(labelScale));
            e.setAttribute(QStringLiteral("labelOffset"), numberText(labelOffset));
        }
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            QDomElement label = doc.createElement(QStringLiteral("label"));
            label.setAttribute(QStringLiteral("value"), QString::number(it.key()));
            label.setAttribute(QStringLiteral("text"), it.value());
            e.appendChild(label);
        }
    }
    for (const ColorStep& step : colorSteps) {
        QDomElement s = doc.createElement(QStringLiteral("colorStep"));
        s.setAttribute(QStringLiteral("type"), QString::number(step.type));
        s.setAttribute(QStringLiteral("value"), numberText(step.value));
        s.setAttribute(QStringLiteral("color"),
                       step.color.isValid() ? step.color.name(QColor::HexRgb) : QStringLiteral("#000000"));
        e.appendChild(s);
    }
    // A null gate leaves no element, and readXml() then keeps the gate it has.
    if (!alarmGate->isNull()) {
        QDomElement gate = doc.createElement(QStringLiteral("alarmGate"));
        alarmGate->writeDomElement(gate);
        e.appendChild(gate);
    }
}

// Shared by both readers. An absent number becomes 0 and an absent text empty, except for the
// limits, which become "off", and the sampling, which keeps its value.
template<typename A> void ChannelSetup::readAttributes(const A& e)
{
    groupId = readInt(e, QStringLiteral("groupId"));
    displayName = textOf(e.value(QStringLiteral("displayName")));
    // A single "autorange" attribute sets both ends and takes precedence over the separate ones.
    if (e.has(QStringLiteral("autorange"))) {
        autorangeMin = autorangeMax = readInt(e, QStringLiteral("autorange")) != 0;
    } else {
        autorangeMin = readInt(e, QStringLiteral("autorangeMin")) != 0;
        autorangeMax = readInt(e, QStringLiteral("autorangeMax")) != 0;
    }
    rangeMin = readNumber(e, QStringLiteral("rangeMin"));
    rangeMax = readNumber(e, QStringLiteral("rangeMax"));
    minAutorangeSpan = readNumber(e, QStringLiteral("minAutorangeSpan"));
    decimals = readInt(e, QStringLiteral("decimals"));
    warningLow = readLimit(e, QStringLiteral("warningLow"), -inf);
    warningHigh = readLimit(e, QStringLiteral("warningHigh"), inf);
    alarmLow = readLimit(e, QStringLiteral("alarmLow"), -inf);
    alarmHigh = readLimit(e, QStringLiteral("alarmHigh"), inf);
    alarmDelay = readNumber(e, QStringLiteral("alarmDelay"));
    // Must come before the unit, whose name is looked up within this quantity.
    unitType = static_cast<Quantity>(readInt(e, QStringLiteral("unitType")));
    unit = Units::getUnit(unitType, textOf(e.value(QStringLiteral("unit"))));
    filter = readNumber(e, QStringLiteral("filter"));
    // Reading an absent attribute would give 0, whereas a new setup's value is 1.
    if (e.has(QStringLiteral("sampling")))
        sampling = readInt(e, QStringLiteral("sampling"));
    color = readColor(textOf(e.value(QStringLiteral("color"))));
    hide = readInt(e, QStringLiteral("hide")) != 0;
    timeOffset = readNumber(e, QStringLiteral("timeOffset"));
    comment = textOf(e.value(QStringLiteral("comment")));
    bins = doublesFromString(textOf(e.value(QStringLiteral("bins"))));
}

// Leaves labels, colour steps and the gate as they are, since attributes alone carry none of them.
void ChannelSetup::readXml(const QXmlStreamAttributes& attributes)
{
    readAttributes(StreamAttributes_t{attributes});
    // An element of attributes alone has no labels, and so no keys to map.
    labelScale = 1.0;
    labelOffset = 0.0;
    normalize();
    emit signal_setupChanged();
}

// Labels and colour steps are added to those already held, so only a setup without any ends up
// with exactly the element's own.
void ChannelSetup::readXml(const QDomElement& e)
{
    readAttributes(DomAttributes_t{e});
    // Absent in every element but those whose labels are keyed by raw values.
    labelScale = e.hasAttribute(QStringLiteral("labelScale")) ? readNumber(e, QStringLiteral("labelScale")) : 1.0;
    // Needs no check for presence, because an absent number already reads as the neutral offset 0;
    // the scale's neutral value is 1.
    labelOffset = readNumber(e, QStringLiteral("labelOffset"));
    for (QDomElement label = e.firstChildElement(QStringLiteral("label")); !label.isNull();
         label = label.nextSiblingElement(QStringLiteral("label")))
        labels.insert(readInt(label, QStringLiteral("value")), label.attribute(QStringLiteral("text"), QString()));
    for (QDomElement s = e.firstChildElement(QStringLiteral("colorStep")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("colorStep"))) {
        ColorStep step;
        step.type = readInt(s, QStringLiteral("type"));
        step.value = readNumber(s, QStringLiteral("value"));
        step.color = readColor(s.attribute(QStringLiteral("color"), QString()));
        colorSteps.append(step);
    }
    const QDomElement gate = e.firstChildElement(QStringLiteral("alarmGate"));
    if (!gate.isNull()) {
        // One change signal for the whole element, below.
        const QSignalBlocker blocker(alarmGate);
        alarmGate->parseDomElement(gate);
    }

    normalize();
    emit signal_setupChanged();
}
