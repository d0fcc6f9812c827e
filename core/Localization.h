// The single door to the translation catalogues.
//
// Every user-visible text is written in Russian in the code and passes through
// TranslateText before it is shown. The catalogues are GNU gettext message
// catalogues (.mo) of the "default" domain, one per language, found at
// <folder>/<code>/LC_MESSAGES/default.mo under the first catalogue folder that
// has them (see TLocalization::CatalogueFolders).
//
// The windows of the program derive from TForm / TFrame (core/ui/Forms.h),
// which translate themselves; this module is QtCore only and reaches them
// through the switch hooks below.
#pragma once

#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The translation of Text in the active catalogue; Text itself when there is
// none or no language is active.
QString TranslateText(const QString &Text);
// UTF-8 literal convenience: TranslateText("Ошибка").
QString TranslateText(const char *Text);

// Formats the translation of Fmt with the arguments (the platform's Format).
template <class... A>
QString TranslateFormat(const QString &Fmt, const A &...Args)
{
    return FormatV(TranslateText(Fmt), {TVarRec(Args)...}, FormatSettings);
}
template <class... A>
QString TranslateFormat(const char *Fmt, const A &...Args)
{
    return FormatV(TranslateText(Fmt), {TVarRec(Args)...}, FormatSettings);
}

// Formats the translation of Fmt with one variant argument: an ordinal value
// (integer or Boolean) as a 64-bit integer; any other value converted to what
// the format's first directive takes (%s text, %d/%u/%x integer, %e/%f/%g/%n/%m
// floating point).
QString TranslateFormatVar(const QString &Fmt, const Variant &Value);

// One loaded message catalogue. Reads the .mo format defensively: a damaged or
// foreign file gives false from Load and an empty catalogue, never a crash.
class TMoCatalogue
{
public:
    // Catalogues larger than this are refused (ours are a few kilobytes).
    static constexpr qsizetype MaxFileSize = 64 * 1024 * 1024;

    bool LoadFromFile(const QString &FileName);
    bool LoadFromBytes(const QByteArray &Data);
    void Clear() { FMessages.clear(); }

    // Translation of Text or a null QString when the catalogue has none.
    QString Lookup(const QString &Text) const { return FMessages.value(Text); }
    int Count() const { return int(FMessages.size()); }

private:
    QHash<QString, QString> FMessages;
};

// Language list and switching. Main thread only (TranslateText itself may be
// called from any thread).
class TLocalization
{
public:
    // Fills List with the codes of the languages for which a catalogue of the
    // "default" domain exists and returns their number (the codes of the
    // language-name table first, in its order, then any others by name).
    static int GetLanguageList(QStringList &List);
    // The name of the language Code ("en" -> "English"); Code itself when unknown.
    static QString GetLanguageName(const QString &Code);
    // Switches the language: a non-empty Code becomes the catalogue language and
    // every open window is (re)translated; in every case Code becomes the
    // current language code (empty: windows created later are not translated).
    static void SetLanguage(const QString &Code);

    // The code of the last SetLanguage; empty before the first.
    static QString CurrentLanguage();
    // The language whose catalogue TranslateText uses (empty: none).
    static QString CatalogueLanguage();
    // All codes of the name table, in its order.
    static QStringList KnownLanguageCodes();

    // Folders searched for <code>/LC_MESSAGES/default.mo, in order: an explicit
    // folder when set, "locale" next to the program, the build tree's catalogues.
    static QStringList CatalogueFolders();
    // Puts Folder before the others (empty: none). For tests and installations.
    static void SetCatalogueFolder(const QString &Folder);

    // Called by SetLanguage after the catalogue language has changed and before
    // the current code is stored. Retranslate is true when a language was
    // current before the call. Hooks run by Order, then by registration.
    using TSwitchHook = void (*)(bool Retranslate);
    // The settings first, so that windows show their translated folder names.
    enum THookOrder { hoSettings = -1, hoForms = 0, hoDialogs = 1 };
    static void RegisterSwitchHook(TSwitchHook Hook, int Order);
    static void UnregisterSwitchHook(TSwitchHook Hook);
};
