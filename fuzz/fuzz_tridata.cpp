// Triangle-list readers over arbitrary bytes. The first byte picks the form:
// bit 0 clear the raw "TriData" form, set the tagged stream form. Whatever
// was read is written back and read again (the raw form must then be
// byte-stable from the second round), and the feature edges and silhouettes
// run over it.
#include "FuzzSupport.h"

#include "kernel3d/Kernel3D.h"
#include "kernel3d/TriangleEdges3D.h"
#include "kernel3d/Triangles3D.h"

#include "core/StreamWrapper.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    TDesigner3D ds;
    // Owned by the model, so that material names are looked up in the
    // designer's list.
    TObject3D *mesh = TObject3D::CreateOwned<TObject3D>(ds.Model());
    TTriangleList list(mesh, static_cast<TMaterial *>(nullptr));
    try {
        TPointerStream p(data, int64_t(size));
        if (mode & 1) {
            TExStream s(&p);
            list.LoadFrom(s);
        } else {
            list.LoadFromStream(p);
        }
    } catch (const Exception &) {
        // Damaged input raises; the triangles read so far stay.
    }
    // A list without material comes back with "Noname": stable after one
    // more round.
    TTriangleList once(mesh, static_cast<TMaterial *>(nullptr)), twice(mesh, static_cast<TMaterial *>(nullptr));
    const QByteArray first = FuzzSavedBytes(list);
    TPointerStream p1(first.constData(), first.size());
    once.LoadFromStream(p1);
    FuzzCheck(once.Count() == list.Count());
    const QByteArray a = FuzzSavedBytes(once);
    TPointerStream p2(a.constData(), a.size());
    twice.LoadFromStream(p2);
    FuzzCheck(FuzzSavedBytes(twice) == a);

    TTriangleEdges::SetEdges(list, (mode & 2) != 0, (mode & 4) ? mesh->Edges() : nullptr, 1);
    list.PrepareBoundary(TVector3d(0.3, -0.5, -1));
    TExMemStream tagged;
    list.SaveTo(tagged);
    return 0;
}
