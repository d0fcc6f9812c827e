#include "app/TalvenorState.h"

#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"

#include <QRegularExpression>

void TTalvenorState::LoadFromRoot(const TXBSNode *Root)
{
    *this = TTalvenorState();
    const QStringList lines =
        Root->ReadString("RecentFiles").split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    // Kept as the list keeps them, whatever a hand-edited file holds.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        TVtParamsMain::AddFileToListExt(*it, RecentFiles, MaxRecentFiles);
    NeedShowPreview = Root->ReadBool("NeedShowPreview", true);
    CurrentSkinName = Root->ReadString("CurrentSkinName", QString::fromLatin1(DefaultSkin));
}

void TTalvenorState::SaveToRoot(TXBSNode *Root) const
{
    Root->NodesClear();
    if (!RecentFiles.isEmpty())
        Root->WriteString("RecentFiles", RecentFiles.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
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
        Doc.Clear();
        State = TTalvenorState();
    }
}
