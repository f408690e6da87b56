#pragma once
// Writes the selected definitions of a table into a file the user picks, in
// the form of the table's own definition file.

#include <QString>

class QDomDocument;

class ItemTableExport
{
public:
    // Asks for the file (save dialog "Export", remembered XML folder) and
    // writes the document with a one-space indent and no declaration. False
    // when the user cancelled (nothing written) or the write failed (the error
    // box "Error opening output file" shown, an existing file unchanged).
    static bool writeDocument(const QDomDocument& document, const QString& defaultName);
};
