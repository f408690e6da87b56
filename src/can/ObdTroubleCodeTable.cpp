/*
 * Answers lookups on trouble codes from one catalogue built on first use. catalogue() sets the
 * fixed category and subsystem names, reads the descriptions from a Qt resource and expands the
 * four range strings into one sorted map per leading letter. The range strings decide which codes
 * exist and the resource only supplies their text: a listed code without a line gets an empty
 * description, and a line for an unlisted code is dropped. The public lookups read from that
 * shared object, which is constant once built.
 */
#include "can/ObdTroubleCodeTable.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

// The codes of each map as ranges; the descriptions come from a resource.
// P codes.
const char* const pKeys
    = "P0010-P0016, P0020-P0025, P0030-P0038, P0042-P0044, P0050-P0052, P0056-P0058, P0062-P0068, "
      "P0070-P0086, P0100-P0126, P0128, P0130-P0147, P0150-P0167, P0169-P0296, P0300-P0313, P0315, P0318, "
      "P0320-P0344, P0350-P0362, P0370-P0382, P0385-P0389, P0400-P0408, P0410-P0424, P0430-P0434, "
      "P0440-P0455, P0460-P0485, P0496, P0500-P0503, P0505-P0507, P0510, P0512, P0520-P0523, P0526, "
      "P0530-P0534, P0550-P0554, P0560-P0571, P0573-P0576, P0578-P0580, P0600-P0610, P0615-P0617, "
      "P0620-P0622, P0625-P0626, P0628-P0629, P0638, P0641, P0645-P0647, P0650-P0651, P0654-P0656, "
      "P0660-P0662, P0685, P0691-P0694, P0700-P0728, P0730-P0736, P0740-P0774, P0780-P0790, P0801, "
      "P0803-P0804, P0850, P0856, P0894, P0897, P0962-P0963, P0966-P0967, P0970-P0971, P0973-P0974, "
      "P0976-P0977, P0979-P0980, P0982-P0983, P0985-P0986, P1031-P1032, P1101, P1105-P1109, P1111-P1122, "
      "P1125, P1130-P1141, P1143-P1145, P1153-P1159, P1161, P1163-P1165, P1170-P1172, P1185-P1191, "
      "P1200-P1203, P1211-P1212, P1214-P1222, P1225, P1228, P1231, P1234, P1237, P1240, P1243, P1245, "
      "P1250, P1257-P1258, P1260, P1270-P1278, P1280-P1283, P1285-P1288, P1300, P1305, P1310, P1315, "
      "P1320-P1324, P1335-P1336, P1345-P1346, P1350-P1368, P1370-P1372, P1374-P1377, P1380-P1381, "
      "P1390-P1399, P1403-P1410, P1415-P1416, P1418, P1420-P1421, P1423, P1431-P1433, P1441-P1442, "
      "P1450-P1451, P1460, P1480-P1484, P1500-P1504, P1508-P1511, P1514-P1548, P1551, P1554-P1555, "
      "P1558-P1588, P1599-P1615, P1617, P1619-P1647, P1650-P1658, P1660-P1667, P1669-P1677, P1680-P1687, "
      "P1689-P1696, P1700-P1701, P1705, P1719, P1740, P1743, P1760, P1779-P1781, P1790-P1793, P1795, "
      "P1800-P1801, P1804, P1810-P1820, P1822-P1823, P1825-P1826, P1831-P1837, P1842-P1845, P1847, "
      "P1850-P1853, P1860, P1864-P1868, P1870-P1871, P1873-P1875, P1884, P1886-P1887, P1890-P1895, "
      "P2008-P2010, P2066-P2068, P2096-P2101, P2105, P2107-P2108, P2119-P2123, P2125, P2127-P2128, P2135, "
      "P2138, P2176, P2500-P2501, P2535, P2610, P2763-P2764, P3000, P2A00-P2A01";

// C codes.
const char* const cKeys
    = "C0000, C0035, C0040-C0041, C0045-C0046, C0050-C0051, C0060, C0065, C0070, C0075, C0080, C0085, "
      "C0090, C0095, C0110, C0121, C0128, C0141, C0146, C0151, C0156, C0161, C0221-C0223, C0225-C0227, "
      "C0229, C0235-C0238, C0241, C0245, C0254, C0265-C0269, C0271-C0274, C0279, C0281, C0283-C0284, "
      "C0286-C0288, C0290-C0292, C0297-C0298, C0300, C0305-C0306, C0308-C0310, C0315, C0321, C0323-C0324, "
      "C0327, C0357, C0359, C0362, C0367, C0374, C0376, C0379, C0387, C0472-C0473, C0495, C0498-C0499, "
      "C0503-C0504, C0550, C0559, C0563, C0577-C0579, C0582-C0584, C0587-C0589, C0592-C0594, C0611, C0615, "
      "C0620, C0625, C0628, C0630, C0635, C0638, C0640, C0643, C0655, C0657-C0658, C0660, C0662-C0663, "
      "C0665, C0690-C0691, C0693, C0695-C0696, C0710, C0750, C0755, C0760, C0765, C0800, C0896";

// B codes.
const char* const bKeys
    = "B0001, B0004-B0005, B0012-B0014, B0016-B0018, B0022, B0024, B0026, B0028-B0030, B0035-B0038, "
      "B0040-B0045, B0051, B0053, B0057-B0059, B0061-B0062, B0064-B0066, B0068-B0071, B0073-B0075, "
      "B0077-B0082, B0086-B0088, B0090-B0095, B0100-B0105, B0109-B0114, B0126, B0130-B0131, B0145, "
      "B0159-B0160, B0162, B0164, B0169, B0174, B0179, B0183-B0184, B0188-B0189, B0229, B0248-B0249, B0263, "
      "B0268-B0269, B0283, B0285-B0286, B0408-B0409, B0414, B0418-B0419, B0423-B0424, B0428-B0429, B0510, "
      "B0515, B0520, B0530, B0532-B0533, B0540, B0560, B0688-B0689, B0728-B0729, B0733-B0734, B0738-B0739, "
      "B0748-B0749, B0768, B0770, B0775, B0780, B0785, B0790, B0846, B0856, B0951, B1000-B1001, B1004, "
      "B1007-B1009, B1013-B1019, B1021-B1026, B1035-B1036, B1045, B1051, B1053-B1055, B1061, B1071, "
      "B1115-B1117, B1121-B1122, B1124-B1126, B1131-B1132, B1134-B1136, B1141-B1142, B1144-B1148, "
      "B1151-B1153, B1155, B1159-B1161, B1163, B1171, B1200-B1220, B1222-B1229, B1231-B1939, B1941-B1999, "
      "B2075, B2080, B2085, B2090, B2100-B2120, B2122-B2124, B2128-B2136, B2139-B2170, B2172, B2174-B2188, "
      "B2190, B2194-B2217, B2219-B2252, B2300-B2306, B2310-B2355, B2357, B2362-B2369, B2373-B2375, "
      "B2380-B2381, B2384-B2385, B2401-B2406, B2416, B2419-B2420, B2422, B2425-B2485, B2487, B2489-B2496, "
      "B2499-B2520, B2523-B2536, B2539-B2540, B2543-B2546, B2550, B2553-B2571, B2575, B2577-B2578, "
      "B2580-B2606, B2610, B2615, B2620, B2622-B2623, B2625, B2627-B2628, B2641, B2645-B2647, B2662, B2697, "
      "B2700-B2704, B2707-B2708, B2710-B2711, B2719, B2725, B2732, B2734, B2743, B2750, B2752-B2753, B2757, "
      "B2762, B2767, B2772, B2780-B2783, B2805, B2810, B2815, B2853, B2858, B2860, B2862, B2873, B2878, "
      "B2880, B2882, B2891, B2904, B2947-B2948, B2955, B2957-B2958, B2960-B2961, B2965, B3028-B3029, B3031, "
      "B3033, B3055, B3060, B3064, B3069, B3108-B3109, B3127-B3128, B3132-B3133, B3137-B3138, B3142, B3147, "
      "B3152, B3157, B3172, B3177, B3182, B3187, B3192, B3197, B3203, B3282, B3287, B3292, B3377, B3382, "
      "B3387, B3392, B3397, B3410, B3420, B3452, B3457, B3462, B3467, B3472, B3477, B3482, B3517, B3522, "
      "B3527, B3531, B3642, B3702-B3703, B3708, B3713, B3717-B3718, B3722-B3723, B3761, B3770, B3793, "
      "B3801-B3802, B3808-B3811, B3819-B3824, B3832-B3833, B3905, B3935";

// U codes.
const char* const uKeys = "U0001-U0235, U0300-U0331, U0400-U0431";

// All tables sit in one object so that a single static initialisation builds them together.
struct Catalogue_t
{
    QMap<QChar, QString> categories;
    // Keyed by the third character of a code; the dialog asks for it with P codes only.
    QMap<QChar, QString> subsystems;
    // This map and the three after it go from the full five-character code to its description;
    // codes() picks one by the leading letter.
    QMap<QString, QString> p;
    QMap<QString, QString> c;
    QMap<QString, QString> b;
    QMap<QString, QString> u;
};

// Every code of a list such as "P0010-P0016, P0128, P2A00-P2A01": a range counts
// its last four characters (or, with a letter in third place, its last two) upward.
QStringList expandKeys(const char* list)
{
    QStringList keys;
    // Adjacent string literals are joined with nothing between them, so each source line of a
    // range string needs its closing ", ". Without it two items would fuse into one.
    const QStringList items = QString::fromLatin1(list).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            keys.append(item);
            continue;
        }
        const QString first = item.left(dash);
        const QString last = item.mid(dash + 1);
        // Number of leading characters kept as they stand. P0010-P0016 keeps "P" and counts 10 to
        // 16 in four digits. P2A00-P2A01 keeps "P2A" and counts 0 to 1 in two digits, because
        // toInt() on "2A00" would fail and return 0.
        const int fixed = first.at(2).isDigit() ? 1 : 3;
        const int width = 5 - fixed;
        const int from = first.mid(fixed).toInt();
        // Only the number of the range's end is used; the prefix comes from its start, so both
        // ends must share it. An end below the start adds no codes.
        const int to = last.mid(fixed).toInt();
        // Counting is decimal, so a range never produces codes with the digits A to F. The zero
        // fill puts back what toInt() dropped: 10 in width 4 gives "0010", hence P0010.
        for (int number = from; number <= to; ++number)
            keys.append(first.left(fixed) + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')));
    }
    return keys;
}

// Lines "code<TAB>description"; a later line for a code replaces an earlier one.
QHash<QString, QString> readDescriptions()
{
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/resources/can/obdTroubleCodes.txt"));
    // On failure the codes still exist, but with empty descriptions. The catalogue is built once,
    // so the read is not tried again while the program runs.
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << Q_FUNC_INFO << "cannot open" << file.fileName();
        return texts;
    }
    // Only the line feed is removed; with CRLF line ends a carriage return would stay at the end
    // of each description.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        // Skips blank lines, lines without a tab and lines with nothing before it. The first tab
        // separates, so any later tab belongs to the description.
        if (tab > 0)
            texts.insert(line.left(tab), line.mid(tab + 1));
    }
    return texts;
}

void fillCodes(QMap<QString, QString>& map, const char* keys, const QHash<QString, QString>& texts)
{
    // The key is inserted even if texts has no entry for it, with a null string as its value. A
    // code covered by two ranges ends up in the map once.
    for (const QString& key : expandKeys(keys))
        map.insert(key, texts.value(key));
}

const Catalogue_t& catalogue()
{
    // The lambda runs on the first call only, and C++ makes other threads that arrive meanwhile
    // wait for it. The first lookup therefore bears the cost of reading the resource and expanding
    // the ranges.
    static const Catalogue_t built = [] {
        Catalogue_t table;
        table.categories = {{QLatin1Char('P'), QStringLiteral("Powertrain")},
                            {QLatin1Char('C'), QStringLiteral("Chassis")},
                            {QLatin1Char('B'), QStringLiteral("Body")},
                            {QLatin1Char('U'), QStringLiteral("Network")}};
        // Characters without an entry, such as '9' or 'A', make subsystemName return a null
        // string.
        table.subsystems = {
            {QLatin1Char('0'), QStringLiteral("Fuel and air metering and auxiliary emission controls")},
            {QLatin1Char('1'), QStringLiteral("Fuel and air metering")},
            {QLatin1Char('2'), QStringLiteral("Fuel and air metering (injector circuit)")},
            {QLatin1Char('3'), QStringLiteral("Ignition systems or misfires")},
            {QLatin1Char('4'), QStringLiteral("Auxiliary emission controls")},
            {QLatin1Char('5'), QStringLiteral("Vehicle speed control and idle control systems")},
            {QLatin1Char('6'), QStringLiteral("Computer and output circuit")},
            {QLatin1Char('7'), QStringLiteral("Transmission")},
            {QLatin1Char('8'), QStringLiteral("Transmission")},
        };
        // Read once for all four fills; the hash goes away when the lambda returns, and the maps
        // keep the strings they took.
        const QHash<QString, QString> texts = readDescriptions();
        fillCodes(table.p, pKeys, texts);
        fillCodes(table.c, cKeys, texts);
        fillCodes(table.b, bKeys, texts);
        fillCodes(table.u, uKeys, texts);
        return table;
    }();
    return built;
}

} // namespace

QString ObdTroubleCodeTable::categoryName(QChar letter, const QString& defaultText)
{
    // The match is case-sensitive: 'P' gives "Powertrain", while 'p' or 'X' gives defaultText.
    return catalogue().categories.value(letter, defaultText);
}

QString ObdTroubleCodeTable::subsystemName(QChar character)
{
    return catalogue().subsystems.value(character);
}

QString ObdTroubleCodeTable::description(const QString& code)
{
    // An empty code has no first character to choose a map by, and at(0) would be out of range.
    if (code.isEmpty())
        return QString();
    // P0301 is sought among the P codes. An unknown letter and an unlisted code both give a null
    // string, the same as a listed code without a description line, so the result can't tell these
    // cases apart.
    return codes(code.at(0)).value(code);
}

const QMap<QChar, QString>& ObdTroubleCodeTable::categories()
{
    // The reference stays valid and its content fixed, since nothing changes the catalogue after
    // it is built.
    return catalogue().categories;
}

const QMap<QChar, QString>& ObdTroubleCodeTable::subsystems()
{
    return catalogue().subsystems;
}

const QMap<QString, QString>& ObdTroubleCodeTable::codes(QChar letter)
{
    // Static so that the default branch can return a reference that outlives the call; a letter
    // other than P, C, B or U thus gives an empty map.
    static const QMap<QString, QString> none;
    const Catalogue_t& table = catalogue();
    switch (letter.unicode()) {
    case 'P':
        return table.p;
    case 'C':
        return table.c;
    case 'B':
        return table.b;
    case 'U':
        return table.u;
    default:
        return none;
    }
}
