/*
 * Names controller registers for debug output. registerList() mixes single entries with numbered
 * runs made by appendSeries(), controllerRegisterNames() folds the pairs into a map on its first
 * call, and the stream operator looks a register up there. The map is filled in list order, so the
 * order of entries matters wherever two share a number.
 */
#include "lib/ControllerRegister.h"

#include <QDebug>
#include <QList>
#include <QPair>

namespace {

using Pair = QPair<int, QString>;

// count numbered names from first, the placeholder counted from 1.
void appendSeries(QList<Pair>& list, int first, int count, const char* pattern)
{
    // A pattern must not have a digit right after %1: arg() reads up to two digits as the marker's
    // number, so "%10" would mean marker 10.
    for (int i = 0; i < count; ++i)
        list.append({first + i, QString::fromLatin1(pattern).arg(i + 1)});
}

// The numbers have gaps, such as 14 to 31, 43 and 50; a register in a gap gets no entry and prints
// as the fallback text.
QList<Pair> registerList()
{
    QList<Pair> list{
        {0, QStringLiteral("null")},
        {1, QStringLiteral("echo")},
        {2, QStringLiteral("reset")},
        {3, QStringLiteral("deviceInfo")},
        {4, QStringLiteral("firmwarePage")},
        {5, QStringLiteral("firmwareContent")},
        {6, QStringLiteral("firmwareConfirmCRC")},
        {7, QStringLiteral("firmwareFlashError")},
        {8, QStringLiteral("flag_startOfTransmission")},
        {9, QStringLiteral("flag_spiOutputBufferFull")},
        {10, QStringLiteral("enterBootloader")},
        {11, QStringLiteral("hardwareRevision")},
        {12, QStringLiteral("hardwareVersion")},
        {13, QStringLiteral("flag_spiInputBufferFull")},
        {32, QStringLiteral("lastProtectedReg")},
        {33, QStringLiteral("bye")},
        {34, QStringLiteral("readUserPageWord")},
        {35, QStringLiteral("writeUserPageWord")},
        {36, QStringLiteral("commitUserPageWrite")},
        {37, QStringLiteral("userPageWord")},
        {38, QStringLiteral("debug")},
        {39, QStringLiteral("canBus0Status")},
        {40, QStringLiteral("canBus1Status")},
        {41, QStringLiteral("sync")},
        {42, QStringLiteral("selftest")},
        {44, QStringLiteral("configAddress")},
        {45, QStringLiteral("configValue")},
        {46, QStringLiteral("canData0")},
        {47, QStringLiteral("canData1")},
        {48, QStringLiteral("canTimestamp")},
        {49, QStringLiteral("canId")},
        {51, QStringLiteral("systemPerformance")},
        {52, QStringLiteral("debugRead")},
    };
    // Gives freq1_data at 55 up to freq5_data at 59; the next entry is 61, so 60 stays unnamed.
    appendSeries(list, 55, 5, "freq%1_data");
    list.append({61, QStringLiteral("ain1_2")});
    list.append({62, QStringLiteral("ain3_4")});
    list.append({63, QStringLiteral("ain5_6")});
    list.append({64, QStringLiteral("ain7_8")});
    list.append({65, QStringLiteral("ain9_10")});
    list.append({66, QStringLiteral("ain11_12")});
    list.append({67, QStringLiteral("ainlc1_2")});
    list.append({68, QStringLiteral("ainlc3_4")});
    appendSeries(list, 69, 4, "ainlcV2_%1");
    list.append({73, QStringLiteral("accPID_output")});
    list.append({74, QStringLiteral("speedPID_output")});
    list.append({75, QStringLiteral("torquePID_output")});
    list.append({76, QStringLiteral("ainPID_output1")});
    list.append({77, QStringLiteral("ainPID_output2")});
    // Four runs back to back: 78 to 81, 82 to 85, 86 to 89 and 90 to 95. Raising a count without
    // moving the next start would let the following run overwrite the surplus names.
    appendSeries(list, 78, 4, "accPID_%1_SP");
    appendSeries(list, 82, 4, "speedPID_%1_SP");
    appendSeries(list, 86, 4, "torquePID_%1_SP");
    appendSeries(list, 90, 6, "ainPID_%1_SP");
    list.append({101, QStringLiteral("diagVcc_diag5V")});
    list.append({102, QStringLiteral("diag12V_diag24V")});
    list.append({104, QStringLiteral("tcCh1_2")});
    list.append({105, QStringLiteral("tcCh3_4")});
    list.append({106, QStringLiteral("tcCh5_6")});
    list.append({107, QStringLiteral("tcCh7_8")});
    list.append({108, QStringLiteral("writeFirst")});
    // Starts at 108 again, so pwmArgument1 replaces writeFirst in the map; this run must stay
    // after that entry for its name to win.
    appendSeries(list, 108, 4, "pwmArgument%1");
    list.append({120, QStringLiteral("analogOutputArgument1")});
    list.append({121, QStringLiteral("analogOutputArgument2")});
    // Ends at 129, right before the next run at 130 to 133; 134 to 136 have no name.
    appendSeries(list, 124, 6, "ainPID_SP%1");
    appendSeries(list, 130, 4, "torquePID_SP%1");
    appendSeries(list, 137, 4, "bcTorqueTarget%1");
    appendSeries(list, 141, 4, "bcRotSpeedTarget%1");
    appendSeries(list, 145, 4, "bcRotAccTarget%1");
    list.append({163, QStringLiteral("writeEnd")});
    return list;
}

} // namespace

const QMap<quint8, QString>& controllerRegisterNames()
{
    // A function-local static is initialised once, even if several threads make the first call
    // together.
    static const QMap<quint8, QString> names = [] {
        QMap<quint8, QString> map;
        // In list order: a later pair replaces an earlier one of the same number.
        for (const Pair& pair : registerList())
            map.insert(quint8(pair.first), pair.second);
        return map;
    }();
    return names;
}

QDebug operator<<(QDebug debug, ControllerRegister reg)
{
    debug << controllerRegisterNames().value(quint8(reg), QStringLiteral("unknown register name"));
    return debug;
}
