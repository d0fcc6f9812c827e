/*
 * Moves the main window's state between a struct and a document tree; each direction first resets
 * its receiver, so an omitted value means the default and not a leftover.
 */
#include "app/TalvenorState.h"

#include "core/SettingsValues.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"

void TTalvenorState::LoadFromRoot(const TXBSNode *Root)
{
    *this = TTalvenorState();
    // The lines are added last to first, since the list keeps the newest in front: A, B, C go in
    // as C, B, A and end as A, B, C.
    const QStringList lines = TextToLines(Root->ReadString("RecentFiles"));
    // Kept as the list keeps them, whatever a hand-edited file holds (empty
    // lines are no file names).
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        TVtParamsMain::AddFileToListExt(*it, RecentFiles, MaxRecentFiles);
    NeedShowPreview = Root->ReadBool("NeedShowPreview", true);
    CurrentSkinName = Root->ReadString("CurrentSkinName", QString::fromLatin1(DefaultSkin));
}

void TTalvenorState::SaveToRoot(TXBSNode *Root) const
{
    Root->NodesClear();
    if (!RecentFiles.isEmpty())
        Root->WriteString("RecentFiles", LinesToText(RecentFiles));
    Root->WriteBool("NeedShowPreview", NeedShowPreview, true);
    Root->WriteString("CurrentSkinName", CurrentSkinName);
}

void LoadStateDocument(const QString &FileName, TXBSDoc &Doc, TTalvenorState &State)
{
    Doc.Clear();
    try {
        Doc.LoadFromFile(FileName);
        State.LoadFromRoot(&Doc);
    } catch (const Exception &) {
        // The error may come after part was read, so both are reset again.
        Doc.Clear();
        State = TTalvenorState();
    }
}
