#pragma once
// One status tile of the I/O panel: the connector's pins, a state area that
// some kinds fill from a built-in channel, up to two editable names kept in
// step with a dyno setting or a channel's display name, and a title.

#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"

#include <QLabel>

class Pins;
class QLineEdit;
class QVBoxLayout;
class RunChannel;
class VerticalLabel;

class IOItem : public QLabel
{
    Q_OBJECT
public:
    // With showIndex the index label shows index + 1.
    IOItem(QWidget* parent, int index, bool showIndex);

    void setTitle(const QString& text);
    // Links the editor with the first (second) edit both ways, the edit taking
    // the editor's text first; shows the edit instead of its caption.
    void attachFirstEditor(QLineEdit* editor);
    void attachSecondEditor(QLineEdit* editor);
    int pinCount() const;

    // Refreshes the tile from its data; nothing in the base.
    virtual void updateStatus();

    VerticalLabel* titleLabel = nullptr;
    QLabel* indexLabel = nullptr;
    int index = 0;
    QLabel* stateLabel = nullptr;
    QLineEdit* firstEdit = nullptr;
    QLineEdit* secondEdit = nullptr;
    QLabel* firstCaption = nullptr;
    QLabel* secondCaption = nullptr;
    Pins* pins = nullptr;
    QVBoxLayout* layout = nullptr;

protected:
    // The line-edit editor of a dyno setting instance; null (the setting's
    // warning logged) when it has another kind of editor or does not exist.
    static QLineEdit* settingEditor(DynoSettingId id, int instance);
    // The edit shows the channel's display name and renames the channel; a
    // rename elsewhere comes back into the edit. The caption hides.
    static void bindDisplayName(QLineEdit* edit, QLabel* caption, RunChannel* channel);
    // A channel that settles (NaN) counts as on; a missing one as off.
    static bool isOn(RunChannel* channel);
};
