#pragma once
// Reading the XML files the program keeps or imports. None of their formats
// declares entities, so a document that does is refused before it is parsed: an
// internal entity can expand a small file into gigabytes of text. Files far above
// any real size are refused as well, instead of freezing the program while read.

#include <QByteArray>
#include <QString>
#include <QStringView>

class QDomDocument;
class QIODevice;

class XmlInput
{
public:
    // Far above the largest real file (channel setups, desktops, presets: < 1 MiB).
    static constexpr qint64 defaultSizeCap = qint64(32) << 20;

    // True when the text has a document type declaration that declares entities.
    static bool declaresEntities(QStringView text);
    static bool declaresEntities(const QByteArray& text);

    // Reads all of an opened or closed device (opened read-only here when closed).
    // False, with a text naming `sourceName`, when it cannot be opened or is larger
    // than `sizeCap`; then nothing is read.
    static bool read(QIODevice* device, const QString& sourceName, QByteArray* content, QString* errorText,
                     qint64 sizeCap = defaultSizeCap);

    // Parses `text` into `document`. False, with a text naming `sourceName`, for a
    // document that declares entities or does not parse.
    static bool parse(QDomDocument& document, const QString& text, const QString& sourceName, QString* errorText);
};
