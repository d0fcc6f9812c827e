// The "TriData" of meshes over arbitrary bytes: byte 0 picks the raw form
// (even) or the tagged form (odd), the rest is the data. A mesh read is
// written back in the same form and read again into a fresh mesh, which must
// hold the same lists and triangles.
#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"

#include "core/StreamWrapper.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Load(TTriMesh &M, bool Tagged, const void *Data, int64_t Size)
{
    TPointerStream s(Data, Size);
    try {
        if (Tagged) {
            TExStream ex(&s);
            M.LoadTriData(ex);
        } else {
            M.LoadTriData(s);
        }
    } catch (const Exception &) {
        return false;
    }
    return true;
}

QByteArray Save(const TTriMesh &M, bool Tagged)
{
    if (Tagged) {
        TExMemStream ex;
        M.SaveTriData(ex);
        return ex.MemStream().ToByteArray();
    }
    TMemoryStream s;
    M.SaveTriData(s);
    return s.ToByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const bool tagged = Data[0] & 1;
    TDesigner3D ds;
    auto m = TObject3D::Create<TTriMesh>(&ds);
    if (!Load(*m, tagged, Data + 1, int64_t(Size - 1)))
        return 0;
    const QByteArray again = Save(*m, tagged);
    auto back = TObject3D::Create<TTriMesh>(&ds);
    Check(Load(*back, tagged, again.constData(), again.size()));
    Check(back->TriListsCount() == m->TriListsCount());
    Check(back->TriCount() == m->TriCount());
    Check(Save(*back, tagged) == again);
    return 0;
}
