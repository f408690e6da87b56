#pragma once
// The catalogue of OBD-II trouble codes: category and powertrain subsystem
// names and a one-line description per code. Built on first lookup, read-only
// afterwards; lookups compare exactly (no trimming, no case folding).

#include <QChar>
#include <QMap>
#include <QString>

class ObdTroubleCodeTable
{
public:
    // The name of the category letter, or defaultText for any other character.
    static QString categoryName(QChar letter, const QString& defaultText);
    // The subsystem of the third character of a P code; empty when it has none.
    static QString subsystemName(QChar character);
    // Empty for a code the catalogue does not hold.
    static QString description(const QString& code);

    // The whole maps, for checks over the catalogue.
    static const QMap<QChar, QString>& categories();
    static const QMap<QChar, QString>& subsystems();
    // The code map of a category letter; an empty map for any other character.
    static const QMap<QString, QString>& codes(QChar letter);
};
