#pragma once
// An HTML text part, sent as UTF-8 in base64 (no long lines, no dot stuffing).

#include "reports/AbstractMimePart.h"

#include <QString>

class MimeHtml : public AbstractMimePart
{
public:
    explicit MimeHtml(const QString& html = QString());

    const QString& getHtml() const { return html; }
    bool write(const Sink& sink) const override;

private:
    QString html;
};
