#pragma once
// Helpers for driving popups and modal dialogs that block in their own event
// loop: the action runs from a timer once the widget has appeared.

#include <QStringList>
#include <functional>

class QWidget;
class QMenu;

namespace NumbersTestUtil {

// Calls act with the first widget find() returns, polling every 10 ms (gives up
// after timeoutMs).
void onNextWidget(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeoutMs = 5000);

// The next popup menu: walks path (submenu titles, then the entry) with the
// keyboard and triggers the entry. inspect, when given, sees each menu first.
void chooseInNextMenu(const QStringList& path, std::function<void(QMenu*)> inspect = {});
// The next popup menu is closed with Escape after inspect has seen it.
void closeNextMenu(std::function<void(QMenu*)> inspect);

// Right-click in the middle of the widget through its window, as a user would.
void rightClick(QWidget* widget);

// Texts of a menu's actions without separators and "&".
QStringList actionTexts(const QMenu* menu);

} // namespace NumbersTestUtil
