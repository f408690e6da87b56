/*
 * Checks a registry against rows of expected values and reads what tabs and drop-downs currently
 * show. A test first calls runPass to declare the settings, then checkDeclaration for each row,
 * which goes through the instances and hands each to checkInstance. Failures are reported through
 * QTest macros, which return only from the function they stand in. The remaining helpers just read
 * widgets and answer with null, false or an empty list when something is absent.
 */
#include "SchemaPagesTestUtil.h"

#include "DynoTestFixture.h"
#include "app/access/ACMTabWidget.h"
#include "dyno/DynoSetting.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace SchemaPagesTestUtil {

void runPass(DynoTestFixture& fixture)
{
    fixture.registry().slot_initChannelsAndSettings();
}

namespace {

// A double spin box rounds its range to its decimals (1e-10 becomes 0 with 7).
double shownDecimals(double value, int decimals)
{
    // Negative decimals mean no rounding, and an infinite range end is passed through as it is.
    if (decimals < 0 || std::isinf(value))
        return value;
    // With 7 decimals, 0.12345678 becomes 1234567.8, rounds to 1234568 and comes back as
    // 0.1234568.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

void checkRange(double actualMin, double actualMax, const DeclarationRow& row, int decimals = -1)
{
    // Each end is tested separately, so a row may fix only one of them.
    if (!std::isnan(row.minimum))
        VARNIX_FUZZY_COMPARE_D(actualMin, shownDecimals(row.minimum, decimals), 1e-12);
    if (!std::isnan(row.maximum))
        VARNIX_FUZZY_COMPARE_D(actualMax, shownDecimals(row.maximum, decimals), 1e-12);
}

void checkInstance(DynoSetting* s, const DeclarationRow& row, int instance)
{
    // Single settings have no %1, and calling arg on such a pattern would make Qt print a warning.
    // Instance 2 of "roller_%1_diameter" gives "roller_2_diameter".
    const QString key = QString::fromLatin1(row.keyPattern).contains(QLatin1String("%1"))
        ? QString::fromLatin1(row.keyPattern).arg(instance)
        : QString::fromLatin1(row.keyPattern);
    QCOMPARE(s->instance, instance);
    QCOMPARE(s->keyPattern, QString::fromLatin1(row.keyPattern));
    QCOMPARE(s->key, key);
    QCOMPARE(s->label, QString::fromUtf8(row.label));
    QCOMPARE(int(s->widgetType), int(row.widgetType));
    QVERIFY(s->widget);
    QCOMPARE(s->widget->objectName(), QStringLiteral("DynoSetting/") + key);
    QCOMPARE(s->widget->toolTip(), QString::fromUtf8(row.toolTip));
    // isVisibleTo works without a shown window. Only hidden rows are checked; a row with hidden
    // set to false accepts either state.
    if (row.hidden)
        QVERIFY2(!s->widget->isVisibleTo(s->widget->parentWidget()), qPrintable(key));

    const QVariant value = s->getValue();
    switch (row.widgetType) {
    case WidgetSpinBox: {
        auto* box = qobject_cast<QSpinBox*>(s->widget);
        QVERIFY(box);
        checkRange(box->minimum(), box->maximum(), row);
        QCOMPARE(value.toInt(), row.defaultValue.toInt());
        break;
    }
    case WidgetDoubleSpinBox: {
        auto* box = qobject_cast<QDoubleSpinBox*>(s->widget);
        QVERIFY(box);
        // The 7 here and in the next call belong together, as the expected range is rounded to the
        // decimals of the box.
        QCOMPARE(box->decimals(), 7);
        checkRange(box->minimum(), box->maximum(), row, 7);
        VARNIX_FUZZY_COMPARE_D(value.toDouble(), row.defaultValue.toDouble(), 1e-12);
        break;
    }
    case WidgetSpinBoxWithUnit: {
        auto* box = qobject_cast<SpinBoxWithUnit*>(s->widget);
        QVERIFY(box);
        // Range ends in the row are in SI units, whatever unit the box displays.
        checkRange(box->minimumSI(), box->maximumSI(), row);
        if (row.quantity >= 0)
            QCOMPARE(int(box->getQuantity()), row.quantity);
        VARNIX_FUZZY_COMPARE_D(value.toDouble(), row.defaultValue.toDouble(), 1e-9);
        break;
    }
    case WidgetLineEdit:
        QVERIFY(qobject_cast<QLineEdit*>(s->widget));
        QCOMPARE(value.toString(), row.defaultValue.toString());
        break;
    case WidgetComboBox:
        QVERIFY(qobject_cast<QComboBox*>(s->widget));
        QCOMPARE(value.toInt(), row.defaultValue.toInt());
        break;
    case WidgetCheckBox:
        QVERIFY(qobject_cast<QCheckBox*>(s->widget));
        QCOMPARE(value.toBool(), row.defaultValue.toBool());
        break;
    case WidgetQuantityComboBox:
        QVERIFY(qobject_cast<QuantityComboBox*>(s->widget));
        QCOMPARE(value.toInt(), row.defaultValue.toInt());
        break;
    default:
        break; // characteristics and operands take no default
    }
}

} // namespace

void checkDeclaration(DynoSettings& registry, const DeclarationRow& row)
{
    QVERIFY2(registry.isDeclared(row.id), qPrintable(QString::number(row.id)));
    QCOMPARE(registry.instanceCount(row.id), row.countOnCode1);
    for (int i = 0; i < row.countOnCode1; ++i) {
        DynoSetting* s = registry.getSetting(row.id, i);
        QVERIFY(s);
        checkInstance(s, row, i);
        // A failed check leaves only checkInstance, so the loop has to stop itself here.
        if (QTest::currentTestFailed())
            return;
        // Every instance of these pages is laid out on code 1.
        QCOMPARE(s->maxInstanceCount, row.capacity);
    }
    // Looks one past the end: with a count of 2, instances 0 and 1 exist and 2 must not.
    QVERIFY(!registry.getSetting(row.id, row.countOnCode1));
}

QTabWidget* instanceTabsOf(QWidget* editor)
{
    // Starts at the parent, so an editor that is itself a tab widget is not returned; the nearest
    // enclosing one is.
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs;
    }
    return nullptr;
}

QTabWidget* groupTabs(DynoSettings& registry, const QString& title, int* indexInSettingsTabs)
{
    ACMTabWidget* tabs = registry.getSettingsTabs();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title) {
            // Written only on a match, and even if the page is not a QTabWidget and null is
            // returned.
            if (indexInSettingsTabs)
                *indexInSettingsTabs = i;
            return qobject_cast<QTabWidget*>(tabs->widget(i));
        }
    }
    return nullptr;
}

QStringList tabTitles(const QTabWidget* tabs)
{
    QStringList titles;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

bool optionShown(QComboBox* combo, int option)
{
    auto* view = combo ? qobject_cast<QListView*>(combo->view()) : nullptr;
    // The range test comes before isRowHidden, so an invalid index counts as not shown.
    return view && option >= 0 && option < combo->count() && !view->isRowHidden(option);
}

QList<int> shownOptions(QComboBox* combo)
{
    QList<int> shown;
    for (int i = 0; combo && i < combo->count(); ++i) {
        if (optionShown(combo, i))
            shown << i;
    }
    return shown;
}

bool rowShown(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    if (!s || !s->widget)
        return false;
    QWidget* page = s->widget->parentWidget();
    QLabel* label = formLabelOf(s->widget);
    // An editor without a form label still counts as shown, unlike in ReactionsTestUtil::rowShown.
    return s->widget->isVisibleTo(page) && (!label || label->isVisibleTo(page));
}

} // namespace SchemaPagesTestUtil
