#pragma once
// One entry of a function list's operator catalogue, with its texts already
// translated. The fixed data it is made from is FunctionCatalogueData.

#include <QList>
#include <QString>
#include <QStringList>

struct OperatorInfo
{
    QString key; // stored in files, never translated
    QString description;
    QStringList operandLabels; // one per operand the operator reads, A first
    // -1 any quantity, -3 the quantity of operand A, n >= 0 that quantity.
    QList<int> operandQuantities;
    int resultQuantity = -1;
};
