/*
 * Checks the material list: adding by name, the texture cache, and the tagged, XML and
 * document-node forms. Materials are set up with Fill and compared with ExpectSame, while FileBody
 * and LoadBody pass a list through memory as file bytes. Some tests write the tagged form value by
 * value, which ties them to the exact order the list reads and writes. A stored ambient light of 0
 * needs care throughout: reading and adding by name turn it into 0.5, but Assign keeps it.
 */
#include "Kernel3DTestUtil.h"

#include "core/StreamWrapper.h"
#include "kernel3d/Materials3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Counts the materials OnAdd reports.
struct TAddLog : TObject
{
    std::vector<QString> Names;
    // Matches the handler signature TMaterialEvent binds to, and keeps names in the order they are
    // reported.
    void Added(TMaterial *Mt) { Names.push_back(Mt->MaterialName()); }
};

QByteArray FileBody(const TMaterialList &L)
{
    // Works on the same stream form as SaveToFile, so two lists can be compared byte for byte.
    TExMemStream s;
    L.SaveToStream(s);
    return s.MemStream().ToByteArray();
}

void LoadBody(TMaterialList &L, const QByteArray &B)
{
    TPointerStream p(B.constData(), B.size());
    TExStream s(&p);
    L.LoadFromStream(s);
}

// A materials file of one material, up to its colour and texture path.
void StartOneMaterial(TExStream &W, const QString &Name, int32_t Color)
{
    W.WriteString(QStringLiteral("Materials"));
    W.WriteInteger(1);
    W.WriteInteger(1);
    W.WriteString(Name);
    // The block is left open: the caller goes on with the ambient value, then either closes it
    // with WriteEnd or stops short to imitate a damaged file.
    W.WriteBegin();
    W.WriteBool(false);
    W.WriteInteger(Color);
    W.WriteString(QString());
}

void Fill(TMaterial *M)
{
    M->SetDiffuseColor(0x123456);
    M->SetColorUse(true);
    M->SetPath(QStringLiteral("дуб.jpg"));
    // The fractions here are exact in binary, so a float widened to double still compares equal
    // when the tagged values are read one by one.
    M->SetAmbientLight(0.75f);
    M->SetTransparentValue(0.25f);
    M->SetMirrorValue(0.5f);
    M->SetShinessValue(2);
    M->SetBrightValue(0.125f);
    M->SetRetry(true);
    M->SetStretch(true);
    M->SetTexDX(5);
    M->SetTexDY(-7);
    M->SetTexSX(300);
    // Width, height and both offsets all differ, so a swapped pair of texture values cannot go
    // unnoticed.
    M->SetTexSY(450);
    M->SetAngle(30);
}

void ExpectSame(const TMaterial *A, const TMaterial *B)
{
    // Name and cached texture are not compared, only the stored settings.
    EXPECT_EQ(A->DiffuseColor(), B->DiffuseColor());
    EXPECT_EQ(A->ColorUse(), B->ColorUse());
    EXPECT_EQ(A->Path(), B->Path());
    EXPECT_FLOAT_EQ(A->AmbientLight(), B->AmbientLight());
    EXPECT_FLOAT_EQ(A->TransparentValue(), B->TransparentValue());
    EXPECT_FLOAT_EQ(A->MirrorValue(), B->MirrorValue());
    EXPECT_FLOAT_EQ(A->ShinessValue(), B->ShinessValue());
    EXPECT_FLOAT_EQ(A->BrightValue(), B->BrightValue());
    EXPECT_EQ(A->Retry(), B->Retry());
    EXPECT_EQ(A->Stretch(), B->Stretch());
    EXPECT_FLOAT_EQ(A->TexDX(), B->TexDX());
    EXPECT_FLOAT_EQ(A->TexDY(), B->TexDY());
    EXPECT_FLOAT_EQ(A->TexSX(), B->TexSX());
    EXPECT_FLOAT_EQ(A->TexSY(), B->TexSY());
    EXPECT_FLOAT_EQ(A->Angle(), B->Angle());
}

} // namespace

TEST(Materials3D, AddMaterialNonameAmbientAndOnAdd)
{
    TMaterialList L;
    TAddLog log;
    L.SetOnAdd(TMaterialEvent(&log, &TAddLog::Added));
    // An empty name becomes "Noname", so the next call finds this material and returns it without
    // reporting an addition.
    TMaterial *a = L.AddMaterial(QString());
    EXPECT_EQ(a->MaterialName(), QStringLiteral("Noname"));
    EXPECT_EQ(L.AddMaterial(QStringLiteral("Noname")), a);
    EXPECT_EQ(L.Count(), 1);
    EXPECT_NE(L.AddMaterial(QStringLiteral("noname")), a);   // names are case-sensitive
    EXPECT_EQ(log.Names.size(), 2u);
    // Additions between BeginUpdate and EndUpdate are not reported, not even afterwards.
    L.BeginUpdate();
    L.AddMaterial(QStringLiteral("Quiet"));
    L.EndUpdate();
    EXPECT_EQ(log.Names.size(), 2u);

    a->SetAmbientLight(0);
    // Asking for an existing name also repairs its ambient light: 0 becomes 0.5.
    EXPECT_EQ(L.AddMaterial(QStringLiteral("Noname"))->AmbientLight(), 0.5f);
    // Assign keeps 0, corrects values out of 0..3.
    TMaterial src(QStringLiteral("S"));
    src.SetAmbientLight(0);
    a->Assign(&src);
    EXPECT_EQ(a->AmbientLight(), 0);
    src.SetAmbientLight(4);
    a->Assign(&src);
    // 4 is above the range and falls back to 0.5; it is not cut to 3.
    EXPECT_EQ(a->AmbientLight(), 0.5f);
}

TEST(Materials3D, TextureCacheIsDroppedOnlyByRealChanges)
{
    TMaterial m(QStringLiteral("M"));
    m.SetPath(QStringLiteral("a.jpg"));
    m.SetTextureObject(std::make_unique<TCustomTexture>());
    // The same path, flags that are already off and a new angle all leave the cached texture
    // alone. A different path or a flag that really changes drops it.
    m.SetPath(QStringLiteral("a.jpg"));
    m.SetColorUse(false);
    m.SetRetry(false);
    m.SetAngle(45);
    EXPECT_NE(m.TextureObject(), nullptr);
    EXPECT_EQ(m.TextureObject()->Volume(), -1);
    EXPECT_EQ(m.TextureObject()->Balance(), 2147483647);
    m.SetPath(QStringLiteral("b.jpg"));
    EXPECT_EQ(m.TextureObject(), nullptr);
    // The unary plus turns both lambdas into plain function pointers of one type, which the braced
    // list needs for its element type to be deduced.
    for (auto change : {+[](TMaterial &x) { x.SetColorUse(true); }, +[](TMaterial &x) { x.SetRetry(true); }}) {
        m.SetTextureObject(std::make_unique<TCustomTexture>());
        change(m);
        EXPECT_EQ(m.TextureObject(), nullptr);
    }
}

TEST(Materials3D, TaggedFormKeepsTheOldLayoutAndAppendsTheRepeatHeight)
{
    TMaterialList L;
    Fill(L.AddMaterial(QStringLiteral("Дуб")));
    TExMemStream w;
    // SaveTo writes the settings alone, without the name, so reading starts at the colour flag.
    L.Find(QStringLiteral("Дуб"))->SaveTo(w);
    // Read back as an older reader does: the fourth texture value is the
    // offset's y again, and the values stop after the angle.
    w.Restart();
    EXPECT_TRUE(w.ReadBool());
    EXPECT_EQ(w.ReadInteger(), 0x123456);
    EXPECT_EQ(w.ReadString(), QStringLiteral("дуб.jpg"));
    for (double v : {0.75, 0.25, 0.5, 2.0, 0.125})
        EXPECT_EQ(w.ReadDouble(), v);
    EXPECT_TRUE(w.ReadBool());
    EXPECT_TRUE(w.ReadBool());
    // The order is offset x, offset y, width, offset y once more, angle. The real height, 450,
    // follows as the last value, where a reader that stops at the angle never meets it.
    for (double v : {5.0, -7.0, 300.0, -7.0, 30.0})
        EXPECT_EQ(w.ReadDouble(), v);
    EXPECT_EQ(w.ReadDouble(), 450.0);
    EXPECT_TRUE(w.Eof());

    // The whole file round-trips, repeat height included.
    TMaterialList R;
    LoadBody(R, FileBody(L));
    ASSERT_EQ(R.Count(), 1);
    ExpectSame(R.Find(QStringLiteral("Дуб")), L.Find(QStringLiteral("Дуб")));
    // Saving the reloaded list must give identical bytes, which also covers the name and the file
    // header.
    EXPECT_EQ(FileBody(R), FileBody(L));
}

TEST(Materials3D, OlderBlocksWithoutTheRepeatHeightStillRead)
{
    // A file as older writers made it: fifteen values, no repeat height.
    TExMemStream w;
    StartOneMaterial(w, QStringLiteral("Old"), 0xFF);
    for (double v : {0.0, 0.1, 0.2, 0.3, 0.4})   // an ambient of 0 reads as 0.5
        w.WriteDouble(v);
    w.WriteBool(false);
    w.WriteBool(false);
    // The fourth number repeats the y offset, so it must not end up as the height: TexSY is
    // expected to be 1000, not 2.
    for (double v : {1.0, 2.0, 500.0, 2.0, 90.0})
        w.WriteDouble(v);
    w.WriteEnd();
    TMaterialList L;
    LoadBody(L, w.MemStream().ToByteArray());
    const TMaterial *m = L.Find(QStringLiteral("Old"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->AmbientLight(), 0.5f);
    EXPECT_EQ(m->TexSX(), 500);
    EXPECT_EQ(m->TexSY(), 1000);
    EXPECT_EQ(m->TexDY(), 2);
    EXPECT_EQ(m->Angle(), 90);
}

TEST(Materials3D, WrongSignatureAndDamagedFiles)
{
    TExMemStream w;
    // One letter short of the expected "Materials". The stream reader throws for it, while
    // LoadFromFile reports the same bytes, like a missing file, by returning false.
    w.WriteString(QStringLiteral("Material"));
    TMaterialList L;
    try {
        LoadBody(L, w.MemStream().ToByteArray());
        FAIL();
    } catch (const ERWError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong file signature"));
    }
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("m.mtl"));
    EXPECT_FALSE(L.LoadFromFile(name));   // missing
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(w.MemStream().ToByteArray());
    f.close();
    EXPECT_FALSE(L.LoadFromFile(name));
    // A count the data does not hold ends with a read error.
    TMaterialList src;
    src.AddMaterial(QStringLiteral("A"));
    QByteArray b = FileBody(src);
    // Five bytes off the end cut into the only material, which is already in the list when the
    // read fails.
    EXPECT_THROW(LoadBody(L, b.left(b.size() - 5)), Exception);
    EXPECT_EQ(L.Count(), 1);   // what was read stays

    // A block that breaks off after a stored ambient of 0 still corrects it.
    TExMemStream cut;
    StartOneMaterial(cut, QStringLiteral("Cut"), 0);
    // The ambient value is the last thing in the stream, and the block is never closed.
    cut.WriteDouble(0);
    TMaterialList C;
    EXPECT_THROW(LoadBody(C, cut.MemStream().ToByteArray()), Exception);
    ASSERT_NE(C.Find(QStringLiteral("Cut")), nullptr);
    EXPECT_EQ(C.Find(QStringLiteral("Cut"))->AmbientLight(), 0.5f);
}

TEST(Materials3D, FilesDocumentNodesAndXmlRoundTrip)
{
    // The list of a designer is used because the filter and RemoveUnused below need a model to
    // look for users in.
    TDesigner3D ds;
    TMaterialList &L = *ds.MtList();
    Fill(L.AddMaterial(QStringLiteral("Дуб")));
    L.AddMaterial(QStringLiteral("Plain"));
    QTemporaryDir dir;
    const QString tagged = dir.filePath(QStringLiteral("m.mtl")), xml = dir.filePath(QStringLiteral("m.xml"));
    ASSERT_TRUE(L.SaveToFile(tagged));
    ASSERT_TRUE(L.SaveToFileXml(xml));
    EXPECT_FALSE(L.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/m.mtl"))));

    TMaterialList A, B, C;
    ASSERT_TRUE(A.LoadFromFile(tagged));
    ASSERT_TRUE(B.LoadFromFileXml(xml));
    TXBSDoc doc;
    L.SaveToXBS(doc.NodeNew("Materials"));
    C.LoadFromXBS(doc.FindNode("Materials"));
    for (TMaterialList *R : {&A, &B, &C}) {
        ASSERT_EQ(R->Count(), 2);
        ExpectSame(R->Find(QStringLiteral("Дуб")), L.Find(QStringLiteral("Дуб")));
        ExpectSame(R->Find(QStringLiteral("Plain")), L.Find(QStringLiteral("Plain")));
    }
    // Defaults are left out of the document nodes and the XML file.
    // Stored in name order: "Plain" comes first.
    const TXBSNode *plain = doc.FindNode("Materials")->GetNode(0);
    ASSERT_EQ(plain->ReadString("Name"), QStringLiteral("Plain"));
    EXPECT_EQ(plain->FindNode("TexSx"), nullptr);
    EXPECT_EQ(plain->FindNode("UseColor"), nullptr);
    // Ambient light is written even though it was never set on this material.
    EXPECT_NE(plain->FindNode("AmbientLight"), nullptr);
    TNativeXml x;
    x.LoadFromFile(xml);
    EXPECT_EQ(x.Root().ReadInteger("Version"), 1);
    EXPECT_FALSE(x.Root().FindNode("List").Nodes(0).FindNode("TexSx"));
    EXPECT_TRUE(x.Root().FindNode("List").Nodes(1).FindNode("TexSx"));

    // A filter keeps only the materials an object uses (none here).
    TXBSDoc filtered;
    L.SaveToXBS(filtered.NodeNew("M"), ds.Model());
    EXPECT_EQ(filtered.FindNode("M")->Count(), 0);
    // The model is empty, so no material has a user and the list is cleared out.
    L.RemoveUnused();
    EXPECT_EQ(L.Count(), 0);
}

TEST(Materials3D, AddListOverwritesMaterialsOfTheSameName)
{
    TMaterialList A, B;
    A.AddMaterial(QStringLiteral("X"))->SetDiffuseColor(1);
    Fill(B.AddMaterial(QStringLiteral("X")));
    B.AddMaterial(QStringLiteral("Y"));
    TAddLog log;
    A.SetOnAdd(TMaterialEvent(&log, &TAddLog::Added));
    A.AddList(B);
    EXPECT_EQ(A.Count(), 2);
    ExpectSame(A.Find(QStringLiteral("X")), B.Find(QStringLiteral("X")));
    // AddList reports nothing, neither for the overwritten X nor for Y, which is new to the list.
    EXPECT_TRUE(log.Names.empty());
    EXPECT_EQ(A.AddCopy(B.Find(QStringLiteral("X")))->DiffuseColor(), 0x123456u);
}
