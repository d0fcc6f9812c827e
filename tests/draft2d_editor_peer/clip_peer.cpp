// A second program for the clipboard tests across processes: reads what the
// test put on the system clipboard and prints it.
//   clip_peer 2d   the element list of the drafting format: "<count>" then
//                  each line's end points, or "none"
//   clip_peer 3d   the 3D objects: "<count>", or "refused" when the data are
//                  another program's
#include "NullDialogs.h"

#include "draft2d/editor/VtClipBrd.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TBoxRecorder quiet;
    RegisterExtClipboardFormats();
    if (argc > 1 && std::strcmp(argv[1], "2d") == 0) {
        if (!ExtClipboard().IsFRWAvailable()) {
            std::printf("none\n");
            return 0;
        }
        T2DElemList list;
        ExtClipboard().LoadObjects2D(list);
        std::printf("%d\n", list.Count());
        for (int i = 0; i < list.Count(); ++i)
            if (auto *l = dynamic_cast<T2DLine *>(list.Objects(i)))
                std::printf("%g %g %g %g\n", l->Pos1.x, l->Pos1.y, l->Pos2.x, l->Pos2.y);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "3d") == 0) {
        if (!ExtClipboard().Is3DAvailable()) {
            std::printf("none\n");
            return 0;
        }
        TDesigner3D ds;
        TList3D objects;
        try {
            ExtClipboard().LoadObjects3D(ds, objects, false);
        } catch (const EClipboardError &) {
            std::printf("refused\n");
            return 0;
        }
        std::printf("%d\n", objects.Count());
        objects.FreeAndClear();
        return 0;
    }
    return 2;
}
