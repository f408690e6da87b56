#pragma once
// The editor of one user function: name, operator, operands A to E, equation,
// 1-D or 2-D map, shell command, lock flag and the result's channel setup. It
// works directly on the function it is given (the lists hand it a copy). It
// lives with the item tables because its base and rows are theirs.

#include "lib/Quantity.h"
#include "tables/AbstractParameterEditorDialog.h"

#include <QList>

class ArgumentWidget;
class ChannelSetupWidget;
class Function;
class Map2DEditor;
class PointVectorEditor;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTimer;
struct OperatorInfo;

class FunctionDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    static constexpr int PreviewIntervalMs = 50;

    FunctionDialog(QWidget* parent, Function* function);

    // Makes Function::editorDialog create this dialog. Called from TablesModule::install().
    static void registerAsEditor();

    QLineEdit* nameField = nullptr;
    QFormLayout* form = nullptr;
    Function* function = nullptr; // not owned
    QLineEdit* equationField = nullptr;
    QComboBox* operatorSelector = nullptr;
    QList<QLabel*> operandLabels;
    QList<ArgumentWidget*> operandEditors;
    PointVectorEditor* map1dEditor = nullptr;
    Map2DEditor* map2dEditor = nullptr;
    ChannelSetupWidget* channelSetupEditor = nullptr;
    QTimer* map1dPreviewTimer = nullptr;
    QTimer* map2dPreviewTimer = nullptr;
    QTimer* map1dWriteBackTimer = nullptr;
    QLineEdit* shellCommandField = nullptr;
    // Beside the command while the command is not approved.
    QLabel* shellCommandNote = nullptr;

    // True keeps the dialog open.
    bool validateInput() override;

public slots:
    void slot_operatorChanged();
    void slot_firstArgumentQuantityChanged(Quantity quantity);
    void slot_updateMap1DPreview();
    void slot_updateMap2DPreview();
    void slot_queueMap1dDataUpdate();
    void slot_map1dDataUpdate();

private slots:
    void slot_updateShellCommandNote();
    void slot_approveShellCommand();

private:
    OperatorInfo operatorInfo(int number) const;
};
