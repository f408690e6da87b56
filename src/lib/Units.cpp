/*
 * Builds one process-wide catalogue of quantities and units and answers lookups by number, name,
 * alias or free text. init() has to run before the lookups: it sets up the tables, adds the units,
 * picks the defaults and then works out the order for selectors. The quantity number is the index
 * into the tables, apart from the two that deal with selector positions. m_storage owns the units,
 * while maps, defaults and callers hold plain pointers to them. getUnit() and findUnitByText()
 * fall back to a default unit; findUnit() returns null instead.
 */
#include "lib/Units.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaType>
#include <cmath>
#include <numbers>

namespace {

// One row per quantity. The row's place is its number, so a row inserted in the middle would shift
// all later ones against the add() calls in init(). A row missing at the end would leave null
// pointers for init() to read.
struct QuantityText_t
{
    const char* symbol;
    const char* name; // translation source, context "Units"
};

// Index = quantity number.
const QuantityText_t quantityTexts[QuantityCount] = {
    {"-", "-"},
    {"t", QT_TRANSLATE_NOOP("Units", "time")},
    {"v", QT_TRANSLATE_NOOP("Units", "speed")},
    {"P", QT_TRANSLATE_NOOP("Units", "power")},
    {"τ", QT_TRANSLATE_NOOP("Units", "torque")},
    {"p", QT_TRANSLATE_NOOP("Units", "pressure")},
    {"θ°", QT_TRANSLATE_NOOP("Units", "timing angle")},
    {"U", QT_TRANSLATE_NOOP("Units", "voltage")},
    {"f", QT_TRANSLATE_NOOP("Units", "frequency")},
    {"T", QT_TRANSLATE_NOOP("Units", "temperature")},
    {"/", QT_TRANSLATE_NOOP("Units", "fraction")},
    {"ω", QT_TRANSLATE_NOOP("Units", "rotational speed")},
    {"α", QT_TRANSLATE_NOOP("Units", "rotational acceleration")},
    {"a", QT_TRANSLATE_NOOP("Units", "acceleration")},
    {"I", QT_TRANSLATE_NOOP("Units", "current")},
    {"l", QT_TRANSLATE_NOOP("Units", "distance")},
    {"A", QT_TRANSLATE_NOOP("Units", "area")},
    {"E", QT_TRANSLATE_NOOP("Units", "energy")},
    {"F", QT_TRANSLATE_NOOP("Units", "force")},
    {"λ", QT_TRANSLATE_NOOP("Units", "air fuel ratio")},
    {"V", QT_TRANSLATE_NOOP("Units", "volume")},
    {"V̇", QT_TRANSLATE_NOOP("Units", "volume flow")},
    {"m", QT_TRANSLATE_NOOP("Units", "mass")},
    {"ṁ", QT_TRANSLATE_NOOP("Units", "mass flow")},
    {"In", QT_TRANSLATE_NOOP("Units", "inertia")},
    {"RH", QT_TRANSLATE_NOOP("Units", "relative humidity")},
    {"R", QT_TRANSLATE_NOOP("Units", "resistance")},
    {"ρ", QT_TRANSLATE_NOOP("Units", "density")},
    {"⑩", QT_TRANSLATE_NOOP("Units", "bitfield ⑩")},
    {"Ⓔ", QT_TRANSLATE_NOOP("Units", "enumerated Ⓔ")},
    {"●", QT_TRANSLATE_NOOP("Units", "logic ●")},
    {"θ", QT_TRANSLATE_NOOP("Units", "angle")},
    {"ct", QT_TRANSLATE_NOOP("Units", "clock time")},
    {"df", QT_TRANSLATE_NOOP("Units", "frequency rate")},
    {"Lp", QT_TRANSLATE_NOOP("Units", "sound pressure level")},
    {"Ⓩ", QT_TRANSLATE_NOOP("Units", "integer")},
};

// mapFor() returns a reference, so the empty result must outlive the call.
const Units::UnitMap& emptyMap()
{
    static const Units::UnitMap empty;
    return empty;
}

// Lookups before init() find nothing; say so once instead of failing silently.
void warnNotInitialized()
{
    // One flag for the whole process: whichever lookup comes first gives the only warning.
    static bool warned = false;
    if (!warned) {
        warned = true;
        qWarning() << "Units: catalogue read before Units::init()";
    }
}

} // namespace

Units& Units::instance()
{
    static Units units;
    return units;
}

bool Units::isInitialized()
{
    return instance().m_initialized;
}

void Units::init()
{
    Units& u = instance();
    if (u.m_initialized) {
        // A second fill would append another set of names and orphan every unit
        // handed out so far.
        qDebug() << "void Units::init()"
                 << "already initialised";
        return;
    }
    // Set before the fill, so isInitialized() tells that init() has begun, not that it is done.
    u.m_initialized = true;

    qRegisterMetaType<const Unit*>("const Unit*");
    qRegisterMetaType<Quantity>("Quantity");

    // Each table gets its full length first, so that the steps below can write by quantity number
    // in any order.
    u.m_unitsByQuantity.assign(QuantityCount, UnitMap());
    u.m_defaultUnits = QList<const Unit*>(QuantityCount, nullptr);
    u.m_quantitySymbols = QStringList(QuantityCount);
    u.m_quantityNames = QStringList(QuantityCount);

    for (int q = 0; q < QuantityCount; ++q) {
        const QuantityText_t& t = quantityTexts[q];
        // Names are translated once, here: translators must be installed before init(), and a
        // later language change does not reach them. Quantity 0 stays untranslated because the
        // sorting below looks for a literal "-".
        const QString name = q == 0 ? QStringLiteral("-") : QCoreApplication::translate("Units", t.name);
        u.setQuantityName(q, QString::fromUtf8(t.symbol), name);
    }

    u.m_defaultUnits.fill(nullptr);

    using L = QStringList;
    const double pi = std::numbers::pi;
    // The factor says how many of the unit make up one SI unit: "min" has 1/60, so 90 s become 1.5
    // min. Names go through fromUtf8 because many hold characters outside ASCII.
    auto add = [&u](int q, const char* name, double factor, const L& aliases = {}, double offset = 0.0) {
        u.addUnit(q, QString::fromUtf8(name), factor, aliases, offset);
    };
    // Has to follow the add() of the same name, since the default is looked up in the map by that
    // name.
    auto def = [&u](int q, const char* name) { u.setDefaultUnit(q, QString::fromUtf8(name)); };

    // Quantity 0 comes first on purpose: addUnit() keeps the first unit it ever creates as the
    // unitless unit, the fallback for quantities out of range.
    add(0, "", 1, L{"tbd", "unitless", "Unitless"});
    def(0, "");

    add(1, "s", 1, L{"seconds", "sec"});
    add(1, "ms", 1000, L{"millisecond"});
    add(1, "us", 1e6);
    add(1, "ns", 1e9);
    add(1, "min", 1.0 / 60, L{"minutes", "mins", "minute"});
    add(1, "hour", 1.0 / 3600, L{"hr", "hours"});
    add(1, "day", 1.0 / 86400, L{"days"});
    add(1, "week", 1.0 / 604800);
    // A month counts as 30 days and a year as 365 days, so 12 months are 360 days and not one
    // year.
    add(1, "month", 1.0 / 2592000, L{"months", "Month"});
    add(1, "year", 1.0 / 31536000, L{"years", "Year"});
    def(1, "s");

    add(2, "m/s", 1);
    add(2, "km/h", 3.6, L{"kph", "km/hr", "KPH"});
    add(2, "mph", 2.23693629);
    add(2, "ft/s", 3.280839895);
    def(2, "km/h");

    add(3, "W", 1, L{"VA", "VAr", "watts"});
    add(3, "kW", 0.001);
    // HP is taken as 746 W and PS as 735.499 W, so 100 kW show as about 134.05 HP or 135.96 PS.
    add(3, "HP", 1.0 / 746);
    add(3, "PS", 1.0 / 735.499);
    def(3, "PS");

    add(4, "Nm", 1);
    add(4, "lb·ft", 0.73756214927727);
    def(4, "Nm");

    add(5, "Pa", 1);
    add(5, "kPa", 0.001, L{"KPA"});
    add(5, "MPa", 1e-6);
    add(5, "bar", 1e-5);
    add(5, "mbar", 0.01);
    add(5, "atm", 1.0 / 101325);
    add(5, "hPa", 0.01);
    add(5, "N/cm²", 1e-4);
    add(5, "kg/cm²", 1.01972e-5);
    add(5, "psi", 0.000145037738);
    add(5, "inHg", 1.0 / 3386.389); // conventional inch of mercury: 3386.389 Pa
    def(5, "kPa");

    add(6, "deg TDC", 1, L{"deg before TDC", "DEG adv."});
    def(6, "deg TDC");

    add(7, "V", 1, L{"volts", "Volts", "volt", "Volt"});
    add(7, "mV", 1000);
    def(7, "V");

    add(8, "Hz", 1);
    add(8, "mHz", 1000);
    add(8, "kHz", 0.001);
    add(8, "MHz", 1e-6);
    def(8, "Hz");

    add(9, "K", 1);
    // The offset is in the unit's own degrees and is added after scaling: 300 K give 300 - 273.15
    // = 26.85 °C, and 300 * 1.8 - 459.67 = 80.33 °F. °R starts at absolute zero like K and needs
    // no offset.
    add(9, "°C", 1, L{"deg C", "degC", "Degrees C", "Deg C", "Deg_C"}, -273.15);
    add(9, "°F", 1.8, L{}, -459.67);
    add(9, "°R", 1.8);
    def(9, "°C");

    add(10, "", 1);
    // Fractions are held as plain ratios: 0.25 shows as 25 %.
    add(10, "%", 100, L{"percent"});
    add(10, "‰", 1000);
    add(10, "ppm", 1e6);
    def(10, "%");

    add(11, "rad/s", 1);
    add(11, "deg/s", 180 / pi, L{"deg/sec"});
    // One turn is 2 pi rad and a minute 60 s, so the factor is 60 / (2 pi) = 30 / pi: 100 rad/s
    // are about 954.93 RPM. RPS leaves out the 60, hence 0.5 / pi.
    add(11, "RPM", 30 / pi, L{"rpm", "Rev/Min"});
    add(11, "kRPM", (30 / pi) / 1000);
    add(11, "RPS", 0.5 / pi);
    def(11, "RPM");

    add(12, "rad/s²", 1);
    add(12, "deg/s²", 180 / pi);
    add(12, "RPM/s", 30 / pi);
    add(12, "RPS/s", 0.5 / pi);
    def(12, "RPM/s");

    add(13, "m/s²", 1, L{"m/s2", "m/s/s", "m/s^2"});
    // The inverse of 9.80665 m/s², so that acceleration shows as 1 g. The kgf under force uses the
    // same number.
    add(13, "g", 0.1019716213);
    add(13, "km/h/s", 3.6);
    add(13, "mph/s", 2.2369362921);
    add(13, "ft/s²", 3.280839895);
    def(13, "km/h/s");

    add(14, "A", 1, L{"Amps"});
    add(14, "nA", 1e9);
    add(14, "mA", 1000);
    add(14, "kA", 0.001);
    def(14, "A");

    add(15, "m", 1, L{"meter"});
    add(15, "km", 0.001);
    add(15, "cm", 100);
    add(15, "mm", 1000);
    add(15, "mi", 0.0006213712);
    add(15, "in", 39.37007874);
    add(15, "ft", 3.280839895);
    add(15, "yd", 1.0936132983);
    def(15, "m");

    add(16, "m²", 1);
    add(16, "km²", 1e-6);
    add(16, "cm²", 1e4);
    add(16, "mm²", 1e6);
    // Area factors are the squares of the length factors above; a corrected length factor has to
    // be changed here too.
    add(16, "mi²", 0.0006213712 * 0.0006213712);
    add(16, "in²", 39.37007874 * 39.37007874);
    add(16, "ft²", 3.280839895 * 3.280839895);
    add(16, "yd²", 1.0936132983 * 1.0936132983);
    def(16, "m²");

    add(17, "J", 1);
    add(17, "kJ", 0.001);
    add(17, "MJ", 1e-6);
    add(17, "GJ", 1e-9);
    add(17, "Wh", 1.0 / 3600);
    add(17, "kWh", 1.0 / 3600000);
    def(17, "J");

    add(18, "N", 1);
    add(18, "kN", 0.001);
    add(18, "kgf", 0.1019716213);
    add(18, "lbf", 0.2248089431);
    def(18, "N");

    add(19, "λ", 1, L{"Lambda"});
    // These multiply λ by a fixed ratio per fuel: λ 0.9 shows as 13.23 for gasoline and as 8.1 for
    // ethanol.
    add(19, "AFR Gasoline", 14.7);
    add(19, "AFR LPG", 15.67);
    add(19, "AFR Diesel", 14.5);
    add(19, "AFR Ethanol", 9);
    def(19, "λ");

    add(20, "m³", 1);
    add(20, "cm³", 1e6);
    add(20, "L", 1000);
    add(20, "mL", 1e6);
    add(20, "cc", 1e6);
    add(20, "US gal", 264.17205236);
    add(20, "in³", 61023.744095);
    def(20, "L");

    add(21, "m³/s", 1);
    add(21, "cm³/s", 1e6);
    add(21, "L/s", 1000);
    add(21, "mL/s", 1e6);
    add(21, "m³/min", 60);
    // Flow factors are the volume factor times the seconds in the time unit, here 1e6 * 60. So
    // 0.001 m³/s is 1 L/s, 60 L/min or 3600 L/h.
    add(21, "cm³/min", 6e7);
    add(21, "L/min", 60000);
    add(21, "mL/min", 6e7);
    add(21, "m³/h", 3600, L{"(m*m*m)/h"});
    add(21, "cm³/h", 3.6e9);
    add(21, "L/h", 3.6e6);
    add(21, "mL/h", 3.6e9);
    add(21, "US gal/s", 264.17205236);
    add(21, "in³/s", 61023.744095);
    add(21, "US gal/min", 264.17205236 * 60);
    add(21, "in³/min", 61023.744095 * 60);
    add(21, "US gal/h", 264.17205236 * 3600);
    add(21, "in³/h", 61023.744095 * 3600);
    def(21, "L/h");

    add(22, "kg", 1);
    add(22, "g", 1000);
    add(22, "mg", 1e6);
    add(22, "t", 0.001);
    add(22, "lbs", 2.2046226218);
    add(22, "oz", 35.27396195);
    def(22, "kg");

    add(23, "kg/s", 1);
    add(23, "g/s", 1000, L{"grams/sec"});
    add(23, "mg/s", 1e6);
    add(23, "t/s", 0.001);
    add(23, "lbs/s", 2.2046226218);
    add(23, "oz/s", 35.27396195);
    add(23, "kg/min", 60);
    add(23, "g/min", 60000);
    add(23, "mg/min", 6e7);
    // The mass factor 0.001 times 60 s; the other mass flows are formed the same way.
    add(23, "t/min", 0.06);
    add(23, "kg/h", 3600);
    add(23, "g/h", 3.6e6);
    add(23, "lbs/min", 2.2046226218 * 60);
    add(23, "oz/min", 35.27396195 * 60);
    add(23, "lbs/h", 2.2046226218 * 3600);
    add(23, "oz/h", 35.27396195 * 3600);
    def(23, "g/s");

    add(24, "kg*m²", 1);
    add(24, "kg*cm²", 1e4);
    add(24, "g*cm²", 1e7);
    // 1000 for kg to g times 1e6 for m² to mm².
    add(24, "g*mm²", 1e9);
    add(24, "lb*ft²", 23.730360404);
    add(24, "lbf*ft*s²", 0.73756214927727); // the same unit as lb·ft
    add(24, "lb*in²", 3417.1718982);
    // 16 ounces to the pound, applied to the lb*in² factor.
    add(24, "oz*in²", 16 * 3417.1718982);
    def(24, "kg*m²");

    add(25, "", 1);
    add(25, "%", 100);
    add(25, "‰", 1000);
    add(25, "ppm", 1e6);
    def(25, "%");

    add(26, "Ω", 1);
    add(26, "mΩ", 1000);
    add(26, "kΩ", 0.001);
    add(26, "MΩ", 1e-6);
    def(26, "Ω");

    add(27, "kg/m³", 1);
    add(27, "g/cm³", 0.001, L{"g/cc"});
    add(27, "g/L", 1);
    add(27, "mg/m³", 1e6);
    add(27, "oz/ft³", 0.9988473692);
    add(27, "lb/ft³", 0.0624279606);
    add(27, "oz/in³", 0.0005780367);
    add(27, "lb/in³", 3.61273e-5);
    def(27, "kg/m³");

    add(28, "⑩", 1);
    def(28, "⑩");

    add(29, "Ⓔ", 1);
    def(29, "Ⓔ");

    add(30, "", 1);
    def(30, "");

    add(31, "rad", 1);
    add(31, "deg", 180 / pi, L{"degree", "degrees", "Deg"});
    add(31, "tr", 0.5 / pi, L{"turns", "turn"});
    def(31, "deg");

    add(32, "", 1);
    def(32, "");

    add(33, "Hz/s", 1);
    // Hz/ms and kHz/s are the same size, so 1000 Hz/s show as 1 in either.
    add(33, "Hz/ms", 0.001);
    add(33, "kHz/s", 0.001);
    def(33, "Hz/s");

    // A unit can only scale and shift, so no logarithm is taken: the stored value is already the
    // level in dB.
    add(34, "dB SPL", 1);
    def(34, "dB SPL");

    add(35, "", 1, L{"count", "counts"});
    def(35, "");

    // Selector order: sorted by (translated) name, "-" first.
    u.m_sortedQuantityNames = u.m_quantityNames;
    // Compares character codes, not the rules of the user's language, so capitals come before
    // small letters.
    u.m_sortedQuantityNames.sort(Qt::CaseSensitive);
    // A result of -1 (not found) or 0 (already in front) needs no move, hence the test for > 0.
    const qsizetype dash = u.m_sortedQuantityNames.indexOf(QStringLiteral("-"));
    if (dash > 0)
        u.m_sortedQuantityNames.move(dash, 0);

    // -1 means not placed yet. The search below relies on this mark to skip quantities that
    // already have a position.
    u.m_positionToQuantity = QList<int>(QuantityCount, -1);
    u.m_quantityToPosition = QList<int>(QuantityCount, -1);
    // p serves twice: as a quantity number in the check for a missing default, and as a selector
    // position from there on.
    for (int p = 0; p < QuantityCount; ++p) {
        if (!u.m_defaultUnits[p])
            qDebug() << "void Units::init()"
                     << "default unit not set for" << u.m_quantityNames[p];
        // A translation may give two quantities the same name: take the first one not
        // placed yet, so every quantity keeps a place in the selectors.
        const QString& name = u.m_sortedQuantityNames[p];
        // If quantities 3 and 8 shared a translated name, the first of its two positions would go
        // to 3 and the second to 8.
        int q = -1;
        for (int i = 0; i < QuantityCount; ++i) {
            if (u.m_quantityNames[i] == name && u.m_quantityToPosition[i] < 0) {
                q = i;
                break;
            }
        }
        if (q < 0)
            continue;
        // Written as a pair, so the two lists stay inverse to each other: going from a quantity to
        // its position and back gives the same quantity.
        u.m_positionToQuantity[p] = q;
        u.m_quantityToPosition[q] = p;
    }
}

void Units::setQuantityName(int quantity, const QString& symbol, const QString& name)
{
    if (quantity < 0 || quantity >= QuantityCount)
        return;
    if (m_quantitySymbols.size() < QuantityCount)
        m_quantitySymbols.resize(QuantityCount);
    if (m_quantityNames.size() < QuantityCount)
        m_quantityNames.resize(QuantityCount);
    if (m_unitsByQuantity.size() < size_t(QuantityCount))
        m_unitsByQuantity.resize(QuantityCount);
    m_quantitySymbols[quantity] = symbol;
    m_quantityNames[quantity] = name;
    // Starts the quantity with no units, so this must run before its addUnit() calls; units added
    // earlier would drop out of the lookups.
    m_unitsByQuantity[quantity] = UnitMap();
}

Unit* Units::addUnit(int quantity, const QString& name, double factor, const QStringList& aliases, double offset)
{
    if (quantity < 0 || quantity >= QuantityCount)
        return nullptr;
    if (m_unitsByQuantity.size() < size_t(QuantityCount))
        m_unitsByQuantity.resize(QuantityCount);
    // Uses new directly because Unit's constructor is private and only Units is a friend, which
    // std::make_unique is not.
    m_storage.push_back(
        std::unique_ptr<Unit>(new Unit(static_cast<Quantity>(quantity), name, factor, aliases, offset)));
    Unit* unit = m_storage.back().get();
    // The replaced unit stays in m_storage, so pointers to it remain valid although lookups by
    // name no longer find it.
    m_unitsByQuantity[quantity][name] = unit; // same name: the new unit replaces it
    if (!m_unitlessUnit)
        m_unitlessUnit = unit;
    return unit;
}

void Units::setDefaultUnit(int quantity, const QString& name)
{
    if (quantity < 0 || quantity >= QuantityCount)
        return;
    if (m_defaultUnits.size() < QuantityCount)
        m_defaultUnits.resize(QuantityCount);
    // getUnit() falls back to the present default for an unknown name. A misspelt name in init()
    // therefore leaves the entry null, and the check at the end of init() logs it.
    m_defaultUnits[quantity] = getUnit(quantity, name);
}

const Units::UnitMap& Units::mapFor(int quantity) const
{
    // An empty table means init() has not run, which is worth a warning. A quantity out of range,
    // such as -1, quietly uses the units of quantity 0.
    if (m_unitsByQuantity.empty()) {
        warnNotInitialized();
        return emptyMap();
    }
    if (quantity < 0 || quantity >= int(m_unitsByQuantity.size()))
        quantity = 0;
    return m_unitsByQuantity[quantity];
}

const Unit* Units::defaultUnit(int quantity)
{
    const Units& u = instance();
    // Also catches calls before init(), when the list has no entries. Within range the result can
    // be null if no default was set.
    if (quantity < 0 || quantity >= u.m_defaultUnits.size())
        return u.m_unitlessUnit;
    return u.m_defaultUnits[quantity];
}

// Matches the exact name, including letter case, and looks at no aliases; findUnit() is the one
// that accepts them.
const Unit* Units::getUnit(int quantity, const QString& name)
{
    const UnitMap& map = instance().mapFor(quantity);
    const auto it = map.find(name);
    if (it != map.end())
        return it->second;
    return defaultUnit(quantity);
}

const Unit* Units::findUnit(const QString& text)
{
    const Units& u = instance();
    if (u.m_unitsByQuantity.empty())
        warnNotInitialized();
    // Quantities are searched in number order and the first match wins. A name used twice gives
    // the lower quantity: "g" finds the acceleration unit of 13, not the mass unit of 22.
    for (const UnitMap& map : u.m_unitsByQuantity) {
        for (const auto& [name, unit] : map) {
            if (unit->name == text || unit->aliases.contains(text, Qt::CaseSensitive))
                return unit;
        }
    }
    return nullptr;
}

const Unit* Units::findUnitByText(int quantity, const QString& text)
{
    // Looks for the unit inside the text, ignoring case, and returns the first hit in map order:
    // "Speed KPH" with quantity 2 gives km/h through its alias.
    for (const auto& [name, unit] : instance().mapFor(quantity)) {
        // Empty aliases and names are skipped because every text contains the empty string, so one
        // of them would match anything.
        for (const QString& alias : unit->aliases) {
            if (!alias.isEmpty() && text.contains(alias, Qt::CaseInsensitive))
                return unit;
        }
        if (!unit->name.isEmpty() && text.contains(unit->name, Qt::CaseInsensitive))
            return unit;
    }
    return defaultUnit(quantity);
}

QStringList Units::unitNames(int quantity)
{
    QStringList names;
    // Lists the map's keys in map order, without aliases; these are the names getUnit() accepts.
    for (const auto& [name, unit] : instance().mapFor(quantity))
        names << name;
    return names;
}

// Text that is no number gives QuantityUnitless, while a number out of range, such as "-5", gives
// QuantityNone. -1 itself passes the check and is cast as it is.
Quantity Units::quantityFromString(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return QuantityUnitless;
    if (value < -1 || value >= QuantityCount)
        return QuantityNone;
    return static_cast<Quantity>(value);
}

const std::vector<Units::UnitMap>& Units::unitsByQuantity()
{
    // A reference to the live table. Unlike the lookups through mapFor(), this gives no warning
    // before init().
    return instance().m_unitsByQuantity;
}

const QList<const Unit*>& Units::defaultUnits()
{
    return instance().m_defaultUnits;
}

const QList<int>& Units::positionToQuantity()
{
    return instance().m_positionToQuantity;
}

const QList<int>& Units::quantityToPosition()
{
    return instance().m_quantityToPosition;
}

const QStringList& Units::quantitySymbols()
{
    return instance().m_quantitySymbols;
}

const QStringList& Units::quantityNames()
{
    return instance().m_quantityNames;
}

const QStringList& Units::sortedQuantityNames()
{
    return instance().m_sortedQuantityNames;
}

const Unit* Units::unitlessUnit()
{
    // The first unit that addUnit() created, which init() makes the one of quantity 0.
    return instance().m_unitlessUnit;
}
