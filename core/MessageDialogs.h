// TDialogs: the one entry through which the program talks to the user in a
// box (errors, messages, questions, remembered questions, text input) and
// asks for files, folders and colours.
//
// The decisions live here, QtCore only, so that every layer may ask and the
// logic is tested without a screen: which buttons a box has and which is the
// default, its caption, icon kind and check box, which answers are
// remembered. The windows themselves come from an IDialogsUI that the
// windowed program installs (InstallDialogsUI in core/ui/MessageDialogs.h).
// Without one no box can be shown: every box then returns 0 (no button), the
// questions answer False and nothing is remembered.
//
// Main thread only; the process-wide state is not locked.
#pragma once

#include "platform/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class TXmlNode;
class TDialogsExcludeList;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The order decides the order of the buttons in a box and the bits of the set.
enum TMsgDlgBtn : uint8_t {
    mbSave, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore,
    mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose, mbSaveAs
};
inline constexpr int MsgDlgBtnCount = 14;

class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() noexcept = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> Buttons) noexcept
    {
        for (TMsgDlgBtn b : Buttons)
            FBits = uint16_t(FBits | (1u << b));
    }
    constexpr bool Contains(TMsgDlgBtn B) const noexcept { return (FBits >> B) & 1u; }
    constexpr bool IsEmpty() const noexcept { return FBits == 0; }
    constexpr uint16_t Bits() const noexcept { return FBits; }
    constexpr TMsgDlgButtons &Include(TMsgDlgBtn B) noexcept
    {
        FBits = uint16_t(FBits | (1u << B));
        return *this;
    }
    friend constexpr bool operator==(TMsgDlgButtons a, TMsgDlgButtons b) noexcept { return a.FBits == b.FBits; }

private:
    uint16_t FBits = 0;
};

// Modal results of the buttons (the platform's values; Save and Save as are
// the program's own). A custom caption returns mrCustomButton + its index.
enum : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14, mrHelpButton = -1,
    mrSave = 100, mrSaveAs = 101, mrCustomButton = 500
};

// The modal result of a standard button.
int MsgDlgBtnResult(TMsgDlgBtn B) noexcept;
// The untranslated caption of a standard button ("Да", "Отмена" ...).
QString MsgDlgBtnSourceCaption(TMsgDlgBtn B);
// The default of a button set: OK when present, else Yes when present, else
// Retry (which may be absent: then no button is the default).
TMsgDlgBtn DefaultMsgDlgButton(TMsgDlgButtons Buttons) noexcept;
// The translated window caption of a box type; the application title for mtCustom.
QString MsgDlgTypeCaption(TMsgDlgType DlgType);

// One box as it is to be shown.
struct TMessageBoxButton
{
    QString Caption;
    int Result = 0;
    bool Default = false;
};

struct TMessageBox
{
    QString Caption;   // window caption
    QString Text;      // content
    TMsgDlgType DlgType = mtInformation;   // decides the icon (none for mtCustom)
    std::vector<TMessageBoxButton> Buttons;
    bool ShowCheck = false;   // the verification check box, shown unticked
    QString CheckText;
    // What Esc and the window's close button answer in a box of custom
    // buttons (0: they answer nothing, the box waits for a button).
    int EscapeResult = 0;
};

// The box routine's choice of buttons and check box. ShowCheck: show the check
// box, labelled CheckText when it is not empty, else "Больше не показывать"
// for a box with only OK, else "Больше не спрашивать" (translated).
TMessageBox MakeMessageBox(const QString &Caption, const QString &Text, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons, bool ShowCheck, const QString &CheckText = QString());
// Custom captions: one button per non-empty caption, result mrCustomButton +
// its index, default when the index is DefaultIndex; Esc answers as the
// button at EscapeIndex (none: -1).
TMessageBox MakeCustomMessageBox(const QString &Caption, const QString &Text, TMsgDlgType DlgType,
                                 const QStringList &Buttons, int DefaultIndex, bool ShowCheck,
                                 const QString &CheckText = QString(), int EscapeIndex = -1);

// ---------------------------------------------------------------------------
// File dialogs.

// Which platform dialog a file dialog is (the earlier code's class reference).
enum TOpenDialogType : uint8_t { dcNone, dcOpen, dcSave };

struct TFileDialogFilter
{
    QString Name;         // the caller's key of the type
    QString FilterName;   // the text shown in the type list
    QString Filter;       // "*.ext" patterns joined with ";"
    TOpenDialogType DlgClass = dcNone;
    QString Path;         // kept with the record; no dialog fills or reads them
    QString SessionPath;

    // "q3d,f3d" -> Name and FilterName "q3d,f3d", Filter "*.q3d;*.f3d".
    static TFileDialogFilter Create(const QString &FileType);
};

// Everything a file dialog is started with.
struct TFileDialogRequest
{
    TOpenDialogType DlgType = dcOpen;   // dcOpen or dcSave
    QString FileName;
    QString Title;
    QString InitialDir;
    QString DefaultExt;   // without the point; empty for none
    // Pairs of description and patterns separated by "|": "Чертежи (*.ldw)|*.ldw|...".
    QString Filter;
    bool OverwritePrompt = true;
};

// The file dialog of ExecDialog: the dialog class (DlgType when given, else
// the filters' common class, else the open dialog), the default extension
// (after the last point of the first filter), the filter string (each type
// as "%s (%s)|%1:s|", then the translated "Все файлы (*.*)|*.*").
TFileDialogRequest MakeFileDialogRequest(const QList<TFileDialogFilter> &FileTypes, const QString &FileName,
                                         const QString &Caption, TOpenDialogType DlgType, const QString &Path);

// ---------------------------------------------------------------------------
// The windows behind TDialogs.

class IDialogsUI
{
public:
    virtual ~IDialogsUI();
    // Shows the box modally, parented to the active window. False when it could
    // not be shown; otherwise Result is the pressed button's result and Checked
    // the final state of the check box.
    virtual bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) = 0;
    // The one-line input box; with AValueList a drop-down of its items. Text in:
    // the initial entry; out (on True): the entry as it stands, untrimmed.
    virtual bool InputBox(const QString &ACaption, const QString &APrompt, const QStringList *AValueList,
                          QString &Text) = 0;
    // Colours are $00BBGGRR. The dialog opens with its own default colour.
    virtual bool ColorDialog(uint32_t &Color) = 0;
    virtual bool SelectDirectory(const QString &Caption, QString &Directory) = 0;
    // FileName is set only when the dialog was confirmed.
    virtual bool FileDialog(const TFileDialogRequest &Request, QString &FileName) = 0;
    // Shows the file's folder in the file manager.
    virtual void OpenExplorerOnFile(const QString &FileName) = 0;
};

class TDialogs
{
public:
    TDialogs() = delete;

    // The installed windows (null: none). Returns the previous one; the
    // caller keeps ownership.
    static IDialogsUI *SetUI(IDialogsUI *UI) noexcept;
    static IDialogsUI *UI() noexcept;

    // One-shot key for the next remembered box (for questions whose text
    // varies): used instead of the text and cleared by the next box of any
    // kind except the MessageDlg with a caller-owned check box.
    // Per thread: a worker's key goes with its box to the main thread.
    static inline thread_local QString MessageID;

    static void ErrBox(const QString &Msg);
    static void ErrBoxCheck(const QString &Msg);
    static void MsgBox(const QString &Msg);
    static void MsgBoxCheck(const QString &Msg);
    // Msg is the format (not translated here), Params its values.
    static void MsgBoxFmt(const QString &Msg, std::initializer_list<TVarRec> Params);
    static void MsgBoxFmtCheck(const QString &Msg, std::initializer_list<TVarRec> Params);

    // The pressed button's result; 0 when the box cannot be shown.
    static int MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
    static int MessageDlgCheck(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
    static int MessageDlgFmt(const QString &Msg, std::initializer_list<TVarRec> Params, TMsgDlgType DlgType,
                             TMsgDlgButtons Buttons);
    static int MessageDlgFmtCheck(const QString &Msg, std::initializer_list<TVarRec> Params,
                                  TMsgDlgType DlgType, TMsgDlgButtons Buttons);
    // True for Yes; False for No and when the box cannot be shown.
    static bool MsgDlgYesNo(const QString &Msg, TMsgDlgType DlgType);
    static bool MsgDlgYesNoCheck(const QString &Msg, TMsgDlgType DlgType);
    // Custom captions: mrCustomButton + the index of the pressed caption; empty
    // captions give no button. Esc answers as the caption at EscapeIndex
    // (-1: Esc does nothing).
    static int MessageDlg(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons, int DefaultIndex,
                          int EscapeIndex = -1);
    static int MessageDlgCheck(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons,
                               int DefaultIndex);
    // Custom captions with the caller's own check box (Check in: show it; out:
    // its final state); no remembered answers, MessageID left alone.
    static int MessageDlg(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons, bool &Check,
                          const QString &CheckText, int DefaultIndex);

    // Remembered answers.
    static bool IsExcludeListEmpty();
    // Removes exactly that key (line breaks already replaced by "_").
    static void ClearExcludeItem(const QString &MessageID);
    // Returns the number of entries it held.
    static int ClearExcludeList();
    // Replaces the list with, and writes it under, the "Dialogs" section node.
    static void LoadFromXml(const TXmlNode &Node);
    static void SaveToXml(const TXmlNode &Node);
    static const TDialogsExcludeList &ExcludeList();

    // Refills the button captions in the current language (after a switch).
    static void Translate();
    static QString ButtonCaptions(TMsgDlgBtn B);

    // The input box: on OK Value becomes the trimmed entry (and is appended to
    // AValueList when one is given); otherwise Value stays and the result is False.
    static bool InputQuery(const QString &ACaption, const QString &APrompt, QString &Value);
    static bool InputQuery(const QString &ACaption, const QString &APrompt, QStringList *AValueList,
                           QString &Value);

    static bool ColorDialog(uint32_t &Color);
    static bool SelectDirectory(const QString &Caption, QString &Directory);
    // SelectDirectory with a trailing "/" added on success.
    static bool SelectPath(const QString &Caption, QString &Directory);
    // On confirmation FileName becomes the chosen file and the result is True.
    static bool ExecDialog(const QList<TFileDialogFilter> &FileTypes, QString &FileName, const QString &Caption,
                           TOpenDialogType DlgType, const QString &Path);
    // The chosen file name, empty when cancelled.
    static QString OpenDialog(const QString &FileType, const QString &Caption);
    static QString SaveDialog(const QString &FileType, const QString &Caption);
    static void OpenExplorerOnFile(const QString &FileName);

    // The key a remembered box is kept under: MessageID when set, else Msg;
    // carriage returns and line feeds become "_".
    static QString RememberKey(const QString &Msg);

private:
    // Windows and the remembered answers live on the main thread: a call from
    // a worker thread is handed over there and waits for the answer.
    template <class F>
    static auto OnMainThread(F &&Call) -> decltype(Call());
    static int TaskMessageBox(const TMessageBox &Box, bool &Check);
    static int RememberedMessageBox(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                    bool Remember);
    static int RememberedMessageBox(const QString &Msg, TMsgDlgType DlgType, const QStringList &Buttons,
                                    int DefaultIndex, bool Remember, int EscapeIndex = -1);
    template <class MakeBox>
    static int Remembered(const QString &Msg, bool Remember, MakeBox Make);
};
