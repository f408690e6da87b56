#pragma once
// What each editor kind of a dyno setting does: makes its editor, binds it to the
// settings store, reads and writes the value there, passes changes on to the
// controller, and the form a run file stores the value in. The registry, the
// setting and the run file look a kind up here rather than switching on it.

#include "dyno/DynoSettingWidgetType.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class DynoSetting;
class MySettings;
class QWidget;

// How a run file stores a value of the kind.
enum class DynoSettingStoredForm {
    Int32,      // one 32-bit integer
    Double,     // one double
    Text,       // UTF-8 bytes
    PointList,  // n x 2 doubles
    DoubleList, // n x 1 doubles
};

// What the declaration of a setting gives the editor of one instance.
struct DynoSettingEditorSpec_t
{
    QWidget* parent = nullptr;
    QVariant defaultValue;
    double minimum = 0;
    double maximum = 0;
    int quantity = 0;
    // Counted from 0; a default text's "%1" becomes instance + 1.
    int instance = 0;
    // Combo boxes: the options (null when the registry has none) and those shown (empty: all).
    const QStringList* options = nullptr;
    QList<int> visibleOptions;
};

struct DynoSettingKind_t
{
    DynoSettingWidgetType type;
    DynoSettingStoredForm storedForm;
    // The editor lists the setting's options.
    bool usesOptions;
    // Null when no editor of the kind can be made.
    QWidget* (*create)(const DynoSettingEditorSpec_t& spec);
    // Binds the editor to the store (null for a setting kept out of it) and finishes it.
    void (*bind)(MySettings* store, QWidget* editor, const DynoSettingEditorSpec_t& spec);
    // Invalid when the widget is not an editor of the kind (a stand-in took its place).
    QVariant (*read)(QWidget* editor);
    // False when the widget is not an editor of the kind.
    bool (*write)(QWidget* editor, const QVariant& value);
    // Connects the editor's change to the setting's dispatcher; null for kinds no
    // controller takes. False when the widget is not an editor of the kind.
    bool (*connectChange)(QWidget* editor, DynoSetting* setting);
    // Links two editors of the kind both ways, target taking source's state;
    // null for kinds that are never linked.
    void (*link)(QWidget* source, QWidget* target);
};

// Null for a number that is no kind.
const DynoSettingKind_t* dynoSettingKind(DynoSettingWidgetType type);
