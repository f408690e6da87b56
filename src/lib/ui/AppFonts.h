#pragma once
// The shared fonts, derived once the application font is set.

#include <QFont>
#include <QString>
#include <QStringList>

class AppFonts
{
public:
    // Call once after QApplication::setFont("DejaVu Sans", 10). Also makes
    // symbolFallbacks the first choice for signs the program's faces lack.
    static void init();

    // The faces the program sets, and where their missing signs are drawn from
    // (the enumerated unit's sign U+24BA is in none of the DejaVu faces).
    static inline const QStringList programFamilies
        = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Serif")};
    static inline const QStringList symbolFallbacks = {QStringLiteral("Symbola")};

    // True when the application font or an installed fallback has a glyph for c
    // (always true without a GUI application: nothing is drawn then).
    static bool canDraw(char32_t c);
    // The text without the signs no installed font draws, rather than boxes.
    // Both on the GUI thread only (the answers are kept per sign).
    static QString drawable(const QString& text);

    static inline int basePointSize = 12;
    static inline QFont fixedFont;     // system fixed-width font, its own size
    static inline QFont fixedBaseFont; // the same at basePointSize; every context menu
    static inline QFont baseSizeFont;  // only the point size basePointSize is set
    static inline QFont size16Font;    // only the point size 16 is set
    static inline QFont size20Font;    // only the point size 20 is set
};

inline AppFonts appFonts;
