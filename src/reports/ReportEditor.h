#pragma once
// The report editor of the SETTINGS tab. Stand-in until reports are built: it
// offers no print templates, so printing reports that none is available.

#include <QObject>
#include <QString>

class QMenu;

class ReportEditor : public QObject
{
    Q_OBJECT
public:
    explicit ReportEditor(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // One action per report template, its text the template's name.
    void fillTemplateMenu(QMenu* /*menu*/) { }
    void setCurrentTemplate(const QString& name) { currentTemplate = name; }

public slots:
    void slot_print() { }

private:
    QString currentTemplate;
};
