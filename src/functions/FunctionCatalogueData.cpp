/*
 * Holds a constant table with one row per function operator and a short list of operand kind
 * names, and answers lookups by number or by stored key. The number lookups for operators go
 * through one range-checked access to the table, so a bad number ends as a null pointer or an
 * empty string. The reverse lookups scan for an exact key. Texts stay in the table as marked
 * source strings and are translated at each call, so a result follows the translators installed at
 * that moment.
 */
#include "functions/FunctionCatalogueData.h"

#include <QCoreApplication>

namespace {

// clang-format off
const FunctionOperatorData_t kFunctionOperators[FunctionCatalogueData::OperatorCount] = {
    {0, "0 (false)", "0 (false)", 0, {}, false, {}, -1},
    {1, "=", QT_TRANSLATE_NOOP("FunctionsModel", "=  assignment"), 1, {"="}, false, {-1}, -3},
    {2, "+", QT_TRANSLATE_NOOP("FunctionsModel", "+  addition"), 2, {"=", "+"}, false, {-1, -3}, -3},
    {3, "-", QT_TRANSLATE_NOOP("FunctionsModel", "-  subtraction"), 2, {"=", "-"}, false, {-1, -3}, -3},
    {4, "*", QT_TRANSLATE_NOOP("FunctionsModel", "*  multiplication"), 2, {"=", "*"}, false, {-1, -1}, -1},
    {5, "/", QT_TRANSLATE_NOOP("FunctionsModel", "/  division"), 2, {"=", "/"}, false, {-1, -1}, -1},
    {6, "%", QT_TRANSLATE_NOOP("FunctionsModel", "%  modulus"), 2, {"=", "%"}, false, {-1, -1}, -1},
    {7, "==", QT_TRANSLATE_NOOP("FunctionsModel", "== equal to"), 2, {"=", "=="}, false, {-1, -3}, 30},
    {8, "!=", QT_TRANSLATE_NOOP("FunctionsModel", "!= not equal"), 2, {"=", "!="}, false, {-1, -3}, 30},
    {9, ">", QT_TRANSLATE_NOOP("FunctionsModel", ">  greater than"), 2, {"=", ">"}, false, {-1, -3}, 30},
    {10, "<", QT_TRANSLATE_NOOP("FunctionsModel", "<  lower than"), 2, {"=", "<"}, false, {-1, -3}, 30},
    {11, ">=", QT_TRANSLATE_NOOP("FunctionsModel", ">= greater or equal"), 2, {"=", ">="}, false, {-1, -3}, 30},
    {12, "<=", QT_TRANSLATE_NOOP("FunctionsModel", "<= lower or equal"), 2, {"=", "<="}, false, {-1, -3}, 30},
    {13, "!", QT_TRANSLATE_NOOP("FunctionsModel", "!  logical not"), 1, {"= !"}, false, {30}, 30},
    {14, "&&", QT_TRANSLATE_NOOP("FunctionsModel", "&& logical and"), 2, {"=", "&&"}, false, {30, 30}, 30},
    {15, "||", QT_TRANSLATE_NOOP("FunctionsModel", "|| logical or"), 2, {"=", "||"}, false, {30, 30}, 30},
    {16, "hysteresis", QT_TRANSLATE_NOOP("FunctionsModel", "hysteresis"), 3,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source"), QT_TRANSLATE_NOOP("FunctionsModel", "1 if higher than"),
      QT_TRANSLATE_NOOP("FunctionsModel", "0 if lower than")}, true, {-1, -3, -3}, 30},
    {17, "time hysteresis", QT_TRANSLATE_NOOP("FunctionsModel", "delay"), 2,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source"), QT_TRANSLATE_NOOP("FunctionsModel", "delay")}, true, {30, 1}, 30},
    {18, "choose", QT_TRANSLATE_NOOP("FunctionsModel", "choose"), 3,
     {QT_TRANSLATE_NOOP("FunctionsModel", "if true"), QT_TRANSLATE_NOOP("FunctionsModel", "if false"),
      QT_TRANSLATE_NOOP("FunctionsModel", "condition")}, true, {-1, -3, 30}, -3},
    {19, "min", QT_TRANSLATE_NOOP("FunctionsModel", "min"), 2,
     {QT_TRANSLATE_NOOP("FunctionsModel", "value 1"), QT_TRANSLATE_NOOP("FunctionsModel", "value 2")}, true, {-1, -3}, -3},
    {20, "max", QT_TRANSLATE_NOOP("FunctionsModel", "max"), 2,
     {QT_TRANSLATE_NOOP("FunctionsModel", "value 1"), QT_TRANSLATE_NOOP("FunctionsModel", "value 2")}, true, {-1, -3}, -3},
    {21, "clamp", QT_TRANSLATE_NOOP("FunctionsModel", "clamp"), 3,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source"), QT_TRANSLATE_NOOP("FunctionsModel", "min"),
      QT_TRANSLATE_NOOP("FunctionsModel", "max")}, true, {-1, -3, -3}, -3},
    {22, "toggle", QT_TRANSLATE_NOOP("FunctionsModel", "toggle"), 1,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source")}, true, {30}, 30},
    {23, "latch SR", QT_TRANSLATE_NOOP("FunctionsModel", "latch SR"), 2,
     {QT_TRANSLATE_NOOP("FunctionsModel", "set source"), QT_TRANSLATE_NOOP("FunctionsModel", "reset source")}, true,
     {30, 30}, 30},
    {24, "integrate", QT_TRANSLATE_NOOP("FunctionsModel", "integrate"), 2,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source"), QT_TRANSLATE_NOOP("FunctionsModel", "reset source")}, true,
     {-1, 30}, -1},
    {25, "differentiate", QT_TRANSLATE_NOOP("FunctionsModel", "differentiate"), 1,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source")}, true, {-1}, -1},
    {26, "PID controller", QT_TRANSLATE_NOOP("FunctionsModel", "PID controller bipolar (-1.0\u00f71.0)"), 5,
     {QT_TRANSLATE_NOOP("FunctionsModel", "SP"), QT_TRANSLATE_NOOP("FunctionsModel", "PV"),
      QT_TRANSLATE_NOOP("FunctionsModel", "kP"), QT_TRANSLATE_NOOP("FunctionsModel", "kI"),
      QT_TRANSLATE_NOOP("FunctionsModel", "kD")}, true, {-1, -3, 0, 0, 0}, 10},
    {27, "PID controller unipolar", QT_TRANSLATE_NOOP("FunctionsModel", "PID controller unipolar (0.0\u00f71.0)"), 5,
     {QT_TRANSLATE_NOOP("FunctionsModel", "SP"), QT_TRANSLATE_NOOP("FunctionsModel", "PV"),
      QT_TRANSLATE_NOOP("FunctionsModel", "kP"), QT_TRANSLATE_NOOP("FunctionsModel", "kI"),
      QT_TRANSLATE_NOOP("FunctionsModel", "kD")}, true, {-1, -3, 0, 0, 0}, 10},
    {28, "time hysteresis two way", QT_TRANSLATE_NOOP("FunctionsModel", "delay two way"), 3,
     {QT_TRANSLATE_NOOP("FunctionsModel", "source"), QT_TRANSLATE_NOOP("FunctionsModel", "on delay"),
      QT_TRANSLATE_NOOP("FunctionsModel", "off delay")}, true, {30, 1, 1}, 30},
    {29, "NANto0", QT_TRANSLATE_NOOP("FunctionsModel", "NaN to 0"), 1, {"= ?"}, false, {-1}, -1},
    {30, "equation", QT_TRANSLATE_NOOP("FunctionsModel", "f(A,B,C,D,E)"), 5, {"A", "B", "C", "D", "E"}, false,
     {-1, -1, -1, -1, -1}, -1},
    {31, "map1D", QT_TRANSLATE_NOOP("FunctionsModel", "map 1D"), 1, {"x"}, false, {-1}, -1},
    {32, "map2D", QT_TRANSLATE_NOOP("FunctionsModel", "map 2D"), 2, {"x", "y"}, false, {-1, -1}, -1},
};
// clang-format on

const char* const kArgumentTypeKeys[FunctionCatalogueData::ArgumentTypeCount]
    = {"null", "constant", "channel", "projectInfo"};

} // namespace

namespace FunctionCatalogueData {

// The number is used directly as the index, so the rows must stay in ascending order without gaps:
// row 16 has to be the one whose number is 16. The pointer refers to static data, so callers never
// free it and it stays valid while the program runs.
const FunctionOperatorData_t* operatorData(int number)
{
    // The upper bound is exclusive: 32 is the last valid number and 33 gives null. The negative
    // check matters because operatorByKey reports an unknown key as -1.
    if (number < 0 || number >= OperatorCount)
        return nullptr;
    return &kFunctionOperators[number];
}

QString operatorKey(int number)
{
    const FunctionOperatorData_t* data = operatorData(number);
    // The key is returned untranslated because files store it, so changing a key in the table
    // would make operatorByKey miss the old spelling.
    return data ? QString::fromUtf8(data->key) : QString();
}

QString operatorDescription(int number)
{
    const FunctionOperatorData_t* data = operatorData(number);
    if (!data)
        return QString();
    // The text of operator 0 carries no translation mark in the table, so it is returned as it
    // stands instead of being looked up.
    if (number == 0)
        return QString::fromUtf8(data->description);
    // The context must match the one in the table's QT_TRANSLATE_NOOP marks. If no translation is
    // found, the source text itself comes back.
    return QCoreApplication::translate("FunctionsModel", data->description);
}

// Operands count from 0, so operatorLabel(16, 2) gives the third label of hysteresis, "0 if lower
// than".
QString operatorLabel(int number, int operand)
{
    const FunctionOperatorData_t* data = operatorData(number);
    // The limit is the row's own labelCount, not the array size of 5, because the entries after
    // the used ones are null. Operator 13 has one label, so operand 1 gives an empty string, and
    // operator 0 has none at all.
    if (!data || operand < 0 || operand >= data->labelCount)
        return QString();
    // Rows with worded labels set this flag. The others hold symbols or variable names such as "+"
    // or "A", which read the same in every language.
    if (data->labelsTranslated)
        return QCoreApplication::translate("FunctionsModel", data->labels[operand]);
    return QString::fromUtf8(data->labels[operand]);
}

// Reverse of operatorKey. The comparison is exact and case-sensitive, and it uses the key, not the
// description: "time hysteresis" gives 17, although that operator is described as "delay".
int operatorByKey(const QString& key)
{
    // Keys have to be unique, since the first matching row wins. They also have to stay plain
    // ASCII, because this side reads them as Latin-1 while operatorKey decodes UTF-8.
    for (const FunctionOperatorData_t& data : kFunctionOperators)
        if (key == QLatin1String(data.key))
            return data.number;
    // Zero cannot stand for a miss here, as it is the number of a real operator.
    return -1;
}

QString argumentTypeKey(int type)
{
    // "unknown" is not in the key table, so it does not survive a round trip: type 7 becomes
    // "unknown", which argumentTypeByKey turns into 0.
    if (type < 0 || type >= ArgumentTypeCount)
        return QStringLiteral("unknown");
    return QString::fromLatin1(kArgumentTypeKeys[type]);
}

int argumentTypeByKey(const QString& key)
{
    // The position in the array is the type number, so reordering the keys would change the
    // meaning of every stored number.
    for (int i = 0; i < ArgumentTypeCount; ++i)
        if (key == QLatin1String(kArgumentTypeKeys[i]))
            return i;
    // Type 0 is also the result for the key "null", so a caller cannot tell an unrecognised key
    // from a real null operand.
    return 0;
}

} // namespace FunctionCatalogueData
