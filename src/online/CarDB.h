#pragma once
// "Vehicle Database": fills a project's vehicle, engine and drivetrain fields
// from the remote vehicle database (three MySQL databases for cars, motorcycles
// and trucks on the vehicle-database host). Each opening fetches the login data
// over HTTPS, opens the three connections (TLS to the verified host only, see
// CarDBConnection), and lets the user choose type, make, model, generation
// (cars), series and trim; the trim's specifications are converted into project fields (CarDBSpecifications.cpp)
// and written on "Apply" or "Apply all". Runs modally inside the constructor.

#include "online/CarDBConnection.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class CarDBComboBox;
class QLabel;
class QNetworkReply;
class QTableWidget;
class TableEditor;

class CarDB : public QDialog
{
    Q_OBJECT
public:
    enum class Opening {
        Run,     // runs the dialog modally
        Prepare, // stops before exec(): tests drive it and destroy it
    };
    static constexpr qint64 RetryForMs = 5000;
    static constexpr int RetryDelayMs = 500;
    static constexpr qint64 MaxLoginBytes = 1 << 14;

    CarDB(TableEditor* projectEditor, QWidget* parent, Opening opening = Opening::Run);
    ~CarDB() override;

    void fail(const QString& message);
    void loadSpecificationNames();
    void showSpecifications();

    // Conversions of specification texts. Unparseable texts give nullopt / -1.
    static std::optional<double> parseNumber(const QString& text);
    static std::optional<int> parseInteger(const QString& text);
    // Engine speed in rad/s from a speed or range text in rpm; nullopt when it
    // cannot be read. The text is changed (as the conversion cleans it).
    static std::optional<double> parseRange(QString& text);
    static int parseDriveWheels(const QString& text);
    static int parseBoostType(const QString& text);
    static int parseEngineConfiguration(const QString& text);
    static int parseGearboxType(const QString& text);
    static int parseFuelType(const QString& text);
    QString firstSpecificationValue(const QList<int>& ids) const;

    // Read by tests.
    CarDBComboBox* vehicleType() const { return vehicleTypeBox; }
    CarDBComboBox* make() const { return makeBox; }
    CarDBComboBox* model() const { return modelBox; }
    CarDBComboBox* generation() const { return generationBox; }
    CarDBComboBox* series() const { return seriesBox; }
    CarDBComboBox* trim() const { return trimBox; }
    QTableWidget* specifications() const { return specificationTable; }
    QTableWidget* fields() const { return fieldTable; }
    QString statusText() const;
    const QMap<int, QVariant>& getParsedValues() const { return parsedValues; }
    // The project fields (ProjectListFieldId -> value) that the specification
    // values of a trim give for a vehicle type (0 car, 1 motorcycle, 2 truck).
    static QMap<int, QVariant> convertSpecifications(int vehicleTypeData, const QMap<int, QString>& values);

public slots:
    void slot_vehicleType(int);
    void slot_make(int);
    void slot_model(int);
    void slot_generation(int);
    void slot_series(int);
    void slot_trim(int);
    void slot_retryLoginDataRequest();
    void slot_loginDataReplyFinished();
    void slot_applyParsedSpec();

private:
    bool openConnection(CarDBConnection& database, const QString& connectionName, const QString& databaseName,
                        const QString& statusText, const QString& failureText);
    // Fills a box with the placeholder and the rows of the query (id, name, ...).
    void fillBox(CarDBComboBox* box, const QString& placeholder, const QString& sql, const QList<int>& ids,
                 bool openList, const std::function<QString(const QStringList&)>& text = nullptr);
    static void clearBox(CarDBComboBox* box);
    int vehicleTypeData() const;
    void setStatus(const QString& text);

    QString loginUser;
    QString loginPassword;
    QString carDatabaseName;
    QString motorcycleDatabaseName;
    QString truckDatabaseName;
    CarDBComboBox* vehicleTypeBox = nullptr;
    CarDBComboBox* makeBox = nullptr;
    CarDBComboBox* modelBox = nullptr;
    CarDBComboBox* generationBox = nullptr;
    CarDBComboBox* seriesBox = nullptr;
    CarDBComboBox* trimBox = nullptr;
    QPointer<QNetworkReply> loginReply;
    CarDBConnection carDatabase;
    CarDBConnection motorcycleDatabase;
    CarDBConnection truckDatabase;
    CarDBConnection* currentDatabase = nullptr;
    QMap<int, QString> specificationNames;
    QMap<int, QString> specificationValues;
    QMap<int, QVariant> parsedValues;
    QTableWidget* specificationTable = nullptr;
    QTableWidget* fieldTable = nullptr;
    TableEditor* projectEditor = nullptr;
    QLabel* statusLabel = nullptr;
    qint64 loginRequestStart = 0;
    QNetworkRequest loginRequest;
    bool ended = false;
};
