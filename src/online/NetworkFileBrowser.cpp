#include "online/NetworkFileBrowser.h"

#include "lib/Tools.h"
#include "online/HttpsFetcher.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

NetworkFileBrowser::PickerHook& NetworkFileBrowser::picker()
{
    static PickerHook hook;
    return hook;
}

QStringList NetworkFileBrowser::namesFromList(const QByteArray& body)
{
    QStringList names;
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // A name becomes one path segment of the files address.
        if (line.contains(QLatin1Char('/')) || line.contains(QLatin1Char('\\')) || line == QLatin1String(".")
            || line == QLatin1String(".."))
            continue;
        names.append(line);
    }
    return names;
}

NetworkFileBrowser::NetworkFileBrowser(const QString& listUrl, const QString& filesUrl, const QString& extension,
                                       QWidget* parent)
{
    // The answers are tied to the parent: closing it drops a pending download.
    const QPointer<QWidget> owner(parent);
    const QUrl list(listUrl, QUrl::StrictMode);
    const QUrl files(filesUrl, QUrl::StrictMode);
    if (list.scheme() != QLatin1String("https") || files.scheme() != QLatin1String("https")) {
        qDebug().noquote() << Q_FUNC_INFO << "refusing addresses that are not https:" << listUrl << filesUrl;
        showError(tr("Online downloads need an https address."), parent);
        return;
    }

    const HttpsFetcher::Result_t listAnswer = HttpsFetcher::get(list, MaxListBytes, parent);
    if (parent && !owner)
        return;
    if (!listAnswer.ok) {
        showError(listAnswer.error, owner);
        return;
    }
    const QStringList names = namesFromList(listAnswer.body);
    if (names.isEmpty()) {
        showInfo(tr("No files are available online."), owner);
        return;
    }
    const QString name = pickName(names, owner);
    if (name.isEmpty() || (parent && !owner))
        return;

    QString address = filesUrl + QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (!extension.isEmpty())
        address += QLatin1Char('.') + extension;
    const HttpsFetcher::Result_t fileAnswer = HttpsFetcher::get(QUrl(address, QUrl::StrictMode), MaxFileBytes, owner);
    if (parent && !owner)
        return;
    if (!fileAnswer.ok) {
        showError(fileAnswer.error, owner);
        return;
    }
    if (fileAnswer.body.isEmpty()) {
        showError(tr("The download of %1 is empty.").arg(name), owner);
        return;
    }
    downloaded = QString::fromUtf8(fileAnswer.body);
}

QString NetworkFileBrowser::pickName(const QStringList& names, QWidget* parent)
{
    if (picker().isSet())
        return picker()(names);
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Select Item"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* listWidget = new QListWidget(&dialog);
    listWidget->addItems(names);
    listWidget->setCurrentRow(0);
    layout->addWidget(listWidget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(listWidget, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || !listWidget->currentItem())
        return QString();
    return listWidget->currentItem()->text();
}
