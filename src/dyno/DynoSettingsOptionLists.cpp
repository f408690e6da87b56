// The two fixed tables the registry builds before any setting is declared: the option
// texts of every combo-box setting (the option's index is what files store and reactions
// compare, so the order is fixed) and the controller-record offsets.

#include "dyno/DynoSettings.h"

#include "channels/Channels.h"

#include <QCoreApplication>
#include <initializer_list>
#include <utility>

namespace {

// Fills two lookup members of DynoSettings that are keyed by setting id: optionLists and
// controllerOffsets. Most option lists pass through options(), which turns the literals into a
// QStringList of the same length and order, and then through the local put, which stores the
// result under one or more ids. The vehicle parameter list is built from the keys that channels
// holds at that moment, so those must be in place before fillOptionLists() runs.
// fillControllerOffsets() needs only its own constant table. Reactions test bare positions such as
// 1 or 2, so a list and the code reading it have to change together.
const char* const NoOption = "-";

// Texts marked with QT_TRANSLATE_NOOP are translated now; the construction-time language
// therefore stays with the lists. "-" is never translated.
QStringList options(std::initializer_list<const char*> texts, bool translated)
{
    QStringList list;
    // Every text gives exactly one entry, so this size is final and the appends need no further
    // growth. The cast goes from the unsigned size of the initializer_list to Qt's signed size
    // type.
    list.reserve(qsizetype(texts.size()));
    for (const char* text : texts) {
        // qstrcmp compares characters, because equal literals need not share an address. The
        // context passed to translate() must match the one in the QT_TRANSLATE_NOOP marks;
        // otherwise the lookup finds nothing and returns the source text.
        if (translated && qstrcmp(text, NoOption) != 0)
            list.append(QCoreApplication::translate("DynoSettings", text));
        else
            list.append(QString::fromUtf8(text));
    }
    return list;
}

} // namespace

// Where a list begins with NoOption, index 0 means that nothing is chosen and the real choices
// start at 1. Lists without it have a real choice at 0, so a stored 0 selects that choice. Adding
// or removing the leading "-" shifts every later index of the list.
void DynoSettings::fillOptionLists()
{
    // Takes several ids at once so that settings offering the same choices get equal lists and
    // cannot drift apart.
    auto put = [this](std::initializer_list<DynoSettingId> ids, const QStringList& list) {
        for (DynoSettingId id : ids)
            optionLists.insert(id, list);
    };

    put({50},
        options({QT_TRANSLATE_NOOP("DynoSettings", "engine / PTO"), QT_TRANSLATE_NOOP("DynoSettings", "roller"),
                 QT_TRANSLATE_NOOP("DynoSettings", "hub")},
                true));
    put({2},
        options({QT_TRANSLATE_NOOP("DynoSettings", "falling"), QT_TRANSLATE_NOOP("DynoSettings", "rising")}, true));
    // FreqModePulseCapture (0) and FreqModeCycleMeasure (2) in the reactions are positions in this
    // list. A mode inserted before the last one would make them point at the wrong entry.
    put({3},
        options({QT_TRANSLATE_NOOP("DynoSettings", "pulse capture 15mHz - 15kHz"),
                 QT_TRANSLATE_NOOP("DynoSettings", "pulse count 10kHz - 10MHz"),
                 QT_TRANSLATE_NOOP("DynoSettings", "cycle measure")},
                true));
    // Each time is four times the one before, so index i stands for 2 * 4^i ms: index 2 gives 2 *
    // 16 = 32ms.
    put({11},
        options({QT_TRANSLATE_NOOP("DynoSettings", "2ms"), QT_TRANSLATE_NOOP("DynoSettings", "8ms"),
                 QT_TRANSLATE_NOOP("DynoSettings", "32ms"), QT_TRANSLATE_NOOP("DynoSettings", "128ms")},
                true));
    // slot_pwmModeChanged() splits these by index: 0 and 1 are the two modulations and 2 to 5 the
    // stepper modes. The four stepper entries must stay adjacent, since they are tested as a
    // range.
    put({67},
        options({QT_TRANSLATE_NOOP("DynoSettings", "duty cycle modulation"),
                 QT_TRANSLATE_NOOP("DynoSettings", "frequency modulation"),
                 QT_TRANSLATE_NOOP("DynoSettings", "stepper dir"), QT_TRANSLATE_NOOP("DynoSettings", "stepper pulse"),
                 QT_TRANSLATE_NOOP("DynoSettings", "stepper CW"), QT_TRANSLATE_NOOP("DynoSettings", "stepper CCW")},
                true));
    // Passing false keeps the texts the same in every language, so they carry no translation
    // marks.
    put({75}, options({"stepper motor 1", "stepper motor 2"}, false));
    // The frequency input reactions use both positions: 0 shows the rotation rows, 1 the general
    // sensor rows, and cycle measure forces 1.
    put({4},
        options({QT_TRANSLATE_NOOP("DynoSettings", "shaft speed sensor"),
                 QT_TRANSLATE_NOOP("DynoSettings", "general purpose sensor")},
                true));
    put({61},
        options({QT_TRANSLATE_NOOP("DynoSettings", "frequency input"),
                 QT_TRANSLATE_NOOP("DynoSettings", "engine speed input"),
                 QT_TRANSLATE_NOOP("DynoSettings", "VP engine speed")},
                true));
    put({17, 62},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "roller 1"), QT_TRANSLATE_NOOP("DynoSettings", "roller 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "roller 3"), QT_TRANSLATE_NOOP("DynoSettings", "roller 4")},
                true));
    // With "-" in front, the index equals the digit shown: "3" is at index 3. Code that counts
    // instances from zero has to subtract one, as synchronizeController() does.
    put({108, 88, 139},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "1"), QT_TRANSLATE_NOOP("DynoSettings", "2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "3"), QT_TRANSLATE_NOOP("DynoSettings", "4")},
                true));
    // The thermocouple must stay at index 6, the value of HpAinModeThermocouple in the reactions.
    // A new range placed before it would move it to 7.
    put({28},
        options({QT_TRANSLATE_NOOP("DynoSettings", "5V range"), QT_TRANSLATE_NOOP("DynoSettings", "4V range"),
                 QT_TRANSLATE_NOOP("DynoSettings", "2V range"), QT_TRANSLATE_NOOP("DynoSettings", "1V range"),
                 QT_TRANSLATE_NOOP("DynoSettings", "500mV range"), QT_TRANSLATE_NOOP("DynoSettings", "250mV range"),
                 QT_TRANSLATE_NOOP("DynoSettings", "K-type thermocouple")},
                true));
    // There is no "-" here, so index 0 already names a source, "calculated".
    put({44},
        options({QT_TRANSLATE_NOOP("DynoSettings", "calculated"), QT_TRANSLATE_NOOP("DynoSettings", "eng. speed in"),
                 QT_TRANSLATE_NOOP("DynoSettings", "OBD"), QT_TRANSLATE_NOOP("DynoSettings", "CAN channel"),
                 QT_TRANSLATE_NOOP("DynoSettings", "VP_engineSpeed")},
                true));
    // The index maps to blocks: 1 is the argument, 2 to 7 are analog in controllers 1 to 6, 8 to
    // 11 torque controllers 1 to 4, and 12 to 15 speed / acc. controllers 1 to 4. Torque
    // controller 3, for example, is 8 + 2 = 10.
    put({83, 68, 172},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "argument"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 1 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 2 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 3 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 4 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 5 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 6 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 1 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 2 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 3 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 4 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 1 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 2 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 3 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 4 output / manual torque")},
                true));
    // The argument is at index 2 here, not at 1 as in the longer source lists, because the PWM
    // module comes first. This is why the low-side and high-side style reactions test for 2 while
    // the others test for 1.
    put({76, 79},
        options(
            {NoOption, QT_TRANSLATE_NOOP("DynoSettings", "PWM module"), QT_TRANSLATE_NOOP("DynoSettings", "argument")},
            true));
    // Without an argument entry the blocks start one place earlier than in the output lists:
    // analog in controllers at 1, torque at 7, speed at 11 and acc. at 15. An index from this list
    // therefore cannot be used with those.
    put({53},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 1"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 3"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 4"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 5"),
                 QT_TRANSLATE_NOOP("DynoSettings", "analog in controller 6"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 1"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 3"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 4"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed controller 1"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed controller 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed controller 3"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed controller 4"),
                 QT_TRANSLATE_NOOP("DynoSettings", "acc. controller 1"),
                 QT_TRANSLATE_NOOP("DynoSettings", "acc. controller 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "acc. controller 3"),
                 QT_TRANSLATE_NOOP("DynoSettings", "acc. controller 4")},
                true));

    // Option k + 1 names vehicle parameter k; the keys are identifiers, not translated.
    QStringList vehicleParameters{QString::fromUtf8(NoOption)};
    // The keys are copied once, so parameters added to channels later do not appear.
    // vehicleParameterQuantity() turns an index back into a position in the live list, which works
    // only while its order stays the same.
    for (const VehicleParameter& parameter : channels.getVehicleParameters())
        vehicleParameters.append(parameter.key);
    put({37, 30, 13}, vehicleParameters);

    // Torque controller n is at index n + 1, because "-" and the argument come first.
    put({127},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "argument"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 1 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 2 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 3 output"),
                 QT_TRANSLATE_NOOP("DynoSettings", "torque controller 4 output")},
                true));
    put({141, 142, 143, 144, 145},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "argument"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 1 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 2 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 3 output / manual torque"),
                 QT_TRANSLATE_NOOP("DynoSettings", "speed / acc. controller 4 output / manual torque")},
                true));
    // Index 1 is the constant, the choice for which slot_torquePidSubtrahendSourceChanged() shows
    // its value row. Load cell n follows at n + 1, so load cell 2 is index 3.
    put({147},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "constant"),
                 QT_TRANSLATE_NOOP("DynoSettings", "load cell 1"), QT_TRANSLATE_NOOP("DynoSettings", "load cell 2"),
                 QT_TRANSLATE_NOOP("DynoSettings", "load cell 3"), QT_TRANSLATE_NOOP("DynoSettings", "load cell 4")},
                true));
    // The curves are ordered by rising exponent: 1 to 4 lie below 1 (1/3, 1/2, 2/3, 4/5) and 5 to
    // 8 above it (5/4, 3/2, 2, 3).
    put({158},
        options({NoOption, "cbrt(x) (faster low range, slower high range)", "sqrt(x)", "x^(2/3)", "x^(4/5)", "x^(5/4)",
                 "x^(3/2)", "x^2", "x^3 (slower low range, faster high range)"},
                false));
    put({162}, options({"1Mbps", "500kbps", "250kbps", "125kbps"}, false));
    // The text is 2 to the power of the index, so index 5 shows "32". The stored value is the
    // index, not the number shown.
    put({21}, options({"1", "2", "4", "8", "16", "32", "64", "128"}, false));
    put({22},
        options({QT_TRANSLATE_NOOP("DynoSettings", "auto"), QT_TRANSLATE_NOOP("DynoSettings", "forward"),
                 QT_TRANSLATE_NOOP("DynoSettings", "reverse")},
                true));
    put({174},
        options({QT_TRANSLATE_NOOP("DynoSettings", "manual"),
                 QT_TRANSLATE_NOOP("DynoSettings", "Step back infinitely when target == 0"),
                 QT_TRANSLATE_NOOP("DynoSettings", "Step back 10 steps when target == 0")},
                true));
    put({166},
        options({NoOption, QT_TRANSLATE_NOOP("DynoSettings", "direct"),
                 QT_TRANSLATE_NOOP("DynoSettings", "filtered and amplified")},
                true));
}

// Only the start of each family is stored; instance i lies 4 * i bytes further on. Setting 1
// starts at 96 and setting 2 at 120, which leaves 24 bytes or six instances, the last of them at
// 116. Settings such as 44 and 50 have no entry, so a lookup must allow for an id that is absent.
void DynoSettings::fillControllerOffsets()
{
    // Position of each setting's instance-0 value in the controller's configuration
    // record, in record order. Each family reserves 4 bytes per instance of its largest
    // count; 0..3 and 1824..1831 are unused. Kept as data: this edition drives no controller.
    static const std::pair<DynoSettingId, int> offsets[] = {
        {53, 4},     {54, 8},     {55, 12},    {17, 16},    {23, 32},    {24, 48},    {21, 64},    {22, 80},
        {1, 96},     {2, 120},    {3, 144},    {11, 168},   {4, 192},    {7, 216},    {8, 240},    {9, 264},
        {28, 288},   {29, 320},   {61, 352},   {62, 368},   {60, 384},   {67, 400},   {68, 416},   {70, 432},
        {71, 448},   {72, 464},   {73, 480},   {74, 496},   {75, 512},   {76, 528},   {78, 544},   {79, 560},
        {81, 576},   {83, 592},   {85, 608},   {86, 624},   {87, 640},   {89, 656},   {90, 672},   {91, 688},
        {92, 704},   {93, 720},   {94, 736},   {95, 752},   {96, 768},   {99, 784},   {100, 800},  {101, 816},
        {103, 832},  {102, 848},  {104, 864},  {106, 880},  {105, 896},  {107, 912},  {109, 928},  {110, 944},
        {111, 960},  {112, 976},  {113, 992},  {114, 1008}, {115, 1024}, {116, 1040}, {117, 1056}, {118, 1072},
        {119, 1088}, {121, 1104}, {122, 1120}, {123, 1136}, {125, 1152}, {124, 1168}, {126, 1184}, {127, 1208},
        {129, 1232}, {130, 1256}, {131, 1280}, {132, 1304}, {133, 1328}, {134, 1352}, {135, 1376}, {136, 1400},
        {137, 1424}, {138, 1448}, {140, 1464}, {141, 1480}, {142, 1496}, {143, 1512}, {144, 1528}, {145, 1544},
        {147, 1560}, {148, 1576}, {149, 1592}, {150, 1608}, {151, 1624}, {152, 1640}, {153, 1656}, {154, 1672},
        {155, 1688}, {157, 1704}, {156, 1720}, {158, 1736}, {161, 1752}, {162, 1760}, {163, 1768}, {172, 1776},
        {174, 1784}, {175, 1792}, {176, 1800}, {177, 1808}, {178, 1816}, {49, 1832},
    };
    controllerOffsets.reserve(qsizetype(std::size(offsets)));
    // The number in each pair fixes the position, not its place in the table. Inserting a family
    // in the middle therefore means changing every later offset by hand.
    for (const auto& [id, offset] : offsets)
        controllerOffsets.insert(id, offset);
}
