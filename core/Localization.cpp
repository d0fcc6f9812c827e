#include "core/Localization.h"

#include "core/LocaleTexts.h"

#include "platform/Threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringDecoder>
#include <QTranslator>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

// The build's own catalogue folder (generated with the build).
extern const char TvLocaleBuildDir[];

namespace {

struct TLanguageName
{
    const char *Code;
    const char *Name;
};

// The languages the program knows by name, in the order the language menu shows them.
constexpr TLanguageName LanguageNames[] = {
    {"ru", "Русский"},  {"en", "English"},    {"lt", "Lietuvių"}, {"lv", "Latviešu"},
    {"ro", "Română"},   {"ua", "Українська"}, {"vm", "Tiếng Việt"}, {"bg", "Български"},
    {"pl", "Polski"},   {"tr", "Türkçe"},
};

constexpr const char *TextDomain = "default";

struct THook
{
    TLocalization::TSwitchHook Hook;
    int Order;
};

// TranslateText may be called from worker threads while the main thread
// switches the language, so the catalogue is swapped under a lock and readers
// keep their own reference for the lookup.
struct TState
{
    std::shared_mutex Lock;
    std::shared_ptr<const TMoCatalogue> Catalogue;
    QString CatalogueLanguage;
    QString CurrentLanguage;
    QString ExplicitFolder;
    std::vector<THook> Hooks;   // main thread only
    // Qt's own texts of its standard windows (file dialogs, buttons) in the
    // current language; main thread only.
    std::unique_ptr<QTranslator> QtTexts;
};

TState &State()
{
    static TState state;
    return state;
}

// Installs Qt's catalogue of its standard windows for Code (none for the
// languages Qt has no catalogue of, English among them).
void LoadQtTexts(TState &s, const QString &code)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !IsMainThread())
        return;
    if (s.QtTexts) {
        QCoreApplication::removeTranslator(s.QtTexts.get());
        s.QtTexts.reset();
    }
    auto t = std::make_unique<QTranslator>();
    // By the language's locale: the program's codes "ua" and "vm" are not
    // the standard ones Qt's files are named by.
    if (t->load(LocaleOfLanguage(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t.get());
        s.QtTexts = std::move(t);
    }
}

QString CatalogueFile(const QString &folder, const QString &code)
{
    return folder + QLatin1Char('/') + code + QStringLiteral("/LC_MESSAGES/") +
           QLatin1String(TextDomain) + QStringLiteral(".mo");
}

QString FindCatalogue(const QString &code)
{
    for (const QString &folder : TLocalization::CatalogueFolders()) {
        const QString file = CatalogueFile(folder, code);
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

// Reads a 32-bit word of the .mo file in the file's own byte order.
uint32_t Word(const QByteArray &data, qsizetype pos, bool swap)
{
    uint32_t v;
    std::memcpy(&v, data.constData() + pos, 4);
    if (swap)
        v = ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
    return v;
}

// The first directive's conversion character of a Format pattern, or 0.
char FirstDirective(const QString &fmt)
{
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (fmt[i] != QLatin1Char('%'))
            continue;
        ++i;
        if (i < n && fmt[i] == QLatin1Char('%'))
            continue;
        while (i < n && (fmt[i].isDigit() || fmt[i] == QLatin1Char(':') || fmt[i] == QLatin1Char('-') ||
                         fmt[i] == QLatin1Char('.') || fmt[i] == QLatin1Char('*')))
            ++i;
        if (i < n)
            return char(fmt[i].toLower().toLatin1());
        return 0;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

bool TMoCatalogue::LoadFromFile(const QString &FileName)
{
    FMessages.clear();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > MaxFileSize)
        return false;
    return LoadFromBytes(f.readAll());
}

bool TMoCatalogue::LoadFromBytes(const QByteArray &Data)
{
    FMessages.clear();
    const qsizetype size = Data.size();
    if (size < 20 || size > MaxFileSize)
        return false;
    bool swap;
    uint32_t magic;
    std::memcpy(&magic, Data.constData(), 4);
    if (magic == 0x950412DEu)
        swap = false;
    else if (magic == 0xDE120495u)
        swap = true;
    else
        return false;
    const uint32_t revision = Word(Data, 4, swap);
    if ((revision >> 16) > 1)
        return false;
    const uint64_t count = Word(Data, 8, swap);
    const uint64_t origTable = Word(Data, 12, swap);
    const uint64_t transTable = Word(Data, 16, swap);
    // Both tables of (length, offset) pairs must lie inside the file; this also
    // bounds the count by the file size.
    if (origTable + count * 8 > uint64_t(size) || transTable + count * 8 > uint64_t(size))
        return false;

    auto entry = [&](uint64_t table, uint64_t i, QByteArray &out) {
        const uint64_t len = Word(Data, qsizetype(table + i * 8), swap);
        const uint64_t off = Word(Data, qsizetype(table + i * 8 + 4), swap);
        if (off + len > uint64_t(size))
            return false;
        const char *p = Data.constData() + off;
        // Plural forms follow the first one after a NUL; only the first is used.
        const void *nul = std::memchr(p, 0, len);
        out = QByteArray(p, nul ? static_cast<const char *>(nul) - p : qsizetype(len));
        return true;
    };

    // The header (translation of the empty text) names the character set.
    QStringDecoder decoder(QStringDecoder::Utf8);
    std::vector<std::pair<QByteArray, QByteArray>> raw;
    raw.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        QByteArray id, str;
        if (!entry(origTable, i, id) || !entry(transTable, i, str))
            return false;
        if (id.isEmpty()) {
            const qsizetype at = str.indexOf("charset=");
            if (at >= 0) {
                QByteArray cs = str.mid(at + 8);
                const qsizetype end = cs.indexOf('\n');
                cs = cs.left(end < 0 ? cs.size() : end).trimmed();
                const QByteArray lc = cs.toLower();
                if (lc != "utf-8" && lc != "utf8" && lc != "charset" && !cs.isEmpty()) {
                    decoder = QStringDecoder(cs.constData());
                    if (!decoder.isValid())
                        return false;
                }
            }
            continue;
        }
        // Texts with a context are not used by the program.
        if (id.contains('\x04') || str.isEmpty())
            continue;
        raw.emplace_back(std::move(id), std::move(str));
    }
    FMessages.reserve(qsizetype(raw.size()));
    for (const auto &[id, str] : raw) {
        const QString key = decoder.decode(id);
        const QString value = decoder.decode(str);
        if (decoder.hasError()) {
            FMessages.clear();
            return false;
        }
        FMessages.insert(key, value);
    }
    return true;
}

// ---------------------------------------------------------------------------

QString TranslateText(const QString &Text)
{
    if (Text.isEmpty())
        return Text;
    std::shared_ptr<const TMoCatalogue> cat;
    {
        std::shared_lock lock(State().Lock);
        cat = State().Catalogue;
    }
    if (!cat)
        return Text;
    const QString t = cat->Lookup(Text);
    return t.isNull() ? Text : t;
}

QString TranslateText(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

QString TranslateFormatVar(const QString &Fmt, const Variant &Value)
{
    const QString fmt = TranslateText(Fmt);
    if (Value.IsOrdinal())
        return FormatV(fmt, {TVarRec(static_cast<long long>(Value.AsInt64()))}, FormatSettings);
    // Any other variant converts to what the directive takes.
    switch (FirstDirective(fmt)) {
    case 'd':
    case 'u':
    case 'x':
        return FormatV(fmt, {TVarRec(static_cast<long long>(Value.AsInt64()))}, FormatSettings);
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
        return FormatV(fmt, {TVarRec(Value.AsDouble())}, FormatSettings);
    default:
        return FormatV(fmt, {TVarRec(Value.AsString())}, FormatSettings);
    }
}

// ---------------------------------------------------------------------------

int TLocalization::GetLanguageList(QStringList &List)
{
    List.clear();
    QStringList others;
    for (const TLanguageName &n : LanguageNames) {
        const QString code = QString::fromUtf8(n.Code);
        if (!FindCatalogue(code).isEmpty())
            List.append(code);
    }
    for (const QString &folder : CatalogueFolders()) {
        const QStringList dirs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &code : dirs) {
            if (!List.contains(code) && !others.contains(code) &&
                QFileInfo(CatalogueFile(folder, code)).isFile())
                others.append(code);
        }
    }
    others.sort();
    List.append(others);
    return int(List.size());
}

QString TLocalization::GetLanguageName(const QString &Code)
{
    for (const TLanguageName &n : LanguageNames)
        if (Code == QLatin1String(n.Code))
            return QString::fromUtf8(n.Name);
    return Code;
}

QStringList TLocalization::KnownLanguageCodes()
{
    QStringList r;
    for (const TLanguageName &n : LanguageNames)
        r.append(QString::fromUtf8(n.Code));
    return r;
}

void TLocalization::SetLanguage(const QString &Code)
{
    TState &s = State();
    QString previous;
    {
        std::shared_lock lock(s.Lock);
        previous = s.CurrentLanguage;
    }
    if (!Code.isEmpty()) {
        // A language without a catalogue (or with a damaged one) shows the
        // Russian texts: no catalogue is active then.
        std::shared_ptr<TMoCatalogue> cat;
        const QString file = FindCatalogue(Code);
        if (!file.isEmpty()) {
            cat = std::make_shared<TMoCatalogue>();
            if (!cat->LoadFromFile(file))
                cat.reset();
        }
        {
            std::unique_lock lock(s.Lock);
            s.Catalogue = std::move(cat);
            s.CatalogueLanguage = Code;
        }
        LoadQtTexts(s, Code);
        // Copy: a hook may register or unregister others.
        const std::vector<THook> hooks = s.Hooks;
        for (const THook &h : hooks)
            h.Hook(!previous.isEmpty());
    }
    std::unique_lock lock(s.Lock);
    s.CurrentLanguage = Code;
}

QString TLocalization::CurrentLanguage()
{
    std::shared_lock lock(State().Lock);
    return State().CurrentLanguage;
}

QString TLocalization::CatalogueLanguage()
{
    std::shared_lock lock(State().Lock);
    return State().CatalogueLanguage;
}

QStringList TLocalization::CatalogueFolders()
{
    QStringList r;
    {
        std::shared_lock lock(State().Lock);
        if (!State().ExplicitFolder.isEmpty())
            r.append(State().ExplicitFolder);
    }
    if (QCoreApplication::instance())
        r.append(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"));
    r.append(QString::fromUtf8(TvLocaleBuildDir));
    return r;
}

void TLocalization::SetCatalogueFolder(const QString &Folder)
{
    std::unique_lock lock(State().Lock);
    State().ExplicitFolder = Folder;
}

void TLocalization::RegisterSwitchHook(TSwitchHook Hook, int Order)
{
    auto &hooks = State().Hooks;
    for (const THook &h : hooks)
        if (h.Hook == Hook)
            return;
    const auto at = std::upper_bound(hooks.begin(), hooks.end(), Order,
                                     [](int o, const THook &h) { return o < h.Order; });
    hooks.insert(at, THook{Hook, Order});
}

void TLocalization::UnregisterSwitchHook(TSwitchHook Hook)
{
    auto &hooks = State().Hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [&](const THook &h) { return h.Hook == Hook; }),
                hooks.end());
}
