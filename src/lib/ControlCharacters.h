#pragma once
// Text from outside files on its way into the program's XML files.

#include <QString>

// Removes the C0 control characters other than tab, line feed and carriage return:
// XML 1.0 has no place for them, so a file holding one is refused when read back.
QString withoutControlCharacters(const QString& text);
