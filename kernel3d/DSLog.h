// The kernel's diagnostic log: plain lines (Windows-1251, CR LF) appended to
// "<program path without extension>DS.log". It is on only when that file
// exists when the program starts, so a user switches it on by creating an
// empty file. Writers on any thread are serialised; no log error ever
// reaches a caller.
#pragma once

class QString;

// Start-up: switches logging on when the file beside ProgramPath exists
// (truncating it and writing the "Start: " line).
void InitDSLog(const QString &ProgramPath);
// The same for the running program's own file.
void InitDSLog();
// Appends one line; an empty text writes nothing.
void WriteDSLog(const QString &Text);
// Shutdown: the "Finish: " line, then logging is off.
void CloseDSLog();
bool DSLogEnabled() noexcept;
