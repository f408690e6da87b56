/*
 * Sets and resets single colours of a widget by one of two routes, chosen on each call from
 * AppColors::useStyleSheets. One route edits declarations in the widget's own style sheet, found
 * by a shared regular expression; the other writes one palette role, and its reset copies in the
 * main window's colour. A setter and its resetter have to run under the same flag value, since
 * neither route undoes the other.
 */
#include "lib/ui/StyleSheetHelpers.h"

#include "lib/Globals.h"
#include "lib/ui/AppColors.h"

#include <QApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Group 1 is the separator before the name, which a replacement has to write back. It also keeps
// "color" from matching inside "background-color", as '-' is no separator. The value runs to the
// next ';' or the end of the text.
QRegularExpression declarationExpression(const QString& property)
{
    return QRegularExpression(QStringLiteral("(^|[\\s;{])%1\\s*:\\s*[^;]+;?").arg(QRegularExpression::escape(property)),
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::UseUnicodePropertiesOption);
}

// Setting a role without a colour group covers active, inactive and disabled, so a disabled widget
// shows the colour too. The other roles stay as they were.
void setRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette p = widget->palette();
    p.setBrush(role, QBrush(color, Qt::SolidPattern));
    widget->setPalette(p);
}

// The application's look for the role: the main window's palette, or the
// application palette in tools and tests that have no main window.
QColor mainWindowColor(QPalette::ColorRole role)
{
    const QPalette p = mainWindow ? mainWindow->palette() : QApplication::palette();
    return p.color(role);
}

// The colour is copied in as the widget's own, so after a later change of the main window's
// palette the reset has to be called again.
void resetRole(QWidget* widget, QPalette::ColorRole role)
{
    setRole(widget, role, mainWindowColor(role));
}

} // namespace

void setStyleSheetProperty(QWidget* widget, const QString& property, const QColor& color)
{
    if (!widget)
        return;
    QString s = widget->styleSheet();
    // HexRgb drops the alpha channel: a translucent colour becomes opaque here, while the palette
    // route keeps it.
    const QString d = QStringLiteral("%1: %2;").arg(property, color.name(QColor::HexRgb));
    const QRegularExpression re = declarationExpression(property);
    if (re.match(s).hasMatch()) {
        QString out;
        qsizetype last = 0;
        // The matches are read from s while the result grows in out, so their positions stay
        // valid. "color: red; margin: 0" set to blue becomes "color: #0000ff; margin: 0".
        auto it = re.globalMatch(s);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(s).mid(last, m.capturedStart() - last);
            out += m.captured(1) + d;
            last = m.capturedEnd();
        }
        out += QStringView(s).mid(last);
        s = out;
    } else {
        // Closes the last declaration first, or the new one would be read as part of its value.
        if (!s.trimmed().isEmpty() && !s.trimmed().endsWith(QLatin1Char(';')))
            s += QLatin1Char(';');
        s += QLatin1Char(' ') + d;
    }
    widget->setStyleSheet(s.trimmed());
}

void removeStyleSheetProperty(QWidget* widget, const QString& property)
{
    if (!widget)
        return;
    QString s = widget->styleSheet();
    s.remove(declarationExpression(property));
    static const QRegularExpression doubleSemicolon(QStringLiteral(";\\s*;"));
    // Repeat: removing "; ;" from ";;;" leaves ";;" again.
    while (s.contains(doubleSemicolon))
        s.replace(doubleSemicolon, QStringLiteral(";"));
    s = s.trimmed();
    // One check is enough, as the loop above has reduced each run of semicolons to a single one.
    if (s.startsWith(QLatin1Char(';')))
        s.remove(0, 1);
    widget->setStyleSheet(s.trimmed());
}

void setBackgroundColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets) {
        setStyleSheetProperty(widget, QStringLiteral("background-color"), color);
        return;
    }
    // Without this a plain child widget does not paint its Window colour.
    widget->setAutoFillBackground(true);
    setRole(widget, QPalette::Window, color);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        setStyleSheetProperty(widget, QStringLiteral("color"), color);
    else
        setRole(widget, QPalette::WindowText, color);
}

// In a style sheet this is the same property as setTextColor(), so on one widget the later call
// wins.
void setButtonTextColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        setStyleSheetProperty(widget, QStringLiteral("color"), color);
    else
        setRole(widget, QPalette::ButtonText, color);
}

// Shares "background-color" with setBackgroundColor() and setBaseColor() in a style sheet;
// resetting one of them there removes the declaration for all three.
void setButtonColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        setStyleSheetProperty(widget, QStringLiteral("background-color"), color);
    else
        setRole(widget, QPalette::Button, color);
}

void setBaseColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        setStyleSheetProperty(widget, QStringLiteral("background-color"), color);
    else
        setRole(widget, QPalette::Base, color);
}

// Changes only what lies behind the selection; the colour of the selected text stays.
void setSelectionColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        setStyleSheetProperty(widget, QStringLiteral("selection-background-color"), color);
    else
        setRole(widget, QPalette::Highlight, color);
}

void resetBackgroundColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets) {
        removeStyleSheetProperty(widget, QStringLiteral("background-color"));
        return;
    }
    resetRole(widget, QPalette::Window);
    // Lets the parent's background show through again.
    widget->setAutoFillBackground(false);
}

void resetTextColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        removeStyleSheetProperty(widget, QStringLiteral("color"));
    else
        resetRole(widget, QPalette::WindowText);
}

void resetButtonTextColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        removeStyleSheetProperty(widget, QStringLiteral("color"));
    else
        resetRole(widget, QPalette::ButtonText);
}

void resetButtonColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets) {
        removeStyleSheetProperty(widget, QStringLiteral("background-color"));
        return;
    }
    resetRole(widget, QPalette::Button);
    // Also ends a fill that setBackgroundColor() started on the same widget.
    widget->setAutoFillBackground(false);
}

void resetBaseColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets) {
        removeStyleSheetProperty(widget, QStringLiteral("background-color"));
        return;
    }
    resetRole(widget, QPalette::Base);
    widget->setAutoFillBackground(false);
}

void resetSelectionColor(QWidget* widget)
{
    if (!widget)
        return;
    if (AppColors::useStyleSheets)
        removeStyleSheetProperty(widget, QStringLiteral("selection-background-color"));
    else
        resetRole(widget, QPalette::Highlight);
}
