#pragma once
// Tuning one PID controller while it runs: its coefficients through its own
// editors, the ultimate gain kU and period tU measured by a relay experiment
// (or with kP raised by hand to the stability limit), four proposed rows from
// them, the coefficients to and from the clipboard, and Save / Reset of the
// set the window started with. A separate window that stays on top.

#include "lib/signal/RollingAverage.h"
#include "tools/PidCoefficientSet.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QWidget;
class RunChannel;
class SafeSpinBox;

class TunePID : public QDialog
{
    Q_OBJECT

public:
    enum Mode {
        Idle = 0,
        Relay = 1,
        Manual = 2
    };
    static constexpr int AverageCycles = 20;
    static constexpr int TimeoutCycles = 100;

    TunePID(QWidget* parent, RunChannel* setPointChannel, RunChannel* processValueChannel,
            QDoubleSpinBox* pvFilterEditor, QDoubleSpinBox* relayAmplitudeEditor, QDoubleSpinBox* kFFEditor,
            QDoubleSpinBox* kPEditor, QDoubleSpinBox* kIEditor, QDoubleSpinBox* kDFastEditor,
            QDoubleSpinBox* kDSlowEditor, QDoubleSpinBox* kDDEditor, QDoubleSpinBox* kFilterEditor,
            QDoubleSpinBox* kDFilterEditor, QDoubleSpinBox* kDDFilterEditor, const QString& title,
            const QString& processValueName, const QString& e1Label, QDoubleSpinBox* e1Editor, const QString& e2Label,
            QDoubleSpinBox* e2Editor);

    void setCoefficients(const PidCoefficientSet& set, bool all);
    PidCoefficientSet readCoefficients() const;
    void computeTuningRows(double kU, double tU);
    void resetMeasurement();

    int mode() const { return tuningMode; }
    bool isArmed() const { return armed; }
    double armingThreshold() const { return threshold; }
    int cycleCount() const { return cycles; }
    const PidCoefficientSet& savedSet() const { return saved; }
    const PidCoefficientSet& tuningRow(int row) const { return rows[row]; }
    // Whether the controller's page is locked: the coefficients are then shown only.
    bool isLocked() const { return locked; }

    // The dialog's boxes by clipboard key ("kFF" ... "e2"); "relay" for the relay amplitude, "pvFilter".
    SafeSpinBox* box(const QString& key) const;
    QComboBox* pidDetailsBox() const { return pidDetails; }
    QLabel* pvFilterLabel() const { return pvFilterText; }
    QLabel* armingLabel() const { return armingValue; }
    QLabel* kULabel() const { return kUText; }
    QLabel* tULabel() const { return tUText; }
    QLabel* rowLabel(int coefficient, int row) const { return rowValues[coefficient][row]; }
    QPushButton* relayButton() const { return relay; }
    QPushButton* manualButton() const { return manual; }
    QPushButton* loadButton(int row) const { return loadButtons[row]; }
    QPushButton* copyButton() const { return copy; }
    QPushButton* pasteButton() const { return paste; }
    QPushButton* resetButton() const { return reset; }
    QPushButton* saveButton() const { return save; }

public slots:
    void slot_newSPData(double data, qint64 timestamp);
    void slot_newPVData(double data, qint64 timestamp);
    void slot_mainTabChanged(int index);
    void slot_pushButton_relayTuning_toggled(bool checked);
    void slot_pushButton_manualKu_toggled(bool checked);
    void slot_pushButton_load_no_clicked();
    void slot_pushButton_load_little_clicked();
    void slot_pushButton_load_zn_clicked();
    void slot_pushButton_load_znPI_clicked();
    void slot_pushButton_saveToClipboard();
    void slot_pushButton_loadFromClipboard();
    void slot_pushButton_reset_clicked();
    void slot_pushButton_save_clicked();
    void slot_relayAmplitudeChanged(double amplitude);
    void slot_highlightSaveButton();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadTuningRow(int row);
    void clearSaveHighlight();
    void startMode(int newMode, bool checked);

    QPointer<RunChannel> setPoint;
    QPointer<RunChannel> processValue;
    PidCoefficientSet saved;
    PidCoefficientSet rows[4];
    int tuningMode = Idle;
    bool armed = false;
    double threshold = 0.0;
    double previous = 0.0;
    qint64 lastTimestamp = 0;
    double elapsed = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
    int cycles = 0;
    RollingAverage kUAverage{AverageCycles};
    RollingAverage tUAverage{AverageCycles};
    bool locked = false;

    QComboBox* pidDetails = nullptr;
    QLabel* pvFilterText = nullptr;
    QLabel* pvValue = nullptr;
    QLabel* spValue = nullptr;
    QLabel* armingValue = nullptr;
    QLabel* kUText = nullptr;
    QLabel* tUText = nullptr;
    QLabel* rowValues[3][4] = {};
    QPushButton* relay = nullptr;
    QPushButton* manual = nullptr;
    QPushButton* loadButtons[4] = {};
    QPushButton* copy = nullptr;
    QPushButton* paste = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* save = nullptr;
    SafeSpinBox* pvFilter = nullptr;
    SafeSpinBox* relayAmplitude = nullptr;
    // By PidCoefficientSet index from KFF to E2.
    SafeSpinBox* coefficients[PidCoefficientSet::Count] = {};
    QDoubleSpinBox* editors[PidCoefficientSet::Count] = {};
};
