#pragma once
// An icon whose image file is read when the icon is first drawn or measured, in a
// format named up front, so that an icon set early (a window's own) costs nothing
// on the way to the first screen and asks no image plugin what the file is.

#include <QByteArray>
#include <QIcon>
#include <QIconEngine>
#include <QString>

class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine(const QString& fileName, const QByteArray& format);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    // Whether the file exists; its contents are read at the first use.
    bool isNull() override;

private:
    const QIcon& icon();

    QString m_fileName;
    QByteArray m_format;
    QIcon m_icon;
    bool m_read = false;
};
