/*
 * Shows a form prefilled with a vehicle's data, posts it URL-encoded and tells the user what the
 * JSON answer says. The constructor builds the form and runs it modally, so its caller continues
 * once the dialog has closed. slot_submit sends the fields through HttpsFetcher and returns
 * without waiting; onReplyFinished handles the answer later, from the dialog's event loop. The
 * submit button links the two sides: a click disables it, and a text change in a field enables it
 * again.
 */
#include "online/MissingEntryDialog.h"

#include "lib/Tools.h"
#include "online/HttpsFetcher.h"
#include "online/VehicleDatabaseSettings.h"

#include <QDebug>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrl>

MissingEntryDialog::MissingEntryDialog(const QString& vehicleType, const QString& make, const QString& model,
                                       const QString& generation, const QString& series, const QString& trim,
                                       QWidget* parent)
    : QDialog(parent)
{
    auto* layout = new QFormLayout(this);
    auto* intro = new QLabel(tr("With this tool you can report a missing or incorrect entry in the vehicle "
                                "database.\nYour report will be passed to the database maintainer and addressed "
                                "in the next database update."),
                             this);
    intro->setWordWrap(true);
    layout->addRow(intro);

    // Created before the fields because addEdit connects each of them to it, but added to the
    // layout after them so that it appears at the bottom.
    submitButton = new QPushButton(tr("Submit"), this);
    const auto addEdit = [&](const QString& label, const QString& text) {
        auto* edit = new QLineEdit(this);
        // Set before the text, so a long prefilled value is cut as well: of 300 characters the
        // first 255 stay.
        edit->setMaxLength(MaxFieldLength);
        edit->setText(text);
        layout->addRow(label, edit);
        // Connected after setText, so prefilling does not trigger it.
        connect(edit, &QLineEdit::textChanged, submitButton, [this] { submitButton->setEnabled(true); });
        return edit;
    };
    vehicleTypeEdit = addEdit(tr("Vehicle type"), vehicleType);
    makeEdit = addEdit(tr("Make"), make);
    modelEdit = addEdit(tr("Model"), model);
    generationEdit = addEdit(tr("Generation"), generation);
    seriesEdit = addEdit(tr("Series"), series);
    trimEdit = addEdit(tr("Trim"), trim);
    commentEdit = addEdit(tr("Comment"), QString());
    layout->addRow(submitButton);
    connect(submitButton, &QPushButton::clicked, this, &MissingEntryDialog::slot_submit);

    setWindowTitle(tr("Report Missing Entry"));
    resize(500, sizeHint().height());
    // Has to stay last: the event loop runs in here, and the slots it calls use the fields and
    // connections set up above.
    exec();
}

QByteArray MissingEntryDialog::formBody(const QList<QPair<QString, QString>>& pairs)
{
    // QUrlQuery would leave "+" as it is, which a form decoder reads as a blank.
    QByteArray body;
    for (const auto& pair : pairs) {
        // Each pair adds at least "=", so the body is non-empty from the second pair on, even if
        // the first key and value were empty.
        if (!body.isEmpty())
            body += '&';
        // Encoding both parts keeps separators inside a value apart from the real ones: make "A&B"
        // and comment "1+1" give "make=A%26B&comment=1%2B1".
        body += QUrl::toPercentEncoding(pair.first) + '=' + QUrl::toPercentEncoding(pair.second);
    }
    return body;
}

void MissingEntryDialog::slot_submit()
{
    submitButton->setEnabled(false);
    const QString address = VehicleDatabaseSettings::httpsAddress(QStringLiteral("/missing.php?action=insert"));
    if (address.isEmpty()) {
        showInfo(tr("No vehicle-database address is set."), this);
        return;
    }
    QNetworkRequest request = HttpsFetcher::request(QUrl(address));
    // Names the format formBody produces, so that the receiver can split the body into fields.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formBody({{QStringLiteral("vehicleType"), vehicleTypeEdit->text()},
                                      {QStringLiteral("make"), makeEdit->text()},
                                      {QStringLiteral("model"), modelEdit->text()},
                                      {QStringLiteral("generation"), generationEdit->text()},
                                      {QStringLiteral("series"), seriesEdit->text()},
                                      {QStringLiteral("trim"), trimEdit->text()},
                                      {QStringLiteral("comment"), commentEdit->text()}});
    QString error;
    // A child of the dialog: an answer after it closed is dropped with it.
    QNetworkReply* reply = HttpsFetcher::sendPost(request, body, MaxReplyBytes, this, &error);
    if (!reply) {
        showError(tr("Network error: ") + error, this);
        return;
    }
    // The lambda carries its own reply, so no member has to remember which request is running.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void MissingEntryDialog::onReplyFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // Deletion waits for the event loop, so replyError may still read the reply below.
    reply->deleteLater();
    const QString networkError = HttpsFetcher::replyError(reply);
    if (!networkError.isEmpty()) {
        showError(tr("Network error: ") + networkError, this);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A valid JSON array is refused too, since the fields below are looked up in an object. The
    // raw answer goes into the message; its length is bounded by MaxReplyBytes, 65536 bytes.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        showError(tr("Invalid JSON from server: ") + QString::fromUtf8(body), this);
        return;
    }
    const QJsonObject answer = document.object();
    // Matches just the JSON boolean true. A missing key, the number 1 or the string "true" counts
    // as a server error.
    if (answer.value(QStringLiteral("success")) == QJsonValue(true)) {
        showInfo(tr("Your data was submitted successfully.\nThank you :)"), this);
        return;
    }
    // toString() gives an empty string when "error" is missing or not a string, so the message is
    // then the prefix alone.
    showError(tr("Server backend error: ") + answer.value(QStringLiteral("error")).toString(), this);
}
