#pragma once
// A file sent under its own name. The file is opened and read in chunks only
// while the message is written.

#include "reports/AbstractMimePart.h"

#include <QString>

class QFile;

class MimeAttachment : public AbstractMimePart
{
public:
    // The file object stays the caller's.
    explicit MimeAttachment(QFile* file);

    bool write(const Sink& sink) const override;
    QString fileName() const;

private:
    QFile* file;
};
