#pragma once
// Helpers of the schema page tests: one declaration row checked against the
// registry after the full declaration pass, and small views on tabs, rows and
// combo-box drop-downs.

#include "dyno/DynoSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QTabWidget;
class QWidget;
class DynoTestFixture;

namespace SchemaPagesTestUtil {

// One declared setting as the page table gives it. NaN range ends are not
// checked; -1 quantity is not checked.
struct DeclarationRow
{
    DynoSettingId id;
    const char* keyPattern;
    const char* label;
    const char* toolTip;
    DynoSettingWidgetType widgetType;
    QVariant defaultValue; // invalid: not checked (characteristics, operands)
    double minimum;
    double maximum;
    int quantity;
    bool hidden;
    int countOnCode1;
    int capacity;
};

// Runs the declaration pass on the fixture's registry.
void runPass(DynoTestFixture& fixture);

// Compares every instance of the row's setting with the row (QTest failures).
void checkDeclaration(DynoSettings& registry, const DeclarationRow& row);

// The tab widget holding the instance page of an editor, or null.
QTabWidget* instanceTabsOf(QWidget* editor);
// The group tab widget of a page in the SETTINGS tab widget, found by its title.
QTabWidget* groupTabs(DynoSettings& registry, const QString& title, int* indexInSettingsTabs = nullptr);
QStringList tabTitles(const QTabWidget* tabs);

// Whether the drop-down list of the combo box shows the option.
bool optionShown(QComboBox* combo, int option);
// Indexes of the options the drop-down shows.
QList<int> shownOptions(QComboBox* combo);
// Editor and form label of the setting instance would be visible with their page.
bool rowShown(DynoSettings& registry, DynoSettingId id, int instance);

} // namespace SchemaPagesTestUtil
