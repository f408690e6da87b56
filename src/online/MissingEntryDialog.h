#pragma once
// "Report Missing Entry": tells the vehicle database's maintainer about a
// missing or wrong vehicle. The form is posted to the vehicle-database host,
// which answers in JSON. Runs modally inside the constructor.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QLineEdit;
class QNetworkReply;
class QPushButton;

class MissingEntryDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxFieldLength = 255;
    static constexpr qint64 MaxReplyBytes = 1 << 16;

    MissingEntryDialog(const QString& vehicleType, const QString& make, const QString& model, const QString& generation,
                       const QString& series, const QString& trim, QWidget* parent = nullptr);

    // The form body: each key and value percent-encoded, "=" and "&" between.
    static QByteArray formBody(const QList<QPair<QString, QString>>& pairs);

public slots:
    void slot_submit();

private:
    void onReplyFinished(QNetworkReply* reply);

    QPushButton* submitButton = nullptr;
    QLineEdit* vehicleTypeEdit = nullptr;
    QLineEdit* makeEdit = nullptr;
    QLineEdit* modelEdit = nullptr;
    QLineEdit* generationEdit = nullptr;
    QLineEdit* seriesEdit = nullptr;
    QLineEdit* trimEdit = nullptr;
    QLineEdit* commentEdit = nullptr;
};
