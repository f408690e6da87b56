#pragma once
// The theme: the applied light or dark palette and the colours the user
// interface draws with. One process-wide set; read it as AppColors::x or
// through the instance appColors. Every colour is invalid until init() runs.

#include <QColor>
#include <QPalette>

class AppColors
{
public:
    // Builds both palettes, applies the dark one when darkMode is set (the
    // caller reads "UserSetting/checkBox_settings_darkMode", absent = false)
    // and fills every colour. Needs a QApplication. May be called again.
    static void init(bool darkMode);
    // After a user style sheet was set on mainWindow: take the window colours
    // from its palette. Does nothing while there is no main window.
    static void updateFromMainWindowPalette();
    static void updateLuminances();

    // White on backgrounds of luminance below 0.3, else black.
    static QColor textColorFor(const QColor& background);
    // windowColor or windowContrastColor, whichever contrasts better with the
    // colour; the window colour wins unless the other is factor times better.
    static QColor bestContrastColor(const QColor& color, float factor = 1.0f);
    // Lightness adjusted for lines/text (foreground) or fills (background) on
    // the theme selected by adaptForDarkTheme.
    static QColor adaptForeground(const QColor& color);
    static QColor adaptBackground(const QColor& color);

    static QPalette lightPalette();
    static QPalette darkPalette();

    static inline bool useStyleSheets = false;

    static inline QColor brightRed;
    static inline QColor brightGreen;
    static inline QColor brightBlue;
    static inline QColor brightCyan;
    static inline QColor brightAmber;
    static inline QColor brightMagenta;
    static inline QColor darkRed;
    static inline QColor darkGreen;
    static inline QColor darkBlue;
    static inline QColor darkCyan;
    static inline QColor darkAmber;
    static inline QColor darkViolet;

    static inline QColor amberBackground;
    static inline QColor redBackground;
    static inline QColor greenBackground;
    static inline QColor amberForeground;
    static inline QColor redForeground;
    static inline QColor greenForeground;

    static inline QColor windowColor;
    static inline QColor windowContrastColor;
    static inline QColor baseColor;
    static inline QColor windowTextColor;
    static inline QColor grayColor;
    static inline QColor okTextColor;
    static inline QColor errorTextColor;
    static inline QColor blueCellBackground;
    static inline QColor redCellBackground;

    static inline QColor alarmHighColor;
    static inline QColor warningHighColor;
    static inline QColor warningLowColor;
    static inline QColor alarmLowColor;

    static inline QColor redAccent;
    static inline QColor greenAccent;
    static inline QColor blueAccent;
    static inline QColor amberAccent;

    static inline QColor alternateBaseColor;

    static inline bool darkTheme = false;
    static inline float windowLuminance = 0.0f;
    static inline float windowContrastLuminance = 0.0f;
    // Target theme of "Fix colors?"; steers adaptForeground/adaptBackground.
    static inline bool adaptForDarkTheme = false;
};

inline AppColors appColors;
