// The technical requirements as the editor keeps them: lines of text where a
// numbered paragraph line starts with four blanks, its number, a full stop
// and a blank ("    1. "), and every other line continues a paragraph. The
// numbering edits, the old DOS-text repair, and the plain text files of the
// requirements and the specification tables (Windows-1251, CR LF).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The prefix of paragraph N: four blanks, N, ". ".
QString TTNumberPrefix(int N);
// Whether a line is a numbered paragraph line (starts with four blanks).
bool TTIsNumbered(const QString &Line);
// The number of a numbered line: the text before its first ". " read as an
// integer (leading blanks allowed), 0 when it is none.
int TTLineNumber(const QString &Line);
// Numbers the numbered lines 1, 2, ... from the top again; a line whose
// number is wrong is rewritten with the right one and its text after the
// first full stop (leading blanks dropped).
void TTRenumber(QStringList &Lines);
// Makes line N (from 0) a numbered paragraph following the numbered lines
// above it; the numbered lines below follow on. Nothing when it is numbered.
void TTInsertNumber(QStringList &Lines, int N);
// Takes the number off line N (from 0) when it has one; the numbered lines
// below are numbered one less.
void TTDeleteNumber(QStringList &Lines, int N);
// Repairs text in the DOS code page that was read as Windows-1251: the byte
// values 0x80..0xAF gain 0x40 and 0xE0..0xEF gain 0x10.
void TTDosToWindows(QStringList &Lines);

// --- Text files --------------------------------------------------------------

// The lines of a text file's bytes: a byte-order mark (UTF-8, UTF-16 LE or
// BE) selects its encoding, else valid UTF-8 is UTF-8, otherwise
// Windows-1251; lines end at CR LF, LF or CR.
QStringList DecodeTextLines(const QByteArray &Bytes);
// Each line followed by CR LF, in Windows-1251, or in UTF-8 with a
// byte-order mark when some character has no Windows-1251 code or the text
// would read back otherwise (it begins like a byte-order mark, "яю", "юя",
// "п»ї", or its bytes form valid UTF-8).
QByteArray EncodeTextLines(const QStringList &Lines);
// Reads a text file (EReadError when it cannot be read).
QStringList ReadTextLines(const QString &FileName);
// Writes through a temporary file renamed over the old one (EWriteError).
void WriteTextLines(const QString &FileName, const QStringList &Lines);
