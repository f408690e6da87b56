// The vehicle database dialog's conversion of a trim's specification texts into
// project fields, the field table with its Apply buttons and the writing into
// the project row the editor shows.

#include "online/CarDB.h"

#include "lib/Unit.h"
#include "online/CarDBComboBox.h"
#include "projects/CustomSqlTableModel.h"
#include "projects/ProjectListModel.h"
#include "projects/TableEditor.h"
#include "runs/RunFieldCatalogue.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <limits>

namespace {

// Watts in one metric horsepower: 150 PS gives 110324.85 W.
constexpr double carDbPsToWatt = 735.499;
// One turn is 2π radians and a minute has 60 seconds, so 3000 rpm gives about 314.16 rad/s.
constexpr double carDbRpmToRadPerSecond = 2.0 * M_PI / 60.0;

// Selects the branch of convertSpecifications that reads a row's text. Numeric kinds scale or
// combine parsed numbers; Drive, Fuel, Boost, Layout and Gearbox look the text up in a word list
// and store a small code.
enum class CarDBConversion {
    Number,
    Milli,      // mm to m
    CubicCenti, // cm³ to m³
    Drive,
    Fuel,
    Boost,
    Layout,
    Integer,
    ValvesPerCylinder,
    Gearbox,
    Power,      // PS to W
    SpeedRange, // rpm (range) to rad/s, when above 0
};

// Links one project field to the specification ids that can supply it, with separate ids for each
// vehicle type.
struct CarDBRow_t
{
    int field;
    CarDBConversion conversion;
    // In each list the earlier id wins, and an empty list means that the table gives no value for
    // that vehicle type.
    QList<int> car;
    QList<int> truck;
    QList<int> motorcycle;
};

const QList<CarDBRow_t>& carDbRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Motorcycles have ids in three rows only; more of their fields come from the combined
    // texts at the end of convertSpecifications.
    static const QList<CarDBRow_t> rows = {
        {ProjectField_mass, CarDBConversion::Number, {34}, {398}, {1541}},
        {ProjectField_wheelbase, CarDBConversion::Milli, {8}, {374}, {1015}},
        {ProjectField_displacement, CarDBConversion::CubicCenti, {13}, {379}, {995}},
        {ProjectField_driveWheels, CarDBConversion::Drive, {27}, {406}, {}},
        {ProjectField_frontTrack, CarDBConversion::Milli, {9}, {376}, {}},
        {ProjectField_rearTrack, CarDBConversion::Milli, {10}, {377}, {}},
        {ProjectField_engineFuelType, CarDBConversion::Fuel, {12}, {387}, {}},
        {ProjectField_engineBoostType, CarDBConversion::Boost, {46}, {414}, {}},
        {ProjectField_engineConfiguration, CarDBConversion::Layout, {19}, {384}, {}},
        {ProjectField_cylinderCount, CarDBConversion::Integer, {20}, {385}, {}},
        {ProjectField_valveCount, CarDBConversion::ValvesPerCylinder, {39}, {413}, {}},
        {ProjectField_gearCount, CarDBConversion::Integer, {26}, {389}, {}},
        {ProjectField_gearboxType, CarDBConversion::Gearbox, {24}, {436}, {}},
        {ProjectField_stockEnginePower, CarDBConversion::Power, {14}, {380, 428, 525, 587}, {}},
        {ProjectField_stockEnginePowerRPM, CarDBConversion::SpeedRange, {15}, {1572, 1576, 1579, 1582}, {}},
        {ProjectField_stockEngineTorque, CarDBConversion::Number, {16}, {382, 430}, {}},
        {ProjectField_stockEngineTorqueRPM, CarDBConversion::SpeedRange, {1564}, {381, 573, 1577, 1580, 1583}, {}},
        {ProjectField_cylinderBore, CarDBConversion::Milli, {47}, {47}, {}},
        {ProjectField_pistonStroke, CarDBConversion::Milli, {48}, {48}, {}},
    };
    return rows;
}

// Returns the first non-empty text in the order of the ids. The choice is made before any parsing:
// if that text turns out to be unreadable, later ids are not tried.
QString carDbFirstValue(const QMap<int, QString>& values, const QList<int>& ids)
{
    for (int id : ids) {
        const QString value = values.value(id);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Compares the whole text, case included, with each word, so "Turbine + compressor" does not match
// "compressor". An unlisted text gives -1, which cannot be mistaken for a code because the codes
// start at 0.
int carDbWord(const QString& text, const QList<QPair<QStringList, int>>& rows)
{
    for (const auto& row : rows)
        if (row.first.contains(text))
            return row.second;
    return -1;
}

} // namespace

// ---- conversions -----------------------------------------------------------------

std::optional<double> CarDB::parseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // QString::toDouble reads the C locale and no group separators.
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> CarDB::parseInteger(const QString& text)
{
    bool ok = false;
    // The text must be a whole number that fits an int: "4" is read, while "4.0" and "3000000000"
    // give nullopt.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> CarDB::parseRange(QString& text)
{
    // A hyphen counts as both marks, so "2000-3000" is a range without any words. Both flags must
    // be taken before the words are removed from the text.
    const bool hasStart = text.contains(QLatin1String("from")) || text.contains(QLatin1Char('-'));
    const bool hasEnd = text.contains(QLatin1String("to")) || text.contains(QLatin1Char('-'));
    text.remove(QStringLiteral("from"));
    // Removes inner spaces too, so "from 2000 to 3000" becomes "2000to3000" and "2 500" becomes
    // "2500".
    text.remove(QLatin1Char(' '));
    std::optional<double> rpm;
    if (!hasStart || !hasEnd) {
        text.remove(QStringLiteral("to"));
        rpm = parseNumber(text);
    } else {
        const QStringList parts
            = text.contains(QLatin1Char('-')) ? text.split(QLatin1Char('-')) : text.split(QStringLiteral("to"));
        // More than one separator is ambiguous: "1500-2500-3500" gives three parts and no speed.
        if (parts.size() != 2)
            return std::nullopt;
        // Both ends are parsed before either is chosen. If neither part is empty but one is
        // unreadable, as in "2000-abc", rpm stays unset and the result is nullopt.
        const std::optional<double> low = parseNumber(parts.at(0));
        const std::optional<double> high = parseNumber(parts.at(1));
        // One empty end ("2500-") gives the other, not the mean with 0.
        if (parts.at(0).isEmpty())
            rpm = high;
        else if (parts.at(1).isEmpty())
            rpm = low;
        else if (low && high)
            rpm = (*low + *high) / 2.0;
    }
    // The mean of two huge ends overflows.
    if (!rpm || !std::isfinite(*rpm))
        return std::nullopt;
    // For "2000-3000" the mean is 2500 rpm, returned as about 261.8 rad/s.
    return *rpm * carDbRpmToRadPerSecond;
}

int CarDB::parseDriveWheels(const QString& text)
{
    return carDbWord(text,
                     {{{"Front wheel drive"}, 0},
                      {{"Rear wheel drive"}, 1},
                      {{"full", "All wheel drive (AWD)"}, 2},
                      {{"Four wheel drive (4WD)", "Constant all wheel drive", "Permanent all-wheel drive"}, 3}});
}

int CarDB::parseBoostType(const QString& text)
{
    // The texts "none" and "-" are a known answer and give 0; an unknown text gives -1 and leaves
    // the field out.
    return carDbWord(
        text,
        {{{"Turbo", "Biturbo", "Intercooler", "With intercooling", "Twin-scroll", "Triple turbo", "turbine"}, 1},
         {{"none", "-"}, 0},
         {{"compressor"}, 2},
         {{"Turbine + compressor"}, 3}});
}

int CarDB::parseEngineConfiguration(const QString& text)
{
    return carDbWord(text,
                     {{{"V-type", "V-type with small angle"}, 2},
                      {{"Inline", "inline"}, 0},
                      {{"W-type"}, 4},
                      {{"Opposed"}, 1},
                      {{"Rotary", "Rotary-piston", "rotor"}, 5}});
}

int CarDB::parseGearboxType(const QString& text)
{
    return carDbWord(text,
                     {{{"Automatic", "Manual", "Direct-shift", "Electronic sequential", "Electronic with 1 clutch",
                        "Electronic with 2 clutch", "robot"},
                       0},
                      {{"Continuously variable transmission (CVT)"}, 2}});
}

int CarDB::parseFuelType(const QString& text)
{
    // Matches whole texts, so "Gasoline, Electric" passes on to the word list below and gives 1.
    if (QStringList{"Gasoline", "Rotor", "Petrol", "Gasoline, Gas"}.contains(text))
        return 0;
    // Catches octane ratings such as "95 RON", where the number varies and a word list could not
    // name them all.
    if (text.contains(QLatin1String(" RON")))
        return 0;
    return carDbWord(text,
                     {{{"Hybrid", "Gasoline, Electric"}, 1},
                      {{"Diesel", "Diesel fuel"}, 2},
                      {{"Diesel, Hybrid"}, 3},
                      {{"Gas"}, 5},
                      {{"Electric", "Electro"}, 7}});
}

QString CarDB::firstSpecificationValue(const QList<int>& ids) const
{
    return carDbFirstValue(specificationValues, ids);
}

// Works on its arguments alone, without the dialog's state. A field whose text is absent or
// unreadable is left out of the result, so applying the result does not overwrite that field with
// a made-up value. Table rows come first, then the motorcycle texts.
QMap<int, QVariant> CarDB::convertSpecifications(int vehicleTypeData, const QMap<int, QString>& values)
{
    QMap<int, QVariant> result;
    // Must come before the table loop, whose id choice would treat any type other than 0 and 2 as
    // a motorcycle.
    if (vehicleTypeData < 0 || vehicleTypeData > 2)
        return result;
    // A huge value times its unit factor can overflow (1e308 PS is inf W).
    const auto setIf = [&result](int field, const std::optional<double>& value, double factor = 1.0) {
        if (value && std::isfinite(*value * factor))
            result.insert(field, *value * factor);
    };
    for (const CarDBRow_t& row : carDbRows()) {
        const QList<int>& ids = vehicleTypeData == 0 ? row.car : vehicleTypeData == 2 ? row.truck : row.motorcycle;
        if (ids.isEmpty())
            continue;
        // A modifiable copy, because parseRange strips words and spaces from the text it is given.
        QString text = carDbFirstValue(values, ids);
        if (text.isEmpty())
            continue;
        // Starts again at -1 for each row. Numeric branches insert their own result and leave it
        // so, which keeps the insert after the switch from running for them.
        int word = -1;
        switch (row.conversion) {
        case CarDBConversion::Number:
            setIf(row.field, parseNumber(text));
            break;
        case CarDBConversion::Milli:
            // Millimetres to metres: "2700" gives 2.7.
            setIf(row.field, parseNumber(text), 1.0 / 1000.0);
            break;
        case CarDBConversion::CubicCenti:
            // A cubic centimetre is a millionth of a cubic metre: "1998" gives 0.001998.
            setIf(row.field, parseNumber(text), 1e-6);
            break;
        case CarDBConversion::Power:
            setIf(row.field, parseNumber(text), carDbPsToWatt);
            break;
        case CarDBConversion::SpeedRange: {
            const std::optional<double> speed = parseRange(text);
            // A speed of 0 or below counts as not given, so the field is left out.
            if (speed && *speed > 0)
                result.insert(row.field, *speed);
            break;
        }
        case CarDBConversion::Integer:
            if (const std::optional<int> count = parseInteger(text))
                result.insert(row.field, *count);
            break;
        case CarDBConversion::ValvesPerCylinder: {
            // The field holds the engine's total, so the cylinder count is needed as well: 4
            // cylinders with 4 valves each give 16. The ids 20 and 385 repeat those of the
            // ProjectField_cylinderCount row and must change together with them.
            const QString cylinders = carDbFirstValue(values, vehicleTypeData == 0 ? QList<int>{20} : QList<int>{385});
            const std::optional<int> cylinderCount = parseInteger(cylinders);
            const std::optional<int> perCylinder = parseInteger(text);
            // With either factor unreadable there is no total, and the break leaves the valve
            // count out.
            if (!cylinderCount || !perCylinder)
                break;
            // Both come from the database: the product may not fit an int.
            const qint64 valves = qint64(*cylinderCount) * *perCylinder;
            if (valves >= std::numeric_limits<int>::min() && valves <= std::numeric_limits<int>::max())
                result.insert(row.field, int(valves));
            break;
        }
        case CarDBConversion::Drive:
            word = parseDriveWheels(text);
            break;
        case CarDBConversion::Fuel:
            word = parseFuelType(text);
            break;
        case CarDBConversion::Boost:
            word = parseBoostType(text);
            break;
        case CarDBConversion::Layout:
            word = parseEngineConfiguration(text);
            break;
        case CarDBConversion::Gearbox:
            word = parseGearboxType(text);
            break;
        }
        // Code 0 is a real value, such as front wheel drive, so the test must include it.
        if (word >= 0)
            result.insert(row.field, word);
    }

    if (vehicleTypeData != 1)
        return result;
    // Motorcycles: combined texts.
    const QString compression = values.value(1031);
    if (!compression.isEmpty()) {
        // Takes the part before the colon: "11.5:1" gives 11.5. split() returns at least one part
        // even without a colon, so first() always has an element.
        const QStringList parts = compression.split(QLatin1Char(':'));
        if (!parts.first().isEmpty())
            setIf(ProjectField_compressionRatio, parseNumber(parts.first()));
    }
    const QString boreStroke = values.value(1029);
    if (!boreStroke.isEmpty()) {
        // A text such as "67 x 42.5" gives a bore of 0.067 m and a stroke of 0.0425 m; parseNumber
        // trims the spaces around the "x". Without an "x", value(1) is an empty string and the
        // stroke is left out.
        const QStringList parts = boreStroke.split(QLatin1Char('x'));
        if (!parts.value(0).isEmpty())
            setIf(ProjectField_cylinderBore, parseNumber(parts.value(0)), 1.0 / 1000.0);
        if (!parts.value(1).isEmpty())
            setIf(ProjectField_pistonStroke, parseNumber(parts.value(1)), 1.0 / 1000.0);
    }
    const QString gears = values.value(998);
    if (!gears.isEmpty()) {
        if (gears.at(0).isDigit())
            result.insert(ProjectField_gearCount, gears.at(0).digitValue());
        // These marks are tested before "automatic", so a text that has both gives 2. They are
        // case-sensitive, while the test for "automatic" is not.
        if (gears.contains(QLatin1String("CVT")) || gears.contains(QLatin1String("C.V.T."))
            || gears.contains(QLatin1String("PVT")) || gears.contains(QLatin1String("V-belt")))
            result.insert(ProjectField_gearboxType, 2);
        else if (gears.contains(QLatin1String("automatic"), Qt::CaseInsensitive))
            result.insert(ProjectField_gearboxType, 0);
        else
            result.insert(ProjectField_gearboxType, 5);
    }
    // Reads a "value/speed" text into two fields. With the power factor, "100/8000" gives 73549.9
    // W and about 837.76 rad/s.
    const auto valueAtSpeed = [&](int id, int valueField, int speedField, double factor) {
        const QStringList parts = values.value(id).split(QLatin1Char('/'));
        const std::optional<double> value = parseNumber(parts.value(0));
        // Without a positive, finite value the speed is not stored either, since it would describe
        // a missing figure.
        if (!value || *value * factor <= 0 || !std::isfinite(*value * factor))
            return;
        result.insert(valueField, *value * factor);
        // The speed is optional: a text without "/" has no second part, and the value stored above
        // stands alone.
        const std::optional<double> speed = parseNumber(parts.value(1));
        if (speed && *speed * carDbRpmToRadPerSecond > 0)
            result.insert(speedField, *speed * carDbRpmToRadPerSecond);
    };
    valueAtSpeed(996, ProjectField_stockEnginePower, ProjectField_stockEnginePowerRPM, carDbPsToWatt);
    valueAtSpeed(1021, ProjectField_stockEngineTorque, ProjectField_stockEngineTorqueRPM, 1.0);
    return result;
}

// ---- field table -----------------------------------------------------------------

void CarDB::showSpecifications()
{
    // Clears the values of the trim shown before, so that "Apply all" cannot write fields which
    // the new trim lacks.
    parsedValues.clear();
    const int type = vehicleTypeData();
    // The dialog and the project field number the types differently: car 0 becomes 1, motorcycle 1
    // becomes 3 and truck 2 stays 2. For any other type the field is left out.
    if (type >= 0 && type <= 2)
        parsedValues.insert(ProjectField_vehicleType, type == 0 ? 1 : type == 1 ? 3 : 2);
    parsedValues.insert(ProjectField_brand, makeBox->currentText());
    parsedValues.insert(ProjectField_model, modelBox->currentText());
    // Trimming removes the joining space when the generation or the series is empty.
    parsedValues.insert(ProjectField_series,
                        (generationBox->currentText() + QLatin1Char(' ') + seriesBox->currentText()).trimmed());
    parsedValues.insert(ProjectField_trim, trimBox->currentText());
    // Merged last, so on an equal field id the converted specification would replace the text
    // taken from a box.
    const QMap<int, QVariant> converted = convertSpecifications(type, specificationValues);
    for (auto it = converted.begin(); it != converted.end(); ++it)
        parsedValues.insert(it.key(), it.value());

    // Used only for titles, units and formatting. Without a model the table still fills, showing
    // field ids as titles and the values as plain text.
    const CustomSqlTableModel* model
        = projectListModel ? projectListModel : (projectEditor ? projectEditor->getModel() : nullptr);
    // Going through 0 rows deletes the old items and buttons. The extra row in the next call is
    // for "Apply all".
    fieldTable->setRowCount(0);
    fieldTable->setRowCount(int(parsedValues.size()) + 1);
    int row = 0;
    const auto addButton = [this](int tableRow, const QString& text, int fieldId) {
        auto* button = new QPushButton(text, fieldTable);
        // All the buttons share one slot, which reads this property from the sender to learn what
        // to write.
        button->setProperty("fieldId", fieldId);
        connect(button, &QPushButton::clicked, this, &CarDB::slot_applyParsedSpec);
        fieldTable->setCellWidget(tableRow, 2, button);
    };
    // QMap iterates in key order, so the rows are sorted by field id and not by the order of
    // insertion.
    for (auto it = parsedValues.begin(); it != parsedValues.end(); ++it, ++row) {
        const TableModelFieldDescriptor* descriptor = model ? model->descriptor(it.key()) : nullptr;
        QString title = descriptor ? descriptor->title : QString::number(it.key());
        // Counts have a quantity whose unit has no name: no empty brackets.
        if (descriptor && descriptor->quantity != QuantityUnitless && descriptor->unit
            && !descriptor->unit->name.isEmpty())
            title += QStringLiteral(" [") + descriptor->unit->name + QLatin1Char(']');
        fieldTable->setItem(row, 0, new QTableWidgetItem(title));
        // This text is for display only. Applying takes the unformatted value from parsedValues,
        // so rounding in the table does not reach the project.
        fieldTable->setItem(
            row, 1,
            new QTableWidgetItem(descriptor ? CustomSqlTableModel::fieldValueToString(it.value(), descriptor, true)
                                            : it.value().toString()));
        addButton(row, tr("Apply"), it.key());
    }
    // After the loop, row is the index of the extra last row. The id -1 stands for all fields.
    addButton(row, tr("Apply all"), -1);
    fieldTable->resizeColumnsToContents();
}

void CarDB::slot_applyParsedSpec()
{
    // sender() is null when the slot is called directly and not through a signal, and then nothing
    // is written.
    const QObject* button = sender();
    if (!button || !projectEditor)
        return;
    // Chooses the model in the same order as showSpecifications, so the values go to the model
    // that described them.
    CustomSqlTableModel* model = projectListModel ? projectListModel : projectEditor->getModel();
    if (!model)
        return;
    // Read at the time of the click, so the values go to the row that the editor reports then.
    const int row = projectEditor->getRow();
    const int fieldId = button->property("fieldId").toInt();
    if (fieldId == -1) {
        for (auto it = parsedValues.begin(); it != parsedValues.end(); ++it)
            model->setDataRawByRowAndId(row, it.key(), it.value());
        // Only "Apply all" closes the dialog. A single "Apply" leaves it open so that more fields
        // can be taken over one by one.
        accept();
        return;
    }
    // The lookup matters because value() of a missing key would return an invalid QVariant and
    // pass that to the model.
    if (parsedValues.contains(fieldId))
        model->setDataRawByRowAndId(row, fieldId, parsedValues.value(fieldId));
}
