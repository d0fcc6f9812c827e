// The main window's state file, "Talvenor.xml" in the settings folder: a
// structured binary document despite its name, with the root "Talvenors".
#pragma once

#include <QString>
#include <QStringList>

class TXBSDoc;
class TXBSNode;

struct TTalvenorState
{
    static inline const char *const DefaultSkin = "Default";
    // The number of libraries the recent list keeps.
    static constexpr int MaxRecentFiles = 10;

    // Most recent first; at most MaxRecentFiles, none twice in another letter case.
    QStringList RecentFiles;
    // The preview window was open when the state was saved.
    bool NeedShowPreview = true;
    QString CurrentSkinName = QString::fromLatin1(DefaultSkin);

    // The values Root holds ("RecentFiles" as lines ended by CR LF,
    // "NeedShowPreview", "CurrentSkinName"), the defaults for the missing
    // ones. Raises the document's errors for a value of the wrong kind.
    void LoadFromRoot(const TXBSNode *Root);
    // Empties Root, then writes the values that differ from their defaults.
    void SaveToRoot(TXBSNode *Root) const;
};

// Clears Doc and loads the file into it, then State from it. A file that is
// missing or cannot be read in any way leaves Doc empty and State at its
// defaults: the state is a convenience, never a reason not to start.
void LoadStateDocument(const QString &FileName, TXBSDoc &Doc, TTalvenorState &State);
