/*
 * Builds descriptions of message boxes and file dialogs and hands them to an installed IDialogsUI,
 * which does the showing. Most calls go through OnMainThread, so worker threads can use them too;
 * the caller's one-shot MessageID travels with the call. Messages with a check box pass through
 * Remembered, which returns a stored answer without showing anything, or stores the new one when
 * the user ticks the box. The UI pointer, the remembered answers and the translated button
 * captions live in one shared state. Without an installed UI, message boxes return 0 and the other
 * dialogs report that nothing was chosen.
 */
#include "core/MessageDialogs.h"

#include "core/DialogsSettings.h"
#include "core/Localization.h"
#include "platform/NativeXml.h"
#include "platform/Threads.h"

#include <QCoreApplication>

#include <array>
#include <type_traits>
#include <utility>

namespace {

// One row for each button: the untranslated caption, which also serves as the key for
// TranslateText, and the result a press returns. The table is indexed by the button's ordinal, so
// a new button needs its row at the same position; a missing row at the end would leave a null
// caption.
struct TButtonInfo
{
    const char *Caption;
    int Result;
};

// Indexed by TMsgDlgBtn. "ОК" is written with the Cyrillic letters О and К.
constexpr std::array<TButtonInfo, MsgDlgBtnCount> ButtonInfo = {{
    {"Сохранить", mrSave},
    {"Да", mrYes},
    {"Нет", mrNo},
    {"ОК", mrOk},
    {"Отмена", mrCancel},
    {"Остановить", mrAbort},
    {"Повторить", mrRetry},
    {"Игнорировать", mrIgnore},
    {"Все", mrAll},
    {"Нет для всех", mrNoToAll},
    {"Да для всех", mrYesToAll},
    {"Помощь", mrHelpButton},
    {"Закрыть", mrClose},
    {"Сохранить как...", mrSaveAs},
}};

// The state shared by all dialog calls. It has no lock of its own, and UI is a plain pointer that
// is not deleted here: whoever installs it keeps it alive while it is set.
struct TDialogsState
{
    IDialogsUI *UI = nullptr;
    TDialogsExcludeList ExcludeList;
    std::array<QString, MsgDlgBtnCount> Captions;

    TDialogsState();
    ~TDialogsState();
};

void DialogsSwitchHook(bool)
{
    TDialogs::Translate();
}

TDialogsState::TDialogsState()
{
    // The captions are filled here rather than through TDialogs::Translate, because that calls
    // State(), which is still constructing this very object.
    for (int i = 0; i < MsgDlgBtnCount; ++i)
        Captions[size_t(i)] = TranslateText(ButtonInfo[size_t(i)].Caption);
    TLocalization::RegisterSwitchHook(&DialogsSwitchHook, TLocalization::hoDialogs);
}

TDialogsState::~TDialogsState()
{
    // Without this, a language switch during shutdown could call the hook after the captions are
    // destroyed.
    TLocalization::UnregisterSwitchHook(&DialogsSwitchHook);
}

// Created on first use, so that the captions are those of the language
// current then; later switches refresh them through the hook.
TDialogsState &State()
{
    static TDialogsState state;
    return state;
}

} // namespace

IDialogsUI::~IDialogsUI() = default;

int MsgDlgBtnResult(TMsgDlgBtn B) noexcept
{
    return ButtonInfo[B].Result;
}

QString MsgDlgBtnSourceCaption(TMsgDlgBtn B)
{
    return QString::fromUtf8(ButtonInfo[B].Caption);
}

// OK is preferred, then Yes, then Retry. The answer need not be in Buttons: for No and Cancel
// alone it is mbRetry, and MakeMessageBox then marks no button as the default.
TMsgDlgBtn DefaultMsgDlgButton(TMsgDlgButtons Buttons) noexcept
{
    if (Buttons.Contains(mbOK))
        return mbOK;
    if (Buttons.Contains(mbYes))
        return mbYes;
    return mbRetry;
}

QString MsgDlgTypeCaption(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning:
        return TranslateText("Предупреждение");
    case mtError:
        return TranslateText("Ошибка");
    case mtInformation:
        return TranslateText("Информация");
    case mtConfirmation:
        return TranslateText("Подтверждение");
    case mtCustom:
        break;
    }
    // Reached for mtCustom, which has no heading of its own.
    return QCoreApplication::applicationName();
}

// An explicit CheckText wins. Otherwise a box with OK alone offers not to show it again, and a box
// that asks for a choice offers not to ask again. With ShowCheck false the text is left as it was.
static void SetCheck(TMessageBox &Box, bool ShowCheck, const QString &CheckText, bool OnlyOk)
{
    Box.ShowCheck = ShowCheck;
    if (!ShowCheck)
        return;
    if (!CheckText.isEmpty())
        Box.CheckText = CheckText;
    else if (OnlyOk)
        Box.CheckText = TranslateText("Больше не показывать");
    else
        Box.CheckText = TranslateText("Больше не спрашивать");
}

// The buttons come out in the order of the enumeration, whatever order the caller named them in,
// with captions in the current language.
TMessageBox MakeMessageBox(const QString &Caption, const QString &Text, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons, bool ShowCheck, const QString &CheckText)
{
    TMessageBox box;
    box.Caption = Caption;
    box.Text = Text;
    box.DlgType = DlgType;
    const TMsgDlgBtn def = DefaultMsgDlgButton(Buttons);
    for (int i = 0; i < MsgDlgBtnCount; ++i) {
        const auto b = TMsgDlgBtn(i);
        if (Buttons.Contains(b))
            box.Buttons.push_back({TDialogs::ButtonCaptions(b), MsgDlgBtnResult(b), b == def});
    }
    SetCheck(box, ShowCheck, CheckText, Buttons == TMsgDlgButtons{mbOK});
    return box;
}

// A button's result is mrCustomButton plus its index in the caller's list. Empty captions are
// skipped but still count: {"A", "", "C"} gives two buttons with results +0 and +2, so callers can
// blank out a button without renumbering the others.
TMessageBox MakeCustomMessageBox(const QString &Caption, const QString &Text, TMsgDlgType DlgType,
                                 const QStringList &Buttons, int DefaultIndex, bool ShowCheck, const QString &CheckText,
                                 int EscapeIndex)
{
    TMessageBox box;
    box.Caption = Caption;
    box.Text = Text;
    box.DlgType = DlgType;
    for (int i = 0; i < Buttons.size(); ++i) {
        if (!Buttons[i].isEmpty())
            box.Buttons.push_back({Buttons[i], mrCustomButton + i, i == DefaultIndex});
    }
    // An index out of range or one of a skipped button leaves EscapeResult at its initial value,
    // so Escape can never report a button that is not in the box.
    if (EscapeIndex >= 0 && EscapeIndex < Buttons.size() && !Buttons[EscapeIndex].isEmpty())
        box.EscapeResult = mrCustomButton + EscapeIndex;
    SetCheck(box, ShowCheck, CheckText, false);
    return box;
}

// ---------------------------------------------------------------------------
// File dialogs.

TFileDialogFilter TFileDialogFilter::Create(const QString &FileType)
{
    TFileDialogFilter f;
    f.Name = FileType;
    f.FilterName = FileType;
    QStringList patterns;
    for (const QString &ext : FileType.split(QLatin1Char(',')))
        patterns << QStringLiteral("*.") + ext;
    f.Filter = patterns.join(QLatin1Char(';'));
    return f;
}

TFileDialogRequest MakeFileDialogRequest(const QList<TFileDialogFilter> &FileTypes, const QString &FileName,
                                         const QString &Caption, TOpenDialogType DlgType, const QString &Path)
{
    TFileDialogRequest r;
    if (DlgType != dcNone) {
        r.DlgType = DlgType;
    } else {
        // With no type given, the filters decide, but only when they all agree; mixed filters or
        // an empty list give an open dialog.
        r.DlgType = dcOpen;
        if (!FileTypes.isEmpty()) {
            const TOpenDialogType common = FileTypes.front().DlgClass;
            bool same = true;
            for (const TFileDialogFilter &f : FileTypes)
                same = same && f.DlgClass == common;
            if (same && common != dcNone)
                r.DlgType = common;
        }
    }
    r.FileName = FileName;
    r.Title = Caption;
    r.InitialDir = Path;
    if (!FileTypes.isEmpty()) {
        const QString &first = FileTypes.front().Filter;
        // The default extension is whatever follows the last dot of the first filter: "*.xml"
        // gives "xml", and "*.png;*.jpg" gives "jpg".
        const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            r.DefaultExt = first.mid(dot + 1);
    }
    // "%1:s" takes the second argument once more, so a filter named "png" gives "png
    // (*.png)|*.png|". Its closing bar lets the next filter, or the entry for all files below,
    // follow directly.
    for (const TFileDialogFilter &f : FileTypes)
        r.Filter += Format("%s (%s)|%1:s|", f.FilterName, f.Filter);
    r.Filter += TranslateText("Все файлы (*.*)|*.*");
    r.OverwritePrompt = true;
    return r;
}

// ---------------------------------------------------------------------------
// TDialogs

template <class F>
auto TDialogs::OnMainThread(F &&Call) -> decltype(Call())
{
    // On the main thread the call runs directly, so dialog functions can call one another there
    // without being queued.
    if (IsMainThread())
        return Call();
    using R = decltype(Call());
    // Takes the key out of the calling thread's MessageID, to be handed over to the main thread.
    QString key = std::exchange(MessageID, QString());
    auto run = [&] {
        // The caller's one-shot key stands in for the main thread's own
        // during the call; what the call leaves of it goes back to the caller.
        QString own = std::exchange(MessageID, key);
        // The restoring is done in a destructor so that it also happens when Call returns a value
        // or throws. It puts the main thread's own key back and saves what is left of the
        // caller's; a key that Remembered has cleared thus comes back empty.
        struct TRestore
        {
            QString &Key, &Own;
            ~TRestore() { Key = std::exchange(TDialogs::MessageID, Own); }
        } restore{key, own};
        if constexpr (std::is_void_v<R>)
            Call();
        else
            return Call();
    };
    if constexpr (std::is_void_v<R>) {
        TThread::Synchronize(nullptr, run);
        MessageID = key;
    } else {
        // The result is carried out through a captured variable, which requires a
        // default-constructible R. The references captured by the call stay valid because
        // Synchronize waits for it to finish.
        R result{};
        TThread::Synchronize(nullptr, [&] { result = run(); });
        MessageID = key;
        return result;
    }
}

// Returns the previous UI, so that a caller can put it back later. Null is allowed and switches to
// the behaviour without windows.
IDialogsUI *TDialogs::SetUI(IDialogsUI *UI) noexcept
{
    IDialogsUI *old = State().UI;
    State().UI = UI;
    return old;
}

IDialogsUI *TDialogs::UI() noexcept
{
    return State().UI;
}

QString TDialogs::ButtonCaptions(TMsgDlgBtn B)
{
    return State().Captions[B];
}

// Starts from the source captions each time, not from the captions shown so far, so switching
// between any two languages works.
void TDialogs::Translate()
{
    TDialogsState &s = State();
    for (int i = 0; i < MsgDlgBtnCount; ++i)
        s.Captions[size_t(i)] = TranslateText(ButtonInfo[size_t(i)].Caption);
}

// A MessageID set by the caller takes the place of the text, which keeps the key the same when the
// wording or language changes. Each CR and LF becomes an underscore: "A", CR, LF, "B" gives
// "A__B".
QString TDialogs::RememberKey(const QString &Msg)
{
    QString key = MessageID.isEmpty() ? Msg : MessageID;
    key.replace(QLatin1Char('\r'), QLatin1Char('_'));
    key.replace(QLatin1Char('\n'), QLatin1Char('_'));
    return key;
}

// Check is an output only and is cleared on entry. A result of 0 means the box gave no answer, and
// Check is then false, so such a result is never remembered.
int TDialogs::TaskMessageBox(const TMessageBox &Box, bool &Check)
{
    Check = false;
    IDialogsUI *ui = State().UI;
    if (!ui) {
        // No windows in this process: keep the text where a developer sees it.
        qWarning("%s: %s", qUtf8Printable(Box.Caption), qUtf8Printable(Box.Text));
        return 0;
    }
    int result = 0;
    bool checked = false;
    if (!ui->ShowMessageBox(Box, result, checked))
        return 0;
    Check = checked;
    return result;
}

// MessageID is cleared on both ways out, so it serves one message only, even when Remember is
// false. Make is called only when a box is really needed, and on the main thread, where the
// captions are read.
template <class MakeBox>
int TDialogs::Remembered(const QString &Msg, bool Remember, MakeBox Make)
{
    return OnMainThread([&] {
        const QString key = RememberKey(Msg);
        TDialogsState &s = State();
        if (Remember) {
            int32_t stored = 0;
            if (s.ExcludeList.Find(key, stored)) {
                MessageID.clear();
                // For custom buttons the stored number is mrCustomButton plus an index. Reordering
                // the buttons of a message while keeping its key would give an earlier answer
                // another meaning.
                return stored;
            }
        }
        bool check = Remember;
        const int result = TaskMessageBox(Make(), check);
        // Whatever the user chose is stored, Cancel or No included, and later calls with this key
        // return it silently.
        if (Remember && check)
            s.ExcludeList.Add(key, result);
        MessageID.clear();
        return result;
    });
}

// Remember does two things: it adds the check box and allows the stored answer to be used.
int TDialogs::RememberedMessageBox(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, bool Remember)
{
    return Remembered(Msg, Remember, [&] {
        return MakeMessageBox(MsgDlgTypeCaption(DlgType), Msg, DlgType, Buttons, Remember);
    });
}

int TDialogs::RememberedMessageBox(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons,
                                   int DefaultIndex, bool Remember, int EscapeIndex)
{
    return Remembered(Msg, Remember, [&] {
        return MakeCustomMessageBox(MsgDlgTypeCaption(DlgType), Msg, DlgType, Buttons, DefaultIndex, Remember,
                                    QString(), EscapeIndex);
    });
}

void TDialogs::ErrBox(const QString &Msg)
{
    RememberedMessageBox(Msg, mtError, {mbOK}, false);
}

void TDialogs::ErrBoxCheck(const QString &Msg)
{
    RememberedMessageBox(Msg, mtError, {mbOK}, true);
}

void TDialogs::MsgBox(const QString &Msg)
{
    RememberedMessageBox(Msg, mtInformation, {mbOK}, false);
}

void TDialogs::MsgBoxCheck(const QString &Msg)
{
    RememberedMessageBox(Msg, mtInformation, {mbOK}, true);
}

void TDialogs::MsgBoxFmt(const QString &Msg, std::initializer_list<TVarRec> Params)
{
    MsgBox(FormatV(Msg, Params, FormatSettings));
}

// Unless MessageID is set, the key is the text after formatting, so the same message with other
// parameters is shown and remembered separately.
void TDialogs::MsgBoxFmtCheck(const QString &Msg, std::initializer_list<TVarRec> Params)
{
    MsgBoxCheck(FormatV(Msg, Params, FormatSettings));
}

int TDialogs::MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    return RememberedMessageBox(Msg, DlgType, Buttons, false);
}

int TDialogs::MessageDlgCheck(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    return RememberedMessageBox(Msg, DlgType, Buttons, true);
}

int TDialogs::MessageDlgFmt(const QString &Msg, std::initializer_list<TVarRec> Params, TMsgDlgType DlgType,
                            TMsgDlgButtons Buttons)
{
    return MessageDlg(FormatV(Msg, Params, FormatSettings), DlgType, Buttons);
}

int TDialogs::MessageDlgFmtCheck(const QString &Msg, std::initializer_list<TVarRec> Params, TMsgDlgType DlgType,
                                 TMsgDlgButtons Buttons)
{
    return MessageDlgCheck(FormatV(Msg, Params, FormatSettings), DlgType, Buttons);
}

// Only Yes gives true: a closed box or a missing UI counts as No.
bool TDialogs::MsgDlgYesNo(const QString &Msg, TMsgDlgType DlgType)
{
    return MessageDlg(Msg, DlgType, {mbYes, mbNo}) == mrYes;
}

// A remembered No returns false without a question, just as a remembered Yes returns true.
bool TDialogs::MsgDlgYesNoCheck(const QString &Msg, TMsgDlgType DlgType)
{
    return MessageDlgCheck(Msg, DlgType, {mbYes, mbNo}) == mrYes;
}

int TDialogs::MessageDlg(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons, int DefaultIndex,
                         int EscapeIndex)
{
    return RememberedMessageBox(Msg, DlgType, Buttons, DefaultIndex, false, EscapeIndex);
}

int TDialogs::MessageDlgCheck(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons,
                              int DefaultIndex)
{
    return RememberedMessageBox(Msg, DlgType, Buttons, DefaultIndex, true);
}

// Check works both ways: going in, it says whether the box has a check box; coming out, whether it
// was ticked. The remembered answers are not used, and MessageID is neither read nor cleared.
int TDialogs::MessageDlg(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons, bool &Check,
                         const QString &CheckText, int DefaultIndex)
{
    return OnMainThread([&] {
        // Built before the call below, because TaskMessageBox clears Check first.
        const TMessageBox box =
            MakeCustomMessageBox(MsgDlgTypeCaption(DlgType), Msg, DlgType, Buttons, DefaultIndex, Check, CheckText);
        return TaskMessageBox(box, Check);
    });
}

// Goes to the main thread because the list has no lock and is otherwise changed there.
bool TDialogs::IsExcludeListEmpty()
{
    return OnMainThread([&] {
        return State().ExcludeList.IsEmpty();
    });
}

// The parameter hides the static member of the same name, so a pending one-shot key is left alone.
// It is passed on as given, without the replacement of line breaks that RememberKey makes.
void TDialogs::ClearExcludeItem(const QString &MessageID)
{
    return OnMainThread([&] {
        State().ExcludeList.Remove(MessageID);
    });
}

int TDialogs::ClearExcludeList()
{
    return OnMainThread([&] {
        return State().ExcludeList.Clear();
    });
}

void TDialogs::LoadFromXml(const TXmlNode &Node)
{
    return OnMainThread([&] {
        State().ExcludeList.LoadFromXml(Node);
    });
}

void TDialogs::SaveToXml(const TXmlNode &Node)
{
    return OnMainThread([&] {
        State().ExcludeList.SaveToXml(Node);
    });
}

// Gives the live list, not a copy, and does not switch threads, so it is meant for the main
// thread.
const TDialogsExcludeList &TDialogs::ExcludeList()
{
    return State().ExcludeList;
}

bool TDialogs::InputQuery(const QString &ACaption, const QString &APrompt, QString &Value)
{
    return InputQuery(ACaption, APrompt, nullptr, Value);
}

bool TDialogs::InputQuery(const QString &ACaption, const QString &APrompt, QStringList *AValueList,
                          QString &Value)
{
    return OnMainThread([&] {
        IDialogsUI *ui = State().UI;
        if (!ui)
            return false;
        // The box edits a copy, so Value stays as it was when the user cancels or leaves only
        // blanks.
        QString text = Value;
        if (!ui->InputBox(ACaption, APrompt, AValueList, text))
            return false;
        text = text.trimmed();
        // The box does not confirm a blank entry; a window that did is refused here.
        if (text.isEmpty())
            return false;
        Value = text;
        // The accepted text is added to the caller's list after trimming, with no check whether it
        // is already there.
        if (AValueList)
            AValueList->append(Value);
        return true;
    });
}

bool TDialogs::ColorDialog(uint32_t &Color)
{
    return OnMainThread([&] {
        IDialogsUI *ui = State().UI;
        uint32_t c = 0;
        if (!ui || !ui->ColorDialog(c))
            return false;
        // Color is written only once a choice is confirmed.
        Color = c;
        return true;
    });
}

bool TDialogs::SelectDirectory(const QString &Caption, QString &Directory)
{
    return OnMainThread([&] {
        IDialogsUI *ui = State().UI;
        // The current Directory is handed to the dialog in a copy and replaced only on success.
        QString dir = Directory;
        if (!ui || !ui->SelectDirectory(Caption, dir))
            return false;
        Directory = dir;
        return true;
    });
}

bool TDialogs::SelectPath(const QString &Caption, QString &Directory)
{
    if (!SelectDirectory(Caption, Directory))
        return false;
    // A closing slash lets callers append a file name directly: "/data" becomes "/data/", while
    // "/data/" stays.
    if (!Directory.endsWith(QLatin1Char('/')))
        Directory += QLatin1Char('/');
    return true;
}

// FileName goes in as the proposed name and is overwritten only when a file is chosen.
bool TDialogs::ExecDialog(const QList<TFileDialogFilter> &FileTypes, QString &FileName, const QString &Caption,
                          TOpenDialogType DlgType, const QString &Path)
{
    return OnMainThread([&] {
        IDialogsUI *ui = State().UI;
        if (!ui)
            return false;
        const TFileDialogRequest request = MakeFileDialogRequest(FileTypes, FileName, Caption, DlgType, Path);
        QString chosen;
        if (!ui->FileDialog(request, chosen))
            return false;
        FileName = chosen;
        return true;
    });
}

// Offers one filter made from FileType; an empty result means nothing was chosen.
QString TDialogs::OpenDialog(const QString &FileType, const QString &Caption)
{
    QString name;
    if (!ExecDialog({TFileDialogFilter::Create(FileType)}, name, Caption, dcOpen, QString()))
        return QString();
    return name;
}

QString TDialogs::SaveDialog(const QString &FileType, const QString &Caption)
{
    QString name;
    if (!ExecDialog({TFileDialogFilter::Create(FileType)}, name, Caption, dcSave, QString()))
        return QString();
    return name;
}

void TDialogs::OpenExplorerOnFile(const QString &FileName)
{
    return OnMainThread([&] {
        if (IDialogsUI *ui = State().UI)
            ui->OpenExplorerOnFile(FileName);
    });
}
