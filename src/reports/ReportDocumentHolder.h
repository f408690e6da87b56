#pragma once
// The hidden editor that holds the preview's document. Its document asks it
// for the pictures it takes in itself, as a ReportDocument asks the budget.

#include <QTextEdit>

#include <memory>

class PictureBudget;

class ReportDocumentHolder : public QTextEdit
{
    Q_OBJECT
public:
    ReportDocumentHolder(std::shared_ptr<PictureBudget> budget, QWidget* parent);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<PictureBudget> budget;
};
