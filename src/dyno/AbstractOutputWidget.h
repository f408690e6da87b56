#pragma once
// The base of one output tile: an icon and a text in a small frame, a
// configuration dialog behind it, and three setup controls (a label and two
// check boxes) that the SETTINGS tab places on its own page: whether the tile
// is shown and whether its configuration is protected.

#include <QFrame>
#include <QIcon>
#include <QString>
#include <functional>

class QCheckBox;
class QDialog;
class QLabel;

class AbstractOutputWidget : public QFrame
{
    Q_OBJECT
public:
    explicit AbstractOutputWidget(QWidget* parent = nullptr);

    // The icon label becomes a fixed size × size square.
    void setIconSize(int size);
    // The show box's state: the container counts the shown tiles with it.
    bool isShown() const;
    // Hides the setup controls and the tile (the show box unchecked).
    void removeFromUse();
    // A protected tile only says so; otherwise the configuration dialog runs
    // modally, then the tile re-colours and re-checks its arguments.
    void openConfiguration();

    // Runs the configuration dialog; tests replace it to answer the dialog. An
    // empty function restores exec().
    using DialogRunner = std::function<int(QDialog& dialog)>;
    static DialogRunner setDialogRunner(DialogRunner runner);

    // The settings-key prefix of the tile's editors, set by the derived tile.
    QString name;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    // Outside the layout: the SETTINGS tab's setup hook places them.
    QLabel* setupLabel = nullptr;
    QCheckBox* showCheckBox = nullptr;
    QCheckBox* protectCheckBox = nullptr;
    QDialog* configDialog = nullptr;

public slots:
    // Colour and text of the tile for its current state.
    virtual void updateAppearance();
    // Hands the setup controls to the SETTINGS tab, then updates the appearance.
    virtual void refresh();
    // Re-checks the operand editors of the configuration dialog.
    virtual void validateArguments() = 0;
    // Whether the text puts its second part on a new line.
    virtual void setMultiLine(bool multiLine);

    void slot_iconChanged(QIcon icon);
};
