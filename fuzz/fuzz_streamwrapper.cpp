// Tagged binary stream reader over arbitrary bytes.
//
// Input layout: byte 0 is the length L (0..63) of an operation script that
// follows it; the rest is the stream. Each script byte picks a read (some
// take the next script byte as a parameter). Every operation may fail with an
// Exception; the reader must stay usable for the next one.
#include "core/StreamWrapper.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Vec3
{
    double x, y, z;
};
struct Vec3f
{
    float x, y, z;
};
struct Point
{
    double x, y;
};
struct Quat
{
    Vec3 ImagPart;
    double RealPart;
};
struct Matrix
{
    double m[16];
};
struct Rect
{
    double Left, Bottom, Right, Top;
};

void RunOp(TExStream &s, uint8_t op, uint8_t param)
{
    switch (op % 34) {
    case 0: s.OpenSection(QStringLiteral("Model")); break;
    case 1: s.OpenSection(QString()); break;
    case 2: s.OpenSection(QStringLiteral("Z")); break;
    case 3: s.CloseSection(); break;
    case 4: s.SectionHeaderPos = param; break;
    case 5: s.ReadDT(); break;
    case 6: s.ReadByte(); break;
    case 7: s.ReadInteger(); break;
    case 8: s.ReadObjectID(); break;
    case 9: s.ReadString(); break;
    case 10: s.ReadASCII(); break;
    case 11: s.ReadBool(); break;
    case 12: s.ReadFloat(); break;
    case 13: s.ReadDouble(); break;
    case 14: s.ReadPoint<Point>(); break;
    case 15: s.ReadRect<Rect>(); break;
    case 16: s.ReadVector<Vec3>(); break;
    case 17: s.ReadQuaternion<Quat>(); break;
    case 18: s.ReadMatrix<Matrix>(); break;
    case 19: s.ReadGUID(); break;
    case 20: s.ReadVariant(); break;
    case 21: {
        std::vector<char> buf(param);
        s.ReadRaw(buf.data(), param);
        break;
    }
    case 22: {
        TMemoryStream m;
        m.WriteBuffer("prefix", 6);
        s.ReadMemStream(m);
        break;
    }
    case 23: {
        TMemoryStream *m = s.ReadStream();
        // The attached stream must hold what it claims.
        if (m->Size() > 0)
            (void)m->Memory()[m->Size() - 1];
        break;
    }
    case 24: {
        std::vector<Vec3> v(param % 8);
        s.ReadVectorArray(v.data(), int32_t(v.size()));
        break;
    }
    case 25: {
        std::vector<Vec3f> v(param % 16);
        s.ReadVector3fArray(v.data(), int32_t(v.size()));
        break;
    }
    case 26: s.ReadBegin(); break;
    case 27: s.SkipUpToTheEnd(false); break;
    case 28: s.SkipUpToTheEnd(true); break;
    case 29: s.Eof(); break;
    case 30: s.Restart(); break;
    case 31: s.SectVer(); break;
    case 32:
        // Read the whole section as variants until it ends.
        for (int i = 0; i < 4096 && !s.Eof(); ++i)
            s.ReadVariant();
        break;
    case 33:
        s.AppendMsg(QStringLiteral("m"), rwmkError);
        s.ClearMsgs();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t scriptLen = std::min<size_t>(data[0] % 64, size - 1);
    const uint8_t *script = data + 1;
    const uint8_t *body = script + scriptLen;
    const size_t bodySize = size - 1 - scriptLen;

    TPointerStream stream(body, int64_t(bodySize));
    TExStream s(&stream);
    if (scriptLen == 0) {
        // Default: the usual reader of a versioned section.
        try {
            if (s.OpenSection(QStringLiteral("Model"))) {
                s.ReadBegin();
                s.ReadString();
                s.SkipUpToTheEnd(false);
            }
        } catch (const Exception &) {
        }
        return 0;
    }
    for (size_t i = 0; i < scriptLen; ++i) {
        const uint8_t param = i + 1 < scriptLen ? script[i + 1] : 0;
        try {
            RunOp(s, script[i], param);
        } catch (const Exception &) {
        }
    }
    return 0;
}
