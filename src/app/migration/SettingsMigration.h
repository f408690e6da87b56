#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class MySettings;

// Brings a settings file written by an older program version up to the
// current layout. Runs once per start, before any editor reads its setting.
class SettingsMigration
{
public:
    explicit SettingsMigration(MySettings& settings);

    void run();

    // Makes a time-stamped copy of settings.ini; tests count the calls.
    std::function<void()> backup;

    // Index of the stored OBD baud-rate option to its rate text.
    static const QStringList obdBaudrates;
    // The SETTINGS pages protected for the quellmax1 model, in order.
    static const QStringList quellmaxProtectedPages;

    static const QString settingsResource;  // ":/resources/settings/quellmax_actuator_settings.ini"
    static const QString functionsResource; // ":/resources/settings/quellmax_actuator_functions.xml"
    static const QString templateResource;  // ":/translations/varnix_template.ts"

    // Inserts a shown column (1) at each index, in order, when the list is
    // longer than minSize. Returns whether anything changed.
    static bool insertColumns(QList<int>& columns, qsizetype minSize, const QList<int>& indexes);

private:
    void notice(const QString& text);
    void copyKey(const QString& from, const QString& to);
    void renameKey(const QString& from, const QString& to);
    void insertColumnsOf(const QString& key, qsizetype minSize, const QList<int>& indexes);

    void correctInertia();
    void installActuators();
    void importActuatorSettings();
    void mergeActuatorFunctions(float rearVolts, float frontVolts);
    void copyStepperKeys();
    void renameOutputs();
    void copyAudioKeys();
    void updateLinearization();
    void convertObdBaudrate();
    void initDynoSetups();
    void copyTranslationTemplate();

    MySettings& settings;
};
