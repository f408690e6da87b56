#pragma once
// The fixed data of the function operators and of the operand kinds: keys as
// files store them, descriptions and operand labels marked for translation in
// context "FunctionsModel" and translated only when read.

#include <QString>

struct FunctionOperatorData_t
{
    int number;
    const char* key;         // stored in files, never translated
    const char* description; // translated unless the operator is 0
    int labelCount;
    const char* labels[5];
    bool labelsTranslated;
    int operandQuantities[5]; // -1 any, -3 as operand A, n >= 0 fixed quantity
    int resultQuantity;
};

namespace FunctionCatalogueData {

constexpr int OperatorCount = 33;
constexpr int ArgumentTypeCount = 4;

// Null for a number outside 0..32.
const FunctionOperatorData_t* operatorData(int number);
// Empty for a number outside the catalogue.
QString operatorKey(int number);
QString operatorDescription(int number);
// Label of operand `operand` (0 = A); empty when the operator has no such operand.
QString operatorLabel(int number, int operand);
// -1 for a key no operator has.
int operatorByKey(const QString& key);

// "null", "constant", "channel", "projectInfo"; "unknown" for any other number.
QString argumentTypeKey(int type);
// 0 (null) for a key outside the table.
int argumentTypeByKey(const QString& key);

} // namespace FunctionCatalogueData
