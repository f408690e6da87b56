#pragma once
// Colouring single widgets so that both the theme palette and a user style
// sheet take effect: with AppColors::useStyleSheets a declaration in the
// widget's own style sheet is written, otherwise a palette role.

#include <QColor>
#include <QString>

class QWidget;

// Replaces every declaration of the property (case-insensitive) with
// "property: #rrggbb;" or appends one.
void setStyleSheetProperty(QWidget* widget, const QString& property, const QColor& color);
// Removes every declaration of the property, leaving no ";;" behind.
void removeStyleSheetProperty(QWidget* widget, const QString& property);

void setBackgroundColor(QWidget* widget, const QColor& color);
void setTextColor(QWidget* widget, const QColor& color);
void setButtonTextColor(QWidget* widget, const QColor& color);
void setButtonColor(QWidget* widget, const QColor& color);
void setBaseColor(QWidget* widget, const QColor& color);
void setSelectionColor(QWidget* widget, const QColor& color);

// Resetters go back to the main window's palette colour of the role (the
// application palette while there is no main window).
void resetBackgroundColor(QWidget* widget);
void resetTextColor(QWidget* widget);
void resetButtonTextColor(QWidget* widget);
void resetButtonColor(QWidget* widget);
void resetBaseColor(QWidget* widget);
void resetSelectionColor(QWidget* widget);
