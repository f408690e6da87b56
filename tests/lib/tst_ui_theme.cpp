// Theme colours, colour arithmetic, style-sheet helpers, fonts and icons.

#include "TestMain.h"
#include "lib/Globals.h"
#include <QFontDatabase>
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/AppIcons.h"
#include "lib/ui/ColorScience.h"
#include "lib/ui/DeferredIconEngine.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "lib/ui/SvgIconEngine.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using SetFn = void (*)(QWidget*, const QColor&);
using ResetFn = void (*)(QWidget*);
// These declarations let the test tables store function pointers and palette enums as column types
// for QFETCH.
Q_DECLARE_METATYPE(SetFn)
Q_DECLARE_METATYPE(ResetFn)
Q_DECLARE_METATYPE(QPalette::ColorRole)
Q_DECLARE_METATYPE(QPalette::ColorGroup)

namespace {

// Returns the lightness alone, on the scale of 0 to 1 that colorToLab uses.
float labL(const QColor& c)
{
    float L, a, b;
    colorToLab(c, L, a, b);
    return L;
}

QColor fromLab(float L, float a, float b)
{
    QColor c;
    labToColor(c, L, a, b);
    return c;
}

// Counts fully opaque pixels, so the half-transparent edges of smoothed shapes are left out. The
// sample is the first such pixel in reading order. It is not written when there is none, so
// callers check the count before they use it.
int opaquePixels(const QImage& image, QRgb* sample = nullptr)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255) {
                if (sample && n == 0)
                    *sample = p;
                ++n;
            }
        }
    return n;
}

} // namespace

// Theme colours, icons, fonts and mainWindow are global state that these tests change. init() puts
// the colours and mainWindow back before each test; a test that changes icons or the application
// font restores those itself.
class TestUiTheme : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a row never starts with the theme the
    // one before it left.
    void init()
    {
        mainWindow = nullptr;
        AppColors::useStyleSheets = false;
        AppColors::adaptForDarkTheme = false;
        AppColors::init(false);
    }
    void cleanup()
    {
        // Some tests point mainWindow at a window on their own stack. Clearing it here also covers
        // a test that a failed check ended early.
        mainWindow = nullptr;
        AppColors::useStyleSheets = false;
    }

    void luminanceAndTextColour_data()
    {
        QTest::addColumn<QColor>("color");
        // A luminance of -1 means that the row checks the text colour alone.
        QTest::addColumn<double>("luminance");
        QTest::addColumn<QColor>("text");
        QTest::newRow("white") << QColor(255, 255, 255) << 1.0 << QColor(Qt::black);
        QTest::newRow("black") << QColor(0, 0, 0) << 0.0 << QColor(Qt::white);
        QTest::newRow("amber") << QColor(219, 178, 43) << -1.0 << QColor(Qt::black);
        QTest::newRow("dark window") << QColor(53, 53, 53) << -1.0 << QColor(Qt::white);
        // 149 grey is just above 0.3, 148 just below.
        QTest::newRow("grey 149") << QColor(149, 149, 149) << -1.0 << QColor(Qt::black);
        // The limit of 0.3 falls between two neighbouring greys: 148 has a luminance of about
        // 0.2961 and 149 about 0.3005.
        QTest::newRow("grey 148") << QColor(148, 148, 148) << -1.0 << QColor(Qt::white);
    }
    void luminanceAndTextColour()
    {
        QFETCH(QColor, color);
        QFETCH(double, luminance);
        QFETCH(QColor, text);
        if (luminance >= 0)
            QVERIFY(qAbs(relativeLuminance(color) - luminance) < 1e-6);
        QCOMPARE(AppColors::textColorFor(color), text);
    }

    void luminanceMatchesFormula()
    {
        // The table must hold the WCAG linearisation, not an approximation.
        for (int v : {1, 10, 11, 100, 200, 254}) {
            const double x = v / 255.0;
            const double lin = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            QVERIFY2(qAbs(relativeLuminance(QColor(v, v, v)) - lin) < 1e-5, qPrintable(QString::number(v)));
            // For a grey the three channel weights add up to 1, so its luminance is the linear
            // value itself. Pure green shows its own weight, 0.7152, which a mix-up of channels
            // would change.
            QVERIFY(qAbs(relativeLuminance(QColor(0, v, 0)) - 0.7152 * lin) < 1e-5);
        }
    }

    void labRoundTrip_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::newRow("white") << QColor(255, 255, 255);
        QTest::newRow("black") << QColor(0, 0, 0);
        QTest::newRow("amber") << QColor(219, 178, 43);
        QTest::newRow("violet") << QColor(112, 4, 236);
        QTest::newRow("cyan") << QColor(36, 236, 253);
    }
    void labRoundTrip()
    {
        QFETCH(QColor, color);
        float L, a, b;
        colorToLab(color, L, a, b);
        // Lightness runs from 0 to 1 here, not from 0 to 100 as Lab values are often given.
        QVERIFY(L >= 0 && L <= 1);
        QColor back;
        labToColor(back, L, a, b);
        // Each channel is rounded to 8 bits on the way back, so it may be off by one step.
        QVERIFY2(qAbs(back.red() - color.red()) <= 1 && qAbs(back.green() - color.green()) <= 1
                     && qAbs(back.blue() - color.blue()) <= 1,
                 qPrintable(back.name()));
        // back starts as an invalid colour, so labToColor has to set the alpha as well as the
        // three channels.
        QCOMPARE(back.alpha(), 255);
    }

    void labOfWhite()
    {
        float L, a, b;
        colorToLab(Qt::white, L, a, b);
        QVERIFY(qAbs(L - 1.0f) < 1e-3);
        // White has no hue, so a and b have to be near zero. Their scale is wider than that of L,
        // hence the larger tolerance.
        QVERIFY(qAbs(a) < 0.05f);
        QVERIFY(qAbs(b) < 0.05f);
        QCOMPARE(fromLab(L, a, b), QColor(Qt::white));
        // Out-of-gamut values are clamped, not wrapped.
        const QColor clamped = fromLab(0.5f, 200.0f, -200.0f);
        QVERIFY(clamped.isValid());
        // QColor switches to its extended format when a component is set beyond 0..1. The plain
        // Rgb format shows that the values were limited before they were stored.
        QCOMPARE(clamped.spec(), QColor::Rgb);
        for (float c : {clamped.redF(), clamped.greenF(), clamped.blueF()})
            QVERIFY(c >= 0.0f && c <= 1.0f);
        // A strongly negative b means blue, so the blue channel has to end exactly at its upper
        // limit.
        QCOMPARE(clamped.blueF(), 1.0f);
    }

    // A lightness that suits the theme is kept, and any other is mirrored to 1 - L. On a light
    // theme a text lightness of 0.9 becomes 0.1 and 0.65 becomes 0.35, while 0.5 stays.
    // Backgrounds go the other way: on a light theme 0.2 is raised to 0.8.
    void adaptColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<float>("inL");
        QTest::addColumn<float>("outL");
        QTest::newRow("fg light: pale yellow darkened") << false << true << 0.9f << 0.1f;
        QTest::newRow("fg light: mid kept") << false << true << 0.5f << 0.5f;
        QTest::newRow("fg light: above limit, 1-L above limit") << false << true << 0.65f << 0.35f;
        QTest::newRow("fg dark: navy lightened") << true << true << 0.1f << 0.9f;
        QTest::newRow("fg dark: 0.3 to 0.7") << true << true << 0.3f << 0.7f;
        QTest::newRow("fg dark: light kept") << true << true << 0.8f << 0.8f;
        QTest::newRow("bg dark: light lowered") << true << false << 0.9f << 0.1f;
        QTest::newRow("bg light: dark raised") << false << false << 0.2f << 0.8f;
        QTest::newRow("bg light: light kept") << false << false << 0.7f << 0.7f;
    }
    void adaptColours()
    {
        QFETCH(bool, dark);
        QFETCH(bool, foreground);
        QFETCH(float, inL);
        QFETCH(float, outL);
        // The flag is set without switching the theme, since it is what tells the two adapt
        // functions which way to go.
        AppColors::adaptForDarkTheme = dark;
        // Light samples lean to yellow and dark ones to blue, because sRGB has room for those hues
        // at these lightnesses. A sample outside the gamut would be clamped and get another
        // lightness, which the next line rules out.
        const QColor in = fromLab(inL, 3.0f, inL > 0.5f ? 12.0f : -12.0f);
        QVERIFY(qAbs(labL(in) - inL) < 0.01f); // sample colour is in gamut
        const QColor out = foreground ? AppColors::adaptForeground(in) : AppColors::adaptBackground(in);
        QVERIFY2(qAbs(labL(out) - outL) < 0.015f, qPrintable(QString::number(labL(out))));
        // A colour that needs no change has to come back exactly, without the rounding of a trip
        // through Lab.
        if (qFuzzyCompare(inL, outL))
            QCOMPARE(out, in);
    }

    void palettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPalette::ColorGroup>("group");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("color");
        const auto A = QPalette::Active;
        const auto I = QPalette::Inactive;
        const auto D = QPalette::Disabled;
        // One row holds the expected colour of a role in both themes, and the loop below turns it
        // into two test rows.
        struct Row
        {
            const char* name;
            QPalette::ColorGroup g;
            QPalette::ColorRole r;
            QColor light, dark;
        };
        const Row rows[] = {
            {"Window", A, QPalette::Window, {255, 255, 255}, {53, 53, 53}},
            {"Window disabled", D, QPalette::Window, {255, 255, 255}, {53, 53, 53}},
            {"WindowText", I, QPalette::WindowText, {0, 0, 0}, {255, 255, 255}},
            {"WindowText disabled", D, QPalette::WindowText, {189, 189, 189}, {127, 127, 127}},
            {"Base", A, QPalette::Base, {255, 255, 255}, {42, 42, 42}},
            {"AlternateBase", A, QPalette::AlternateBase, {246, 246, 246}, {66, 66, 66}},
            {"ToolTipBase", A, QPalette::ToolTipBase, {255, 255, 219}, {53, 53, 53}},
            {"ToolTipText", A, QPalette::ToolTipText, {0, 0, 0}, {255, 255, 255}},
            {"Text", A, QPalette::Text, {0, 0, 0}, {255, 255, 255}},
            {"Text disabled", D, QPalette::Text, {189, 189, 189}, {127, 127, 127}},
            {"Dark", A, QPalette::Dark, {159, 159, 159}, {35, 35, 35}},
            {"Shadow", A, QPalette::Shadow, {118, 118, 118}, {20, 20, 20}},
            {"Button", A, QPalette::Button, {239, 239, 239}, {53, 53, 53}},
            {"ButtonText", A, QPalette::ButtonText, {0, 0, 0}, {255, 255, 255}},
            {"ButtonText disabled", D, QPalette::ButtonText, {189, 189, 189}, {127, 127, 127}},
            {"BrightText", A, QPalette::BrightText, {255, 255, 255}, {255, 0, 0}},
            {"Link", A, QPalette::Link, {0, 0, 255}, {42, 130, 218}},
            {"Highlight", A, QPalette::Highlight, {47, 140, 198}, {42, 130, 218}},
            {"Highlight disabled", D, QPalette::Highlight, {144, 144, 144}, {80, 80, 80}},
            {"HighlightedText", A, QPalette::HighlightedText, {255, 255, 255}, {0, 0, 0}},
            {"HighlightedText disabled", D, QPalette::HighlightedText, {255, 255, 255}, {127, 127, 127}},
        };
        for (const Row& r : rows) {
            // The theme is part of the row name, which keeps the names of the two rows apart in
            // the test output.
            QTest::newRow(qPrintable(QStringLiteral("light %1").arg(r.name))) << false << r.g << r.r << r.light;
            QTest::newRow(qPrintable(QStringLiteral("dark %1").arg(r.name))) << true << r.g << r.r << r.dark;
        }
        // The light palette uses the same grey for Light as for Shadow, which is not what the
        // role's name suggests.
        QTest::newRow("light Light is the Shadow grey") << false << A << QPalette::Light << QColor(118, 118, 118);
        QTest::newRow("dark Light is Qt's default")
            << true << A << QPalette::Light << QPalette().color(QPalette::Active, QPalette::Light);
    }
    void palettes()
    {
        QFETCH(bool, dark);
        QFETCH(QPalette::ColorGroup, group);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, color);
        const QPalette p = dark ? AppColors::darkPalette() : AppColors::lightPalette();
        QCOMPARE(p.color(group, role), color);
        // A role can have the right colour and still paint nothing if its brush has no pattern, so
        // the style is checked too.
        QCOMPARE(p.brush(group, role).style(), Qt::SolidPattern);
    }

    void themeSwitch()
    {
        // These values come from the light theme that init() has set up before this test.
        QCOMPARE(AppColors::darkTheme, false);
        QCOMPARE(AppColors::amberBackground, QColor(219, 178, 43));
        QCOMPARE(AppColors::errorTextColor, QColor(172, 21, 31));
        QCOMPARE(AppColors::blueAccent, QColor(4, 57, 251));
        QCOMPARE(AppColors::windowColor, QColor(255, 255, 255));
        QCOMPARE(AppColors::windowContrastColor, QColor(Qt::black));
        // This is the base colour made darker by a factor of 1.1, so white becomes a grey of about
        // 232. It is not the palette's AlternateBase, for which palettes() expects 246.
        QCOMPARE(AppColors::alternateBaseColor, QColor(255, 255, 255).darker(110));

        AppColors::init(true);
        QCOMPARE(AppColors::darkTheme, true);
        // Switching the theme also replaces the palette of the whole application, not just the
        // AppColors members.
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));
        QCOMPARE(AppColors::amberBackground, QColor(110, 86, 12));
        QCOMPARE(AppColors::amberForeground, QColor(219, 178, 43));
        QCOMPARE(AppColors::errorTextColor, QColor(253, 98, 101));
        QCOMPARE(AppColors::okTextColor, QColor(32, 227, 39));
        QCOMPARE(AppColors::greenBackground, QColor(6, 82, 9));
        QCOMPARE(AppColors::warningLowColor, QColor(3, 125, 150));
        QCOMPARE(AppColors::alarmLowColor, QColor(4, 57, 251));
        QCOMPARE(AppColors::blueAccent, QColor(4, 158, 241));
        QCOMPARE(AppColors::brightMagenta, QColor(253, 53, 253));
        QCOMPARE(AppColors::darkViolet, QColor(112, 4, 236));
        QCOMPARE(AppColors::grayColor, QColor(128, 128, 128));
        QCOMPARE(AppColors::windowColor, QColor(53, 53, 53));
        QCOMPARE(AppColors::baseColor, QColor(42, 42, 42));
        QCOMPARE(AppColors::windowTextColor, QColor(255, 255, 255));
        QCOMPARE(AppColors::windowContrastColor, QColor(Qt::white));
        // The stored luminance has to follow the contrast colour, which is now white with a
        // luminance of 1.
        QVERIFY(qAbs(AppColors::windowContrastLuminance - 1.0f) < 1e-6f);
        QCOMPARE(AppColors::alternateBaseColor, QColor(42, 42, 42).darker(110));

        // Going back has to restore the light values, so nothing of the dark theme may stick.
        AppColors::init(false);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(255, 255, 255));
        QCOMPARE(AppColors::amberBackground, QColor(219, 178, 43));
    }

    void contrastThreshold_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("contrast");
        QTest::newRow("just above 0.3") << QColor(149, 149, 149) << QColor(Qt::black);
        QTest::newRow("just below 0.3") << QColor(148, 148, 148) << QColor(Qt::white);
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    }
    void contrastThreshold()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, contrast);
        // Assigning windowColor does not update the values derived from it. updateLuminances() has
        // to follow, as it does here, before the contrast colour is read.
        AppColors::windowColor = window;
        AppColors::updateLuminances();
        QCOMPARE(AppColors::windowContrastColor, contrast);
        // The stored luminance belongs to the contrast colour, not to the window colour it was
        // chosen for.
        QCOMPARE(AppColors::windowContrastLuminance, relativeLuminance(contrast));
    }

    void bestContrast_data()
    {
        QTest::addColumn<QColor>("color");
        // The factor weighs in favour of the window colour: the higher it is, the longer the
        // window colour is kept.
        QTest::addColumn<float>("factor");
        QTest::addColumn<bool>("expectWindow");
        // Light theme: window white, contrast colour black.
        QTest::newRow("black on white window") << QColor(Qt::black) << 1.0f << true;
        // White on white has a WCAG contrast ratio of 1 and black on white one of 21. A weight of
        // 1 therefore gives black, while a weight of 30 outdoes the 21 and keeps the window
        // colour.
        QTest::newRow("white needs the contrast colour") << QColor(Qt::white) << 1.0f << false;
        QTest::newRow("weight keeps the window colour") << QColor(Qt::white) << 30.0f << true;
        // Against 128 grey, white reaches a ratio of about 3.9 and black about 5.3, so the
        // contrast colour wins.
        QTest::newRow("mid grey") << QColor(128, 128, 128) << 1.0f << false;
    }
    void bestContrast()
    {
        QFETCH(QColor, color);
        QFETCH(float, factor);
        QFETCH(bool, expectWindow);
        QCOMPARE(AppColors::bestContrastColor(color, factor),
                 expectWindow ? AppColors::windowColor : AppColors::windowContrastColor);
    }

    void windowColoursFromStyleSheet()
    {
        QMainWindow window;
        window.setStyleSheet(QStringLiteral("QMainWindow { background-color: #102030; color: #f0e0d0; }"));
        // With mainWindow null the call has to return without touching the colours, here the white
        // of the light theme.
        AppColors::updateFromMainWindowPalette(); // no main window yet: unchanged
        QCOMPARE(AppColors::windowColor, QColor(255, 255, 255));
        mainWindow = &window;
        AppColors::updateFromMainWindowPalette();
        QCOMPARE(AppColors::windowColor, QColor(0x10, 0x20, 0x30));
        // The sheet names one background, and it is used for the window colour and the base colour
        // alike.
        QCOMPARE(AppColors::baseColor, QColor(0x10, 0x20, 0x30));
        QCOMPARE(AppColors::windowTextColor, QColor(0xf0, 0xe0, 0xd0));
        // darker(200) halves the brightness, so #102030 becomes #081018. The themes set by init()
        // use the milder 110.
        QCOMPARE(AppColors::alternateBaseColor, QColor(0x10, 0x20, 0x30).darker(200));
        // The new background is far below the luminance limit of 0.3, so the contrast colour has
        // to turn from black to white.
        QCOMPARE(AppColors::windowContrastColor, QColor(Qt::white));
    }

    // --- style-sheet helpers

    void styleSheetEdit_data()
    {
        QTest::addColumn<QString>("sheet");
        // True calls setStyleSheetProperty and false removeStyleSheetProperty, each with the
        // property of the row.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // set writes #00ff00
        QTest::newRow("set on empty") << "" << true << "background-color"
                                      << "background-color: #00ff00;";
        QTest::newRow("set after declaration without semicolon") << "color: red" << true << "background-color"
                                                                 << "color: red; background-color: #00ff00;";
        QTest::newRow("set after declaration with semicolon") << "color: red;" << true << "background-color"
                                                              << "color: red; background-color: #00ff00;";
        // Both old declarations are rewritten in place and nothing is appended. In a style sheet
        // the last declaration wins, so a stale one further down would hide the new colour.
        QTest::newRow("set replaces every declaration")
            << "background-color: blue; color: red; background-color:green" << true << "background-color"
            << "background-color: #00ff00; color: red; background-color: #00ff00;";
        // The name is matched whatever its case, and the declaration is written anew in lower case
        // with uniform spacing.
        QTest::newRow("set ignores case") << "Color : Red;" << true << "color"
                                          << "color: #00ff00;";
        // Inside a rule the declaration has to be replaced between the braces. Text appended after
        // the closing brace would belong to no rule.
        QTest::newRow("set inside a rule") << "QLabel { color: red; }" << true << "color"
                                           << "QLabel { color: #00ff00; }";
        // "color" is also the end of "background-color", so a plain text search would change the
        // wrong declaration. The whole property name has to match.
        QTest::newRow("set color leaves background-color") << "background-color: blue;" << true << "color"
                                                           << "background-color: blue; color: #00ff00;";
        QTest::newRow("remove both") << "background-color: blue; color: red; background-color: green;" << false
                                     << "background-color"
                                     << "color: red;";
        QTest::newRow("remove capitals") << "BACKGROUND-COLOR: red; color: blue" << false << "background-color"
                                         << "color: blue";
        QTest::newRow("remove color keeps background-color")
            << "color: red; background-color: blue; color: green;" << false << "color"
            << "background-color: blue;";
        // The semicolons already doubled in the sheet shrink to one as well, not just those next
        // to the removed declaration.
        QTest::newRow("remove leaves no double semicolon") << "a: 1;;; color: red; b: 2" << false << "color"
                                                           << "a: 1; b: 2";
        QTest::newRow("remove only declaration") << "color: red;" << false << "color"
                                                 << "";
        // A property that is not there leaves the sheet as it was.
        QTest::newRow("remove absent") << "color: red;" << false << "background-color"
                                       << "color: red;";
    }
    void styleSheetEdit()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, set);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        QLabel w;
        w.setStyleSheet(sheet);
        if (set)
            setStyleSheetProperty(&w, property, QColor(0, 255, 0));
        else
            removeStyleSheetProperty(&w, property);
        QCOMPARE(w.styleSheet(), expected);
        // These two checks hold for all rows: an edit may leave neither an empty declaration nor a
        // semicolon at the start.
        QVERIFY(!w.styleSheet().contains(QRegularExpression(QStringLiteral(";\\s*;"))));
        QVERIFY(!w.styleSheet().startsWith(QLatin1Char(';')));
    }

    void colourSetters_data()
    {
        QTest::addColumn<SetFn>("setter");
        QTest::addColumn<ResetFn>("resetter");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<int>("autoFill"); // after set / reset: 1 on, 0 off, -1 unchanged
        // The casts give each cell exactly the column's type, which QTest compares when a row is
        // filled.
        QTest::newRow("background") << SetFn(setBackgroundColor) << ResetFn(resetBackgroundColor) << "background-color"
                                    << QPalette::Window << 1;
        QTest::newRow("text") << SetFn(setTextColor) << ResetFn(resetTextColor) << "color" << QPalette::WindowText
                              << -1;
        QTest::newRow("button text") << SetFn(setButtonTextColor) << ResetFn(resetButtonTextColor) << "color"
                                     << QPalette::ButtonText << -1;
        QTest::newRow("button") << SetFn(setButtonColor) << ResetFn(resetButtonColor) << "background-color"
                                << QPalette::Button << 0;
        QTest::newRow("base") << SetFn(setBaseColor) << ResetFn(resetBaseColor) << "background-color" << QPalette::Base
                              << 0;
        QTest::newRow("selection") << SetFn(setSelectionColor) << ResetFn(resetSelectionColor)
                                   << "selection-background-color" << QPalette::Highlight << -1;
    }
    void colourSetters()
    {
        QFETCH(SetFn, setter);
        QFETCH(ResetFn, resetter);
        QFETCH(QString, property);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(int, autoFill);

        QMainWindow window;
        QPalette mp = window.palette();
        // The label below has no parent and inherits nothing from this window. The odd colour can
        // therefore reach it only through mainWindow, which is where a reset takes its colour
        // from.
        mp.setColor(role, QColor(1, 2, 3));
        window.setPalette(mp);
        mainWindow = &window;

        // Palette path.
        QLabel w;
        QPalette inherited = w.palette();
        inherited.setColor(role, QColor(200, 0, 200)); // a coloured palette the reset must undo
        w.setPalette(inherited);
        setter(&w, QColor(10, 20, 30));
        // The setter has to write all three groups, or the colour would vanish when the widget is
        // disabled or its window loses the focus.
        for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(w.palette().color(g, role), QColor(10, 20, 30));
        if (autoFill == 1)
            QVERIFY(w.autoFillBackground());
        // With useStyleSheets off the palette does the work, and the style sheet has to stay
        // empty.
        QVERIFY(w.styleSheet().isEmpty());
        // Filling is switched on by hand so that a reset that turns it off can be told from one
        // that leaves it alone.
        w.setAutoFillBackground(true);
        resetter(&w);
        QCOMPARE(w.palette().color(role), QColor(1, 2, 3));
        // Rows with -1 keep the flag that was just set; rows with 1 or 0 must have it turned off
        // by the reset.
        QCOMPARE(w.autoFillBackground(), autoFill == -1);

        // Style-sheet path.
        AppColors::useStyleSheets = true;
        // A fresh label, so that nothing from the palette path above can hide what the style-sheet
        // path does.
        QLabel s;
        const QPalette before = s.palette();
        setter(&s, QColor(255, 0, 0));
        QCOMPARE(s.styleSheet(), property + QStringLiteral(": #ff0000;"));
        // On this path the colour lives in the sheet alone, and the palette role has to keep the
        // value it had.
        QCOMPARE(s.palette().color(role), before.color(role));
        resetter(&s);
        // The reset removes the one declaration that was there, which leaves an empty sheet and no
        // stray semicolon.
        QCOMPARE(s.styleSheet(), QString());
    }

    // --- fonts

    void fonts()
    {
        // Two application font sizes, 10 and 20, have to give the same base size of 12, so the
        // base size does not follow the application font.
        for (int appSize : {10, 20}) {
            QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), appSize));
            AppFonts::init();
            QCOMPARE(AppFonts::basePointSize, 12);
            QCOMPARE(AppFonts::fixedBaseFont.pointSize(), 12);
            QCOMPARE(AppFonts::fixedBaseFont.family(), AppFonts::fixedFont.family());
            // Which face the system's fixed font resolves to depends on the machine's
            // fonts; what matters is that the system's fixed font is the one taken.
            QCOMPARE(AppFonts::fixedFont.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            QCOMPARE(AppFonts::baseSizeFont.pointSize(), 12);
            // The mask lists the attributes a font sets itself. With the size alone in it, family
            // and weight are left to the widget the font is applied to.
            QCOMPARE(AppFonts::baseSizeFont.resolveMask(), uint(QFont::SizeResolved));
            QCOMPARE(AppFonts::size16Font.pointSize(), 16);
            QCOMPARE(AppFonts::size16Font.resolveMask(), uint(QFont::SizeResolved));
            QCOMPARE(AppFonts::size20Font.pointSize(), 20);
            QCOMPARE(AppFonts::size20Font.resolveMask(), uint(QFont::SizeResolved));
            // Applied to a widget, the size-only font takes the widget's family.
            const QFont merged = AppFonts::size16Font.resolve(QFont(QStringLiteral("DejaVu Serif"), 9));
            // The family comes from the 9 point serif font, and the size of 16 wins over its 9.
            QCOMPARE(merged.family(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(merged.pointSize(), 16);
        }
        // The application font outlives the test, so it is set back to one fixed size for those
        // that follow.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }

    // --- icons

    void iconsLoad()
    {
        AppColors::init(false);
        AppIcons::load();
        for (const QIcon* icon :
             {&AppIcons::eye, &AppIcons::eyeHighRes, &AppIcons::gears, &AppIcons::lineStyle, &AppIcons::lossModel,
              &AppIcons::productIcon, &AppIcons::video, &AppIcons::videoHighRes}) {
            QVERIFY(!icon->isNull());
            // An icon can be non-null and still draw nothing, so the pixels are counted: more than
            // 20 of the 1024 have to be solid.
            QVERIFY(opaquePixels(icon->pixmap(QSize(32, 32)).toImage()) > 20);
        }
        // The count is exact, so adding or removing a user icon means changing this number too.
        QCOMPARE(AppIcons::userIcons.size(), 75);
        QVERIFY(AppIcons::userIcons.contains(QStringLiteral("brake-on")));
        QVERIFY(AppIcons::userIcons.contains(QStringLiteral("cooling-air-conditioning")));
        QVERIFY(AppIcons::userIcons.contains(QStringLiteral("circle-0")));
        QVERIFY(!AppIcons::userIcon(QStringLiteral("brake-on")).isNull());
        // An unknown name gives a null icon, which callers can test for.
        QVERIFY(AppIcons::userIcon(QStringLiteral("no-such-icon")).isNull());
        for (auto it = AppIcons::userIcons.cbegin(); it != AppIcons::userIcons.cend(); ++it)
            QVERIFY2(opaquePixels(it.value().pixmap(QSize(24, 24)).toImage()) > 10, qPrintable(it.key()));
    }

    void iconsDarkTheme()
    {
        AppColors::init(false);
        // The icons take on the theme when they are loaded, so load() has to come after init()
        // each time the theme changes.
        AppIcons::load();
        const QImage lightUser = AppIcons::userIcon(QStringLiteral("lock")).pixmap(QSize(64, 64)).toImage();
        const QImage lightProduct = AppIcons::productIcon.pixmap(QSize(32, 32)).toImage();
        // opaquePixels writes the sample only if it finds a solid pixel, hence the start value and
        // the count check before each use.
        QRgb sample = 0;
        QVERIFY(opaquePixels(lightUser, &sample) > 0);
        QCOMPARE(qRed(sample), 0); // drawn black on transparent

        AppColors::init(true);
        AppIcons::load();
        const QImage darkUser = AppIcons::userIcon(QStringLiteral("lock")).pixmap(QSize(64, 64)).toImage();
        QVERIFY(opaquePixels(darkUser, &sample) > 0);
        // Black turned to white: all three channels are inverted, while the transparent part keeps
        // its alpha.
        QCOMPARE(qRed(sample), 255);
        QCOMPARE(qGreen(sample), 255);
        QCOMPARE(qBlue(sample), 255);
        QCOMPARE(qAlpha(darkUser.pixel(0, 0)), 0); // transparent stays transparent
        // The product icon keeps its own colours in both themes, so its image has to be identical.
        QCOMPARE(AppIcons::productIcon.pixmap(QSize(32, 32)).toImage(), lightProduct);
        const QImage darkEye = AppIcons::eye.pixmap(QSize(64, 64)).toImage();
        QVERIFY(opaquePixels(darkEye, &sample) > 0);
        QCOMPARE(qRed(sample), 255);
        AppColors::init(false);
        // init() resets the colours before the next test but does not reload the icons, so the
        // light ones are loaded again here.
        AppIcons::load();
    }

    void invertKeepsAlpha()
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Two solid pixels on a transparent ground: black has to become white and red has to
        // become cyan, while pixel (6, 6) stays see-through.
        image.setPixel(2, 2, qRgba(0, 0, 0, 255));
        image.setPixel(3, 3, qRgba(255, 0, 0, 255));
        // The icon may deliver another size than the 8 by 8 it was made from. Scaling back makes
        // the coordinates match again, and the plain ARGB format allows an exact comparison of
        // pixels.
        const QImage out = AppIcons::invertedIcon(QIcon(QPixmap::fromImage(image)))
                               .pixmap(QSize(256, 256))
                               .toImage()
                               .scaled(8, 8)
                               .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.pixel(2, 2), qRgba(255, 255, 255, 255));
        QCOMPARE(out.pixel(3, 3), qRgba(0, 255, 255, 255));
        QCOMPARE(qAlpha(out.pixel(6, 6)), 0);
    }

    void svgWithoutPlugin()
    {
        // Our own renderer must draw the resource SVGs whatever plugins exist.
        auto* engine = new SvgIconEngine(QStringLiteral(":/resources/icons/user/brake-on.svg"));
        QVERIFY(engine->isValid());
        const QIcon icon(engine);
        QVERIFY(!icon.isNull());
        const QPixmap pm = icon.pixmap(QSize(48, 48));
        // A drawing made of vectors has to fill the size asked for, with no fixed size of its own
        // to fall back on.
        QCOMPARE(pm.size(), QSize(48, 48));
        QVERIFY(opaquePixels(pm.toImage()) > 20);
        const QIcon copy = icon; // engine cloned on detach
        QVERIFY(!copy.pixmap(QSize(16, 16)).isNull());

        // This engine is never handed to a QIcon, so it can live on the stack.
        SvgIconEngine broken(QStringLiteral(":/resources/icons/no-such.svg"));
        QVERIFY(!broken.isValid());
        // A missing file has to give a null icon, not one with an engine that draws nothing. The
        // second loader takes the path without its suffix.
        QVERIFY(AppIcons::loadIcon(QStringLiteral(":/resources/icons/no-such.svg")).isNull());
        QVERIFY(AppIcons::loadNamedIcon(QStringLiteral(":/resources/icons/no-such")).isNull());
    }

    void deferredIconReadAtFirstUse()
    {
        const QString builtIn = QStringLiteral(":/resources/icons/VX_32.png");
        const QIcon deferred(new DeferredIconEngine(builtIn, "png"));
        QVERIFY(!deferred.isNull());
        const QIcon direct(builtIn);
        // The deferred icon has to behave like one Qt reads directly, in the sizes it reports and
        // in what it draws. 16 and 48 ask for less and more than the 32 its name gives.
        QCOMPARE(deferred.availableSizes(), direct.availableSizes());
        for (const QSize size : {QSize(32, 32), QSize(16, 16), QSize(48, 48)})
            QCOMPARE(deferred.pixmap(size).toImage(), direct.pixmap(size).toImage());
        const QIcon copy = deferred; // engine cloned on detach
        QCOMPARE(copy.pixmap(QSize(32, 32)).toImage(), direct.pixmap(QSize(32, 32)).toImage());

        // A file that appears after the icon was made is read at the first use.
        QTemporaryDir dir;
        const QString later = dir.filePath(QStringLiteral("later.png"));
        const QIcon pending(new DeferredIconEngine(later, "png"));
        // Asking while the file is missing must not settle the answer: the same icon has to find
        // the file once it is there.
        QVERIFY(pending.isNull());
        // The format is chosen from the suffix of the name, so this writes a PNG, as the pending
        // icon was told to expect.
        QVERIFY(QImage(builtIn).save(later));
        QVERIFY(!pending.isNull());
        QCOMPARE(pending.pixmap(QSize(32, 32)).size(), QSize(32, 32));

        // Not the format it is said to be: nothing to draw.
        const QIcon wrong(new DeferredIconEngine(builtIn, "jpeg"));
        QVERIFY(wrong.pixmap(QSize(32, 32)).isNull());
        // Asked after a failed attempt to draw, the icon has to report itself as null too.
        QVERIFY(wrong.isNull());
    }

    void themeIconFallbacks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("document-print") << "document-print";
        QTest::newRow("dialog-error") << "dialog-error";
        QTest::newRow("edit-clear") << "edit-clear";
    }
    void themeIconFallbacks()
    {
        QFETCH(QString, name);
        // The fallbacks have to be installed before the lookup, so that QIcon::fromTheme finds an
        // icon even on a machine whose icon theme lacks the name.
        AppIcons::installThemeFallbacks();
        const QIcon viaQt = QIcon::fromTheme(name);
        QVERIFY(!viaQt.isNull());
        QVERIFY(!viaQt.pixmap(QSize(22, 22)).isNull());
        const QIcon ours = AppIcons::themeIcon(name);
        // Our own lookup is checked by its pixels, since an empty picture would pass a null check.
        QVERIFY(opaquePixels(ours.pixmap(QSize(22, 22)).toImage()) > 20);
    }
};

VARNIX_TEST_MAIN(TestUiTheme)
#include "tst_ui_theme.moc"
