#pragma once
// The shared fonts, derived once the application font is set.

#include <QFont>

class AppFonts
{
public:
    // Call once after QApplication::setFont("DejaVu Sans", 10).
    static void init();

    static inline int basePointSize = 12;
    static inline QFont fixedFont;     // system fixed-width font, its own size
    static inline QFont fixedBaseFont; // the same at basePointSize; every context menu
    static inline QFont baseSizeFont;  // only the point size basePointSize is set
    static inline QFont size16Font;    // only the point size 16 is set
    static inline QFont size20Font;    // only the point size 20 is set
};

inline AppFonts appFonts;
