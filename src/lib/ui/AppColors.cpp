/*
 * Defines the light and dark palettes and derives the shared theme colours from the chosen one.
 * init() installs a palette, assigns the colours and reads the window colours back from the
 * application; updateFromMainWindowPalette() can later replace those with the main window's. Both
 * finish with updateLuminances(), because bestContrastColor() works from the luminances cached
 * there. The two adapt functions follow adaptForDarkTheme, a flag apart from darkTheme that init()
 * does not set.
 */
#include "lib/ui/AppColors.h"

#include "lib/Globals.h"
#include "lib/ui/ColorScience.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// Without a colour group Qt sets the role for active, inactive and disabled alike. A setDisabled()
// for the same role must therefore come after this call, or it is overwritten.
void setAll(QPalette& p, QPalette::ColorRole role, const QColor& c)
{
    p.setBrush(role, QBrush(c, Qt::SolidPattern));
}

void setDisabled(QPalette& p, QPalette::ColorRole role, const QColor& c)
{
    p.setBrush(QPalette::Disabled, role, QBrush(c, Qt::SolidPattern));
}

} // namespace

QPalette AppColors::lightPalette()
{
    // Roles not assigned below keep whatever a default-constructed palette holds.
    QPalette p;
    setAll(p, QPalette::Window, QColor(255, 255, 255));
    setAll(p, QPalette::WindowText, QColor(0, 0, 0));
    setDisabled(p, QPalette::WindowText, QColor(189, 189, 189));
    setAll(p, QPalette::Base, QColor(255, 255, 255));
    setAll(p, QPalette::AlternateBase, QColor(246, 246, 246));
    setAll(p, QPalette::ToolTipBase, QColor(255, 255, 219));
    setAll(p, QPalette::ToolTipText, QColor(0, 0, 0));
    setAll(p, QPalette::Text, QColor(0, 0, 0));
    setDisabled(p, QPalette::Text, QColor(189, 189, 189));
    setAll(p, QPalette::Dark, QColor(159, 159, 159));
    setAll(p, QPalette::Shadow, QColor(118, 118, 118));
    // The same grey as Shadow on purpose: existing screens were tuned to it.
    setAll(p, QPalette::Light, QColor(118, 118, 118));
    setAll(p, QPalette::Button, QColor(239, 239, 239));
    setAll(p, QPalette::ButtonText, QColor(0, 0, 0));
    setDisabled(p, QPalette::ButtonText, QColor(189, 189, 189));
    setAll(p, QPalette::BrightText, QColor(255, 255, 255));
    setAll(p, QPalette::Link, QColor(0, 0, 255));
    setAll(p, QPalette::Highlight, QColor(47, 140, 198));
    setDisabled(p, QPalette::Highlight, QColor(144, 144, 144));
    setAll(p, QPalette::HighlightedText, QColor(255, 255, 255));
    setDisabled(p, QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

QPalette AppColors::darkPalette()
{
    // Unlike the light palette, this one leaves the Light role unassigned.
    QPalette p;
    setAll(p, QPalette::Window, QColor(53, 53, 53));
    setAll(p, QPalette::WindowText, QColor(255, 255, 255));
    setDisabled(p, QPalette::WindowText, QColor(127, 127, 127));
    setAll(p, QPalette::Base, QColor(42, 42, 42));
    setAll(p, QPalette::AlternateBase, QColor(66, 66, 66));
    setAll(p, QPalette::ToolTipBase, QColor(53, 53, 53));
    setAll(p, QPalette::ToolTipText, QColor(255, 255, 255));
    setAll(p, QPalette::Text, QColor(255, 255, 255));
    setDisabled(p, QPalette::Text, QColor(127, 127, 127));
    setAll(p, QPalette::Dark, QColor(35, 35, 35));
    setAll(p, QPalette::Shadow, QColor(20, 20, 20));
    setAll(p, QPalette::Button, QColor(53, 53, 53));
    setAll(p, QPalette::ButtonText, QColor(255, 255, 255));
    setDisabled(p, QPalette::ButtonText, QColor(127, 127, 127));
    setAll(p, QPalette::BrightText, QColor(255, 0, 0));
    setAll(p, QPalette::Link, QColor(42, 130, 218));
    setAll(p, QPalette::Highlight, QColor(42, 130, 218));
    setDisabled(p, QPalette::Highlight, QColor(80, 80, 80));
    setAll(p, QPalette::HighlightedText, QColor(0, 0, 0));
    setDisabled(p, QPalette::HighlightedText, QColor(127, 127, 127));
    return p;
}

void AppColors::init(bool darkMode)
{
    initSrgbToLinearTable();
    // Both are built before setPalette() runs, so neither can start from the palette installed
    // here.
    const QPalette light = lightPalette();
    const QPalette dark = darkPalette();

    darkTheme = darkMode;
    QApplication::setPalette(darkTheme ? dark : light);

    // The fixed bright and dark shades come first, since the themed colours below are picked from
    // them.
    brightRed = QColor(253, 98, 101);
    brightGreen = QColor(32, 227, 39);
    brightBlue = QColor(4, 158, 241);
    brightCyan = QColor(36, 236, 253);
    brightAmber = QColor(219, 178, 43);
    brightMagenta = QColor(253, 53, 253);
    darkRed = QColor(172, 21, 31);
    darkGreen = QColor(6, 82, 9);
    darkBlue = QColor(4, 57, 251);
    darkCyan = QColor(3, 125, 150);
    darkAmber = QColor(110, 86, 12);
    darkViolet = QColor(112, 4, 236);

    // Backgrounds and limit fills are bright on light, dark on dark; text and
    // accents the other way round so that they stay readable.
    const bool d = darkTheme;
    // In the dark theme the amber background is (110, 86, 12) and the amber foreground (219, 178,
    // 43); in the light theme they change places.
    amberBackground = d ? darkAmber : brightAmber;
    redBackground = d ? darkRed : brightRed;
    greenBackground = d ? darkGreen : brightGreen;
    amberForeground = d ? brightAmber : darkAmber;
    redForeground = d ? brightRed : darkRed;
    greenForeground = d ? brightGreen : darkGreen;
    okTextColor = d ? brightGreen : darkGreen;
    errorTextColor = d ? brightRed : darkRed;
    blueCellBackground = d ? darkBlue : brightBlue;
    redCellBackground = d ? darkRed : brightRed;
    // From the high alarm down to the low one the fills run red, amber, cyan, blue.
    alarmHighColor = d ? darkRed : brightRed;
    warningHighColor = d ? darkAmber : brightAmber;
    warningLowColor = d ? darkCyan : brightCyan;
    alarmLowColor = d ? darkBlue : brightBlue;
    redAccent = d ? brightRed : darkRed;
    greenAccent = d ? brightGreen : darkGreen;
    blueAccent = d ? brightBlue : darkBlue;
    amberAccent = d ? brightAmber : darkAmber;

    // Read back from the application rather than from light or dark, so the colours match the
    // palette in force.
    const QPalette applied = QApplication::palette();
    baseColor = applied.color(QPalette::Base);
    windowColor = applied.color(QPalette::Window);
    windowTextColor = applied.color(QPalette::WindowText);
    // A factor of 110 divides the brightness by 1.1, so a white base turns into a grey of about
    // 232. This is independent of the palette's own AlternateBase.
    alternateBaseColor = baseColor.darker(110);
    grayColor = QColor(128, 128, 128);

    // Has to follow the assignment of windowColor, from which the luminances are computed.
    updateLuminances();
}

void AppColors::updateFromMainWindowPalette()
{
    // Without a main window the colours set by init() stay in force.
    if (!mainWindow)
        return;
    // Lets the style finish its setup of the widget first; before that the palette may not be the
    // final one.
    mainWindow->ensurePolished();
    const QPalette p = mainWindow->palette();
    windowColor = p.color(QPalette::Window);
    // The base follows the Window role here, not the Base role as in init().
    baseColor = windowColor;
    windowTextColor = p.color(QPalette::WindowText);
    // 200 halves the brightness, a much stronger step than the 110 in init(): a window grey of 53
    // becomes about 26.
    alternateBaseColor = windowColor.darker(200);
    updateLuminances();
}

void AppColors::updateLuminances()
{
    // The order matters: the contrast colour depends on the window's luminance, and the last line
    // on the contrast colour. Run this after every change of windowColor, or bestContrastColor()
    // compares against old values.
    windowLuminance = relativeLuminance(windowColor);
    windowContrastColor = windowLuminance <= 0.3f ? QColor(Qt::white) : QColor(Qt::black);
    windowContrastLuminance = relativeLuminance(windowContrastColor);
}

QColor AppColors::textColorFor(const QColor& background)
{
    // Computed afresh for the given background, without the cached window values. At exactly 0.3
    // this picks black, while updateLuminances() picks white.
    return relativeLuminance(background) < 0.3f ? QColor(Qt::white) : QColor(Qt::black);
}

QColor AppColors::bestContrastColor(const QColor& color, float factor)
{
    const float l = relativeLuminance(color);
    // Contrast ratio as in WCAG: lighter over darker, each plus 0.05, which also keeps the divisor
    // above zero for black. Equal luminances give 1.
    const auto ratio = [l](float other) { return (std::max(l, other) + 0.05f) / (std::min(l, other) + 0.05f); };
    const float r1 = ratio(windowLuminance);
    const float r2 = ratio(windowContrastLuminance);
    // A factor above 1 favours the window colour, and a tie goes to it as well. For luminance 0.2
    // on a white window r1 is 1.05 / 0.25 = 4.2 and r2 against black 0.25 / 0.05 = 5: factor 1
    // returns black, factor 1.5 needs more than 6.3 and returns white.
    return r2 > r1 * factor ? windowContrastColor : windowColor;
}

QColor AppColors::adaptForeground(const QColor& color)
{
    // The helpers work on this copy, so the caller's colour stays as it was.
    QColor c = color;
    if (adaptForDarkTheme)
        raiseLightness(c, 0.4f);
    else
        lowerLightness(c, 0.6f);
    return c;
}

QColor AppColors::adaptBackground(const QColor& color)
{
    QColor c = color;
    // Mirror image of adaptForeground(): the same two limits with the directions exchanged, so
    // that text and background move apart.
    if (adaptForDarkTheme)
        lowerLightness(c, 0.6f);
    else
        raiseLightness(c, 0.4f);
    return c;
}
