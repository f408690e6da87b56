#include "lib/ui/AppFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace {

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
