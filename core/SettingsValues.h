// How the settings sections store their values (the rules every section of
// "Settings.xml" follows): integers as decimal text ("$" with hexadecimal
// digits read too), Booleans "Y"/"N", floats with at most 8 significant
// digits, colours as integers or as "$" with 8 hexadecimal digits, lists of
// lines as one text with CR LF after each line, blocks of bytes as Base64 in
// lines of 76 characters. A missing element, or a value that does not convert
// or lies outside its range, reads as the key's default: a file edited by hand
// never stops the program from starting.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>

class TXmlNode;

// The integer of the element when it converts and lies in Min..Max, else Default.
int64_t ReadIntRange(const TXmlNode &Node, QByteArrayView Name, int64_t Default, int64_t Min, int64_t Max);
// A colour kept as a plain (signed 32-bit) integer.
uint32_t ReadColor(const TXmlNode &Node, QByteArrayView Name, uint32_t Default);
void WriteColor(TXmlNode &Node, QByteArrayView Name, uint32_t Value);
// A colour kept as "$" and 8 hexadecimal digits.
uint32_t ReadColorForm(const TXmlNode &Node, QByteArrayView Name, uint32_t Default);
void WriteColorForm(TXmlNode &Node, QByteArrayView Name, uint32_t Value);

// Lines split at CR LF, CR or LF (an empty text gives no line).
QStringList ReadLines(const TXmlNode &Node, QByteArrayView Name, const QStringList &Default = {});
void WriteLines(TXmlNode &Node, QByteArrayView Name, const QStringList &Lines);
QStringList TextToLines(const QString &Text);
QString LinesToText(const QStringList &Lines);

// Base64 of the element's own text, broken into lines of 76 characters.
QByteArray ReadBase64(const TXmlNode &Node);
void WriteBase64(TXmlNode &Node, const QByteArray &Data);

// The comma-separated form of a list of lines: items holding a space, comma,
// quote or control character are quoted (quotes doubled); reading also
// splits at unquoted spaces.
QString LinesToCommaText(const QStringList &Lines);
QStringList CommaTextToLines(const QString &Text);
