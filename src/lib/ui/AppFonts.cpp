#include "lib/ui/AppFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace {

// Answers per sign, for the fonts in use when first asked; emptied by init.
QHash<char32_t, bool>& drawableSigns()
{
    static QHash<char32_t, bool> signs;
    return signs;
}

// Fonts may hold font-engine data, which must not outlive the application.
void clearFonts()
{
    AppFonts::fixedFont = QFont();
    AppFonts::fixedBaseFont = QFont();
    AppFonts::baseSizeFont = QFont();
    AppFonts::size16Font = QFont();
    AppFonts::size20Font = QFont();
}

} // namespace

void AppFonts::init()
{
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(clearFonts);
        cleanupRegistered = true;
    }
    fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Real families only: a substitute of an alias such as "monospace" (the
    // system's fixed font) would be taken for every sign, not only missing ones;
    // aliases fall back through the font system by themselves.
    for (const QString& family : programFamilies)
        // Once: init may run again (a theme change), the table would only grow.
        if (!QFont::substitutes(family).contains(symbolFallbacks.first()))
            QFont::insertSubstitutions(family, symbolFallbacks);
    drawableSigns().clear();
    fixedBaseFont = fixedFont;
    fixedBaseFont.setPointSize(basePointSize);
    // Only the size is resolved, so family and style come from where the
    // font is applied.
    baseSizeFont = QFont();
    baseSizeFont.setPointSize(basePointSize);
    baseSizeFont.setResolveMask(QFont::SizeResolved);
    size16Font = QFont();
    size16Font.setPointSize(16);
    size16Font.setResolveMask(QFont::SizeResolved);
    size20Font = QFont();
    size20Font.setPointSize(20);
    size20Font.setResolveMask(QFont::SizeResolved);
}

bool AppFonts::canDraw(char32_t c)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    QHash<char32_t, bool>& signs = drawableSigns();
    const auto known = signs.constFind(c);
    if (known != signs.cend())
        return known.value();
    // Laid out as drawn, so every fallback the font system would take counts;
    // glyph 0 is the box of a missing sign.
    QTextLayout layout(QString::fromUcs4(&c, 1), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool found = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        found = !glyphs.isEmpty() && !glyphs.contains(0u);
        if (!found)
            break;
    }
    signs.insert(c, found);
    return found;
}

QString AppFonts::drawable(const QString& text)
{
    // Every face in use has Latin-1; only signs above it are looked up.
    const auto beyondLatin1 = [](QChar c) { return c.unicode() > 0xFF; };
    if (std::none_of(text.cbegin(), text.cend(), beyondLatin1))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (c <= 0xFF || canDraw(c))
            shown.append(QString::fromUcs4(&c, 1));
    return shown;
}
