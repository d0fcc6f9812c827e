// The main window's state file ("Talvenor.xml"): the bytes are the file. A
// file that cannot be read gives the defaults; what was read keeps the recent
// list's bounds, and saves and reads back to the same state. So do the
// preview window's settings in its "PreviewParams" node.
#include "FuzzSupport.h"

#include "app/FormDoorPreview.h"
#include "app/TalvenorState.h"
#include "core/XBSFormat.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Talvenor.xml"));
    FuzzWriteFile(file, data, size);
    TXBSDoc doc;
    TTalvenorState state;
    LoadStateDocument(file, doc, state);
    FuzzCheck(state.RecentFiles.size() <= TTalvenorState::MaxRecentFiles);
    for (qsizetype i = 0; i < state.RecentFiles.size(); ++i) {
        FuzzCheck(!state.RecentFiles[i].isEmpty());
        for (qsizetype j = i + 1; j < state.RecentFiles.size(); ++j)
            FuzzCheck(state.RecentFiles[i].toLower() != state.RecentFiles[j].toLower());
    }
    TXBSDoc saved("Talvenors");
    state.SaveToRoot(&saved);
    TTalvenorState back;
    back.LoadFromRoot(&saved);
    FuzzCheck(back.RecentFiles == state.RecentFiles);
    FuzzCheck(back.NeedShowPreview == state.NeedShowPreview);
    FuzzCheck(back.CurrentSkinName == (state.CurrentSkinName.isEmpty() ? QStringLiteral("Default") : state.CurrentSkinName));

    if (const TXBSNode *node = doc.FindNode("PreviewParams")) {
        TPreviewParamsState preview;
        try {
            preview.LoadFromRoot(node);
        } catch (const Exception &) {
            // A value of the wrong kind: the window takes the defaults.
            return 0;
        }
        TXBSDoc node2("PreviewParams");
        preview.SaveToRoot(&node2);
        TPreviewParamsState again;
        again.LoadFromRoot(&node2);
        const auto same = [](double a, double b) { return a == b || (a != a && b != b); };
        FuzzCheck(same(again.Width, preview.Width) && same(again.Height, preview.Height) &&
                  same(again.Depth, preview.Depth));
        FuzzCheck(again.ViewStyle == (preview.ViewStyle == 0 ? 1 : preview.ViewStyle));
        FuzzCheck(again.Nishe == preview.Nishe && again.Grid == preview.Grid);
    }
    return 0;
}
