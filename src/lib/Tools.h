#pragma once
// Small general functions used everywhere: message boxes, number/time/byte
// formatting, unique names, file-name cleaning, placeholders, CSV field splitting,
// image sizes and the detached shell runner. The numeric helpers and the value-list
// text and binary forms come along through the two headers below.

#include "lib/NumericTools.h"
#include "lib/ValueLists.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// ---- Messages ------------------------------------------------------------------

// Modal error box titled "Error" (context "Tools"). Logs "showError:" and the text
// first. A null parent means the main window (itself null before it exists).
void showError(const QString& text, QWidget* parent = nullptr);
// Modal information box titled "Info" (context "Tools"); logs nothing.
void showInfo(const QString& text, QWidget* parent = nullptr);

enum class MessageKind {
    Error,
    Info
};
// What actually puts a message on screen. The default shows a modal QMessageBox;
// on the "offscreen" platform or without a QApplication it only logs the box, so
// unattended runs never block. Tests install their own (see MessageCapture).
// title is already translated, text is what the box shows, parent is resolved.
using MessagePresenter
    = std::function<void(MessageKind kind, const QString& title, const QString& text, QWidget* parent)>;
// Installs a presenter and returns the previous one; an empty function restores the
// default. GUI thread only.
MessagePresenter setMessagePresenter(MessagePresenter presenter);
// While on, no box is presented (not even to an installed presenter): each is
// logged as a warning instead. For a program that ends without a person to
// answer, as on SIGTERM. GUI thread only.
void setMessagesUnattended(bool on);
bool messagesUnattended();

// ---- Numbers, times and bytes --------------------------------------------------

// NaN -> "?"; decimals >= 0 fixed notation; decimals < 0 exponent notation with
// -decimals digits after the point.
QString formatNumber(double value, int decimals);
// 0 -> "0"; otherwise local time "yyyy-MM-dd hh:mm:ss".
QString timestampToString(qint64 msSinceEpoch);
// " %02X " per byte.
QString bytesToHex(const QByteArray& bytes);
// Debug dumps: hex and printable columns, 16 bytes a line / C array initialiser.
void hexDump(const void* data, qsizetype length);
void dumpBuffer(const void* data, qsizetype length);

// ---- Names and texts -----------------------------------------------------------

// The name itself when free, else "base n" with the first free n (see .cpp).
QString makeUniqueName(const QStringList& names, const QString& name);
// Replaces \ / : * ? " < > | by "_", in place; returns the same string.
QString& sanitizeFileName(QString& name);
// Same for a name that must not change: returns the cleaned copy.
QString sanitizeFileName(const QString& name);
// Longer than maxLength: cut to maxLength characters and append "…". In place.
QString& truncateWithEllipsis(QString& text, int maxLength);
// Fills the lowest of %1..%9 present with index; unchanged when none is present.
QString argIfPlaceholder(const QString& pattern, int index);
// Quote-aware CSV field split; quotes are dropped, fields trimmed.
QStringList splitQuoted(const QString& line, QChar separator);
// Reassembles text arriving 4 bytes at a time, ended by a zero byte: returns the
// whole text (and clears pending) when a zero byte arrives, else "".
QString appendTextChunk(QString& pending, const quint8 bytes[4]);
// "w,h" with optional "*" on one side when ratio (h/w) > 0; (-1,-1) on error.
QSize parseImageSize(const QString& text, float ratio);

// ---- Processes -----------------------------------------------------------------

// Starts "/bin/bash" "-c" <commandLine> detached in the current directory and
// returns at once; an empty text starts nothing. A failed start is logged.
void runShellCommand(const QString& commandLine);

// Starts a detached program; returns whether it started. Replaceable so tests can
// check what would run without starting anything.
using ShellLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
// Installs a launcher and returns the previous one; an empty function restores the
// default (QProcess::startDetached).
ShellLauncher setShellLauncher(ShellLauncher launcher);
