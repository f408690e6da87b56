#pragma once
// The thirteen request priorities of the UDS channels: a priority is an index
// into both lists. "1/n" with divisor n means one request cycle in n; index 0
// ("0/1", divisor 0) is never requested. The texts are shown untranslated.

#include <QList>
#include <QString>
#include <QStringList>

class RatioLabelTable
{
public:
    static constexpr int Count = 13;

    static const RatioLabelTable& instance();

    const QStringList labels;
    const QList<int> divisors;

private:
    RatioLabelTable();
};
