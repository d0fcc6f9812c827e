// The drafting window's files: the changed mark, opening, saving in the
// current and the previous sheet format, autosave and inserting files.
#include "draft2d/editor/Child2DForm.h"

#include "core/DraftModule.h"
#include "core/LibManager.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The name without its folder (a library document's inner folders too).
QString Child2DFilesBareName(const QString &FileName)
{
    const qsizetype cut = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    return FileName.mid(cut + 1);
}

bool Child2DFilesInLibrary(const QString &FileName)
{
    return !ExtractLibraryFileName(FileName).isEmpty();
}

bool Child2DFilesIsFragment(const QString &FileName)
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("frw"), Qt::CaseInsensitive) == 0;
}

void Child2DFilesAddToRecent(const QString &FileName)
{
    if (VtParams)
        VtParams->Main()->AddFileToList(FileName);
}

} // namespace

// This window's sheet and view made current for a scope (a save, an
// autosave on the timer while another window runs a command or a dialog
// holds a scratch document); afterwards every window's view, the current
// sheet and the shared transform are exactly as they were, also on an
// exception.
class TChild2D::TCurrentScope
{
public:
    explicit TCurrentScope(TChild2D &Window)
    {
        if (DraftState().CurrentOblOkn == Window.FOknObl.get())
            return;
        FKeeper.emplace();
        FKeeper->Keep(Window.FOknObl.get());
        Window.MakeSheetCurrent();
    }
    TCurrentScope(const TCurrentScope &) = delete;
    TCurrentScope &operator=(const TCurrentScope &) = delete;

private:
    std::optional<TDraftViewKeeper> FKeeper;
};

bool TChild2D::ContentChanged() const
{
    // A sheet that lives only in this window is lost on closing as an edit is.
    const bool changed = FOknObl && (SheetEdited() || (FileName().isEmpty() && !FOknObl->Pusto()));
    if (changed != FNeedAutoSave)
        FNeedAutoSave = changed;
    return changed;
}

bool TChild2D::SheetEdited() const
{
    // Undo takes the sheet back step by step: any step more or less than at
    // the save is a change, even one that left the sheet empty. Edits
    // outside the steps, and a new step after undoing below the save, mark
    // elements and layers (GetEditOkn).
    if (!FOknObl)
        return false;
    const TOtkat *undo = Undo();
    return FOknObl->GetEditOkn() || (undo && undo->Count() != FSavedSteps);
}

void TChild2D::MarkSaved()
{
    const TOtkat *undo = Undo();
    FSavedSteps = undo ? undo->Count() : 0;
}

void TChild2D::FileOpened(const QString &FileName)
{
    if (!FOknObl)
        return;
    if (Child2DFilesIsFragment(FileName))
        FFragmentBase = DraftState().KomPoints[3];
    FOknObl->SetEditOkn(false);
    MarkSaved();
    setWindowTitle(Child2DFilesBareName(FileName));
    SetFileName(FileName);
    RememberFileStamp();
    FNeedAutoSave = false;
}

TChild2D::TFileStamp TChild2D::StampOf(const QString &FileName)
{
    if (FileName.isEmpty() || Child2DFilesInLibrary(FileName))
        return {};
    const QFileInfo info(FileName);
    if (!info.isFile())
        return {};
    return {info.lastModified(), info.size()};
}

void TChild2D::RememberFileStamp()
{
    FFileStamp = StampOf(FileName());
}

bool TChild2D::MayWriteOver(const QString &FileName) const
{
    if (FileName != this->FileName() || !FFileStamp.Time.isValid())
        return true;
    const TFileStamp now = StampOf(FileName);
    // Gone since: nothing of another's is written over.
    if (!now.Time.isValid() || now == FFileStamp)
        return true;
    // Enter and Esc keep the other's file: writing over it is the choice to make.
    return TDialogs::MessageDlg(
               TranslateFormat("Файл %s изменён на диске после того, как был открыт или сохранён в этом окне "
                               "(возможно, в другой программе).\nЗаписать содержимое окна поверх него? "
                               "Изменения, сделанные в файле, будут потеряны.",
                               QDir::toNativeSeparators(FileName)),
               mtConfirmation, {TranslateText("Записать поверх"), TranslateText("Не записывать")}, 1, 1) ==
           mrCustomButton;
}

bool TChild2D::LoadFromFile(const QString &FileName)
{
    bool result = false;
    try {
        if (LoadFrom(FileName)) {
            setWindowTitle(Child2DFilesBareName(FileName));
            Child2DFilesAddToRecent(FileName);
            SetFileName(FileName);
            RememberFileStamp();
            // A library document is saved through the dialog: closing offers Save as.
            FOknObl->SetEditOkn(Child2DFilesInLibrary(FileName));
            MarkSaved();
            result = true;
        } else {
            {
                TDraftValueScope<bool> off(DraftState().DrawOff, true);
                FOknObl->AllClear();
            }
            FOknObl->SetEditOkn(false);
            MarkSaved();
            // A file that is no sheet, or a damaged one, is said so.
            TDialogs::ErrBox(TranslateFormat("Ошибка в структуре файла %s", FileName));
        }
    } catch (const Exception &e) {
        TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла %s: %s", FileName, FileReadFailureText(FileName, e)));
    } catch (const std::bad_alloc &) {
        TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла %s", FileName));
    }
    FNeedAutoSave = false;
    return result;
}

bool TChild2D::LoadFrom(const QString &FileName)
{
    // The reader fills the current document.
    MakeSheetCurrent();
    struct TAfterRead
    {
        TChild2D &W;
        ~TAfterRead()
        {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            W.FOknObl->DeleteMebelElems();
            W.ActivateSheet();
            W.FDrawingState->Valid = false;
        }
    };
    bool read = false;
    {
        TAfterRead after{*this};
        read = TRWFiles::ReadLDWFromFile(FileName, FOknObl.get());
    }
    ShowAll();
    return read;
}

bool TChild2D::LoadFromObl(const TOblOkn &Sheet)
{
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        FOknObl->Assign(Sheet);
    }
    // The layer table of the current document points into the new views.
    if (DraftState().CurrentOblOkn == FOknObl.get())
        ActivateSheet();
    ShowAllForce();
    UpdateSettings();
    FOknObl->SetEditOkn(false);
    MarkSaved();
    FDrawingState->Valid = false;
    FNeedAutoSave = true;
    return true;
}

void TChild2D::ActivateSheet()
{
    LoadView();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    FOknObl->Activate();
}

bool TChild2D::SaveToFile(bool SaveAs, const QString &NewFileName)
{
    QString name = NewFileName;
    if (!name.isEmpty())
        SaveAs = false;
    else if (!Child2DFilesInLibrary(FileName()))
        name = FileName();
    // A fragment opened in the window goes back to its file as a fragment.
    if (!SaveAs && !name.isEmpty() && Child2DFilesIsFragment(name)) {
        if (!MayWriteOver(name))
            return false;
        try {
            SaveFragmentTo(name);
        } catch (const EStreamError &e) {
            TDialogs::ErrBox(TranslateFormat("Ошибка записи в файл %s: %s", name, FileWriteFailureText(name, e)));
            return false;
        }
        FOknObl->SetEditOkn(false);
        MarkSaved();
        Child2DFilesAddToRecent(name);
        RememberFileStamp();
        FNeedAutoSave = false;
        return true;
    }
    int filter = 1;
    if (SaveAs || name.isEmpty()) {
        name = windowTitle();
        if (!SaveFileDialogEx(SLDW, name, filter) || name.isEmpty())
            return false;
    }
    const bool previous = filter == 2;
    if (previous &&
        !TDialogs::MsgDlgYesNoCheck(
            TranslateText("При сохранении в формате Vorta 9 потеряются назначенные шрифты у всех текстов (сами "
                          "тексты останутся, шрифт будет сброшен на стандартный.\nРекомендуется не "
                          "перезаписывать исходный файл, а сохранять под новым именем!\rПродолжить?"),
            mtConfirmation))
        return false;
    if (!MayWriteOver(name))
        return false;
    try {
        if (previous)
            SaveToV9(name, true);
        else
            SaveTo(name, true);
    } catch (const EStreamError &e) {
        TDialogs::ErrBox(TranslateFormat("Ошибка записи в файл %s: %s", name, FileWriteFailureText(name, e)));
        return false;
    }
    if (!previous) {
        FOknObl->SetEditOkn(false);
        MarkSaved();
        Child2DFilesAddToRecent(name);
        // Titled as an opened sheet is: the name with its extension.
        setWindowTitle(Child2DFilesBareName(name));
        SetFileName(name);
        FNeedAutoSave = false;
    }
    // What this window wrote is no change by another.
    if (name == FileName())
        RememberFileStamp();
    return true;
}

void TChild2D::SaveTo(const QString &FileName, bool WithHidden)
{
    TCurrentScope current(*this);
    TRWFiles::WriteOblToFile(*FOknObl, FileName, LdwCurrentVersion, WithHidden);
}

void TChild2D::SaveFragmentTo(const QString &FileName)
{
    TCurrentScope current(*this);
    // Every layer of the view in order, as one flat list.
    TOblBufer all(TempLayerNumber);
    const TOblWid *view = FOknObl->TekView();
    for (int i = 0; i < view->Count(); ++i)
        all.CopyObl(*view->Items(i));
    TDraftValueScope<Pnt> base(DraftState().KomPoints[3], FFragmentBase);
    TRWFiles::WriteFrgToFile(all, FileName);
}

void TChild2D::SaveToV9(const QString &FileName, bool WithHidden)
{
    TCurrentScope current(*this);
    TRWFiles::WriteOblToFile(*FOknObl, FileName, LdwInt32Counts, WithHidden);
}

void TChild2D::MakeAutosave()
{
    // Without settings there is no autosave folder.
    if (!FNeedAutoSave || !VtParams)
        return;
    // A host keeps its windows' copies apart from those of other hosts.
    QString folder = FMainForm ? FMainForm->AutoSaveFolder() : QString();
    if (folder.isEmpty())
        folder = VtParams->Paths()->AutoSavePath();
    QString name = Format(QStringLiteral("%sAutoSave%d_%s"), folder, UID(), MakeValidFileName(windowTitle(), false));
    if (!name.toLower().endsWith(QLatin1String(".ldw")))
        name += QStringLiteral(".ldw");
    try {
        SaveTo(name, true);
    } catch (const Exception &e) {
        // The previous autosave stays and the next round tries again.
        if (FMainForm)
            FMainForm->ShowStatus(TranslateFormat("Ошибка записи в файл %s: %s", name, FileWriteFailureText(name, e)),
                                  imkWarning);
        return;
    }
    // Only now that the new one is written may the previous one go.
    if (!FAutoSaveFile.isEmpty() && FAutoSaveFile != name && FAutoSaveFile != FileName())
        QFile::remove(FAutoSaveFile);
    FAutoSaveFile = name;
    FNeedAutoSave = false;
}

bool TChild2D::InsertFile(const QString &FileName)
{
    const TcmCommandClass paste = FindCommandClass(QStringLiteral("TscmFragmentPasteNoExec"));
    if (!paste)
        return false;
    SetCommand(paste);
    auto *cmd = dynamic_cast<TscmFragmentPasteNoExec *>(EditorState().Current.get());
    if (!cmd)
        return false;
    const bool opened = cmd->OpenFRW(FileName);
    if (!opened && EditorState().Current.get() == cmd)
        CancelCommand();
    return opened;
}

void TChild2D::InsertFragment()
{
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus();
    if (const TcmCommandClass c = FindCommandClass(QStringLiteral("TscmFragmentPaste")))
        SetCommand(c);
}

void TChild2D::InsertSheet()
{
    if (const TcmCommandClass c = FindCommandClass(QStringLiteral("TscmSheetPaste")))
        SetCommand(c);
}
