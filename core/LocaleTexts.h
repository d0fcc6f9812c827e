// Texts and formats that follow the program's language rather than the
// system's locale: the locale of the active language, and the system's reason
// for a failed file operation put into that language.
#pragma once

#include <QLocale>
#include <QString>

class QFileDevice;

#include <exception>

// The locale of the language in use: of the active catalogue, Russian when
// none was chosen ("ua" and "vm" are the program's own codes of Ukrainian and
// Vietnamese).
QLocale LanguageLocale();
// The same for a language code of the program.
QLocale LocaleOfLanguage(const QString &Code);

// The reason for the system error code Err (errno) in the program's language;
// "Системная ошибка N" for a code the program has no text of.
QString SystemErrorText(int Err);
// Why the last operation on File failed, in the program's language (its
// errorString() is the system's English).
QString FileDeviceErrorText(const QFileDevice &File);

// The reason a failed operation gives the user, in the program's language:
// the system's reason when E carries one (a file error with its errno), the
// runtime layer's standard messages ("Stream read error" ...) in the
// program's language, any other message as it stands. The caller names the
// file or the object.
QString ErrorReasonText(const std::exception &E);

// Why FileName could not be read or written, in the program's language: the
// file or its folder not found, a folder where a file is meant, no access;
// else ErrorReasonText of E. A document inside a library is not looked for
// on disk.
QString FileReadFailureText(const QString &FileName, const std::exception &E);
QString FileWriteFailureText(const QString &FileName, const std::exception &E);
