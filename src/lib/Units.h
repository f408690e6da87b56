#pragma once

#include "lib/Quantity.h"
#include "lib/Unit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// The one global catalogue of quantities and units. Filled once by Units::init()
// (the main window's constructor calls it before anything reads units), read-only
// afterwards, so any thread may read it without a lock.
// All lookups are static and read the global instance. Quantity arguments are ints
// so stored "unitType" numbers can be passed directly.
class Units
{
public:
    // Units of one quantity by name, in plain UTF-16 code-unit order (case-sensitive).
    using UnitMap = std::map<QString, const Unit*>;

    static Units& instance();

    // Fills the catalogue. Only the first call does anything.
    static void init();
    static bool isInitialized();

    // Default unit of 0..35; the unitless unit for any other number.
    static const Unit* defaultUnit(int quantity);
    // Exact (case-sensitive) name within the quantity, aliases ignored; falls back to
    // the quantity's default unit. Quantities outside 0..35 search quantity 0 and fall
    // back to the unitless unit. Never null once initialised.
    static const Unit* getUnit(int quantity, const QString& name);
    // First unit over all quantities (number order, then name order) whose name equals
    // the text or whose aliases contain it; null when none.
    static const Unit* findUnit(const QString& text);
    // Guess from free text (e.g. a CSV header): first unit of the quantity, in name
    // order, one of whose aliases (in order) or whose name occurs in the text ignoring
    // case; the quantity's default unit when none does.
    static const Unit* findUnitByText(int quantity, const QString& text);
    // Names of the quantity's units in name order; for -1 one empty name.
    static QStringList unitNames(int quantity);
    // "unitType" text to quantity: -1..35 as is, other numbers -1, no number 0.
    static Quantity quantityFromString(const QString& text);

    // Direct reads (all 36 entries long once initialised).
    static const std::vector<UnitMap>& unitsByQuantity();
    static const QList<const Unit*>& defaultUnits();
    static const QList<int>& positionToQuantity(); // selector position -> quantity
    static const QList<int>& quantityToPosition(); // quantity -> selector position
    static const QStringList& quantitySymbols();
    static const QStringList& quantityNames();       // translated
    static const QStringList& sortedQuantityNames(); // "-" first, then sorted
    static const Unit* unitlessUnit();

    // Building operations used by init().
    void setQuantityName(int quantity, const QString& symbol, const QString& name);
    Unit* addUnit(int quantity, const QString& name, double factor, const QStringList& aliases = {},
                  double offset = 0.0);
    void setDefaultUnit(int quantity, const QString& name);

    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

private:
    Units() = default;
    const UnitMap& mapFor(int quantity) const;

    bool m_initialized = false;
    std::vector<std::unique_ptr<Unit>> m_storage; // owns every unit, replaced ones too
    std::vector<UnitMap> m_unitsByQuantity;
    QList<const Unit*> m_defaultUnits;
    QList<int> m_positionToQuantity;
    QList<int> m_quantityToPosition;
    QStringList m_quantitySymbols;
    QStringList m_quantityNames;
    QStringList m_sortedQuantityNames;
    const Unit* m_unitlessUnit = nullptr;
};
