#pragma once
// The colour that marks something currently active (a live CAN input's row, a
// trigger widget that just fired). Nothing assigns it in this edition, so it
// stays invalid and such rows keep the view's own background.

#include <QColor>

inline QColor indicationColor;
