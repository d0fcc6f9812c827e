// Model files read as fittings and fragment blocks, the registered class
// table of model files, and imported assemblies through a fake importer.
#include "FurnTestUtil.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/ImportedAsm.h"
#include "furniture/XBS3DFileLoaders.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"
#include "geometry/Geometry3DStorage.h"
#include "platform/Classes.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Keeps the file in memory, so that loaders which read from a stream can be tested without a file
// on disk.
QByteArray Saved(TXBS3DFile &Doc)
{
    TMemoryStream ms;
    Doc.SaveToStream(ms);
    return ms.ToByteArray();
}

// A model file whose article has that file type, fitting flag and datum
// mode, holding a fitting description and, at the top, a panel and limits
// mounted between parallel faces.
QByteArray ModelFile(TDesigner3D &DS, TFurnFileType Type, bool Furniture, TFastenerDatumMode Datum)
{
    // The header is written first, and the article, model and parameter nodes are filled after it.
    // Callers vary only the file type, the fitting flag and the datum mode; the objects are the
    // same four in each file, so what a loader returns depends on the article.
    TXBS3DFile doc(&DS);
    doc.WriteHeader();
    auto article = TObject3D::CreateTemp<TFurnArticle>(&DS);
    article->SetName("Петля");
    article->SetCode("P-1");
    article->SetFileType(Type);
    article->SetFurniture(Furniture);
    article->SetDatumMode(Datum);
    // The article's type is lftHandle, while a block loaded from this file is expected to have
    // latFurnHandle: the loader translates between the two sets of values.
    article->SetLumetType(lftHandle);
    article->SaveToXBS(doc.ArticleNode());

    auto fitting = TObject3D::Create<TFastener>(&DS);
    // The number and the single hole identify this fitting after loading.
    fitting->SetFastID(7);
    fitting->SetName("Петля");
    fitting->Holes().NewHole();
    doc.SaveObj(fitting.get(), doc.ModelNode()->NodeNew("Obj"));

    auto panel = TObject3D::Create<TFurnPanel>(&DS);
    panel->MakeRectangleContour(100, 50);
    panel->SetThickness(16);
    doc.SaveObj(panel.get(), doc.ModelNode()->NodeNew("Obj"));
    // The size of 1 in each direction differs from the panel's 100 by 50 by 16, so a loader that
    // resizes the limits can be told from one that just copies them.
    auto limits = TObject3D::Create<TModelLimits>(&DS);
    limits->SetDatumMode(fdmParallelFaces);
    limits->SetLimitSize(TVector3d(1, 1, 1));
    doc.SaveObj(limits.get(), doc.ModelNode()->NodeNew("Obj"));
    // An auxiliary line, present only so that a test can check that it is left out of the block.
    auto guide = TObject3D::Create<TAuxLine3D>(&DS);
    doc.SaveObj(guide.get(), doc.ModelNode()->NodeNew("Obj"));
    // A parameter of the model, which has to turn up among the parameters of the loaded block.
    doc.ModelParNode()->FindOrCreate("Params")->WriteInteger("P", 5);
    return Saved(doc);
}

TObject3DPtr Load(const QByteArray &Bytes, TDesigner3D &DS, TFurnArticle *Article = nullptr)
{
    // When Article is given, it takes over the data of the file's article, such as its code;
    // otherwise only the object is returned.
    TPointerStream in(Bytes.constData(), Bytes.size());
    return LoadFastenerOrFragement(in, &DS, Article);
}

} // namespace

TEST_F(FurnTest, ModelFileClassTable)
{
    // Lookups take the first row that matches.
    struct Row
    {
        // Several numbers lead to the same class: 1005, 4003, 20000, 20001 and 20003 are all read
        // as TFurnBlock. A lookup by number and one by XML name must agree on the class.
        int id;
        const char *xml;
        const T3DObjectClass *cls;
    } reads[] = {
        {1000, "Model", TModel3D::StaticClass()},   {1001, "Limits", TModelLimits::StaticClass()},
        {1005, "Block", TFurnBlock::StaticClass()}, {4003, "LumetAsm", TFurnBlock::StaticClass()},
        {2000, "Solid", TSolidBody::StaticClass()}, {20000, "SM", TFurnBlock::StaticClass()},
        {20001, "SR", TFurnBlock::StaticClass()},   {20002, "SW", TFurnPanel::StaticClass()},
        {20003, "SG", TFurnBlock::StaticClass()},   {10000, "ImportedMesh", TImportedMesh::StaticClass()},
        {10001, "ImportedAsm", TImportedAsm::StaticClass()},
    };
    for (const Row &r : reads) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(TObject3D::Find3DClass(r.id), r.cls);
        EXPECT_EQ(TObject3D::Find3DClass(QByteArrayView(r.xml)), r.cls);
    }
    // What is written for a class: its first row.
    struct Written
    {
        // Writing is narrower than reading. A block is written as 1005 "Block" whichever number it
        // was read under. The number 1000 belongs to more than one row: it is written for
        // T3DObjectList with the name "List", yet reading it gives TModel3D.
        const T3DObjectClass *cls;
        int id;
        const char *xml;
    } writes[] = {
        {T3DObjectList::StaticClass(), 1000, "List"}, {TFurnBlock::StaticClass(), 1005, "Block"},
        {TFurnPanel::StaticClass(), 4002, "Panel"},   {TSolidBody::StaticClass(), 2000, "Solid"},
        {TImportedMesh::StaticClass(), 10000, "ImportedMesh"},
        {TImportedAsm::StaticClass(), 10001, "ImportedAsm"},
    };
    auto &reg = T3DRegisteredClasses::Instance();
    for (const Written &w : writes) {
        SCOPED_TRACE(w.xml);
        EXPECT_EQ(reg.GetStreamID(w.cls), w.id);
        EXPECT_EQ(reg.GetXmlName(w.cls), QByteArray(w.xml));
    }
}

TEST_F(FurnTest, FittingFileGivesItsFitting)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("f.q3d");
    {
        // The file goes to disk here because LoadFastener is called with a file name.
        const QByteArray bytes = ModelFile(DS, fftFurniture, true, fdmFace);
        TMemoryStream ms;
        ms.WriteBuffer(bytes.constData(), bytes.size());
        ms.SaveToFile(name);
    }
    // The file also holds a panel, limits and an auxiliary line; the loader has to pick the
    // fitting out of them. The number 7 and the one hole show that it is the stored one and not a
    // new fitting that merely took the article's name.
    T3DPtr<TFastener> f = LoadFastener(name, &DS);
    EXPECT_EQ(f->Name(), "Петля");
    EXPECT_EQ(f->FastID(), 7);
    EXPECT_EQ(f->Holes().Count(), 1);

    // The article is marked as a fitting, so the general loader gives the fitting itself and not a
    // block around the model's objects. The class is compared exactly, so a derived class would
    // not pass.
    TObject3DPtr o = LoadFastenerOrFragement(name, &DS);
    EXPECT_EQ(o->ClassType(), TFastener::StaticClass());

    // Without a description: none to give.
    TXBS3DFile empty(&DS);
    // Overwrites the same file with a bare header, so there is no fitting to find.
    empty.WriteHeader();
    empty.SaveToFile(name);
    try {
        LoadFastener(name, &DS);
        ADD_FAILURE();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), "Furniture not found");
    }
    // Model XML: the first child of "FurnList".
    FileFormatX3D::TXml3D xml(&DS);
    // The file keeps its ".q3d" name although it now holds model XML, so the loader can't go by
    // the extension to tell the two forms apart.
    xml.WriteHeader();
    xml.FurnListNode().NodeNew("F3").WriteString("Name", "Ручка");
    xml.SaveToFile(name);
    EXPECT_EQ(LoadFastener(name, &DS)->Name(), "Ручка");
}

TEST_F(FurnTest, FragmentFileGivesABlock)
{
    struct Case
    {
        // The same objects are stored in both cases. Only the article's datum mode differs, and it
        // decides whether the block keeps the limits object.
        TFastenerDatumMode datum;
        bool keepsLimits;
    } cases[] = {{fdmFaceFace, false}, {fdmParallelFaces, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.datum));
        auto article = TObject3D::CreateTemp<TFurnArticle>(&DS);
        // The article is passed in so that the block's name can be compared with the name and code
        // read from the file.
        TObject3DPtr o = Load(ModelFile(DS, fftFragment, false, c.datum), DS, article.get());
        auto *block = dynamic_cast<TFurnBlock *>(o.get());
        ASSERT_TRUE(block);
        EXPECT_EQ(article->Code(), "P-1");
        EXPECT_TRUE(block->Fragment());
        EXPECT_EQ(block->DatumMode(), c.datum);
        EXPECT_EQ(block->Name(), article->NameWithCode());
        EXPECT_EQ(block->LumetType(), latFurnHandle);
        EXPECT_EQ(block->Params()->ReadInteger("P"), 5);
        TModelLimits *limits = nullptr;
        // The limits are looked up by class because their index depends on which objects the
        // loader leaves out.
        for (int i = 0; i < block->Count(); ++i)
            if (auto *l = dynamic_cast<TModelLimits *>(block->GetObjectByIndex(i)))
                limits = l;
        ASSERT_EQ(limits != nullptr, c.keepsLimits);
        // Construction lines of the drawing never reach the model.
        for (int i = 0; i < block->Count(); ++i)
            EXPECT_FALSE(block->GetObjectByIndex(i)->InheritsFrom(TAuxLine3D::StaticClass()));
        // Present only for parallel faces. The stored limits had that datum mode and a size of 1;
        // loading has changed both, giving a box as large as the panel.
        if (limits) {
            // Resized to the panel (the fitting has no extent).
            EXPECT_EQ(limits->DatumMode(), fdmBox);
            EXPECT_NEAR(limits->LimitSize().x, 100, 1e-6);
            EXPECT_NEAR(limits->LimitSize().y, 50, 1e-6);
            EXPECT_NEAR(limits->LimitSize().z, 16, 1e-6);
        }
    }
}

TEST_F(FurnTest, RailsLimitsLessTheElasticOffsets)
{
    // The block has a panel of 200 by 100 by 20 and no limits object. AdjustRailsLimits has to add
    // one, which is why the count becomes 2 and the limits are at index 1.
    auto block = TObject3D::Create<TFurnBlock>(&DS);
    block->SetDatumMode(fdmParallelFaces);
    auto *p = TObject3D::CreateOwned<TFurnPanel>(block.get());
    p->MakeRectangleContour(200, 100);
    p->SetThickness(20);
    // The section does not exist yet, so it is asked for with creation on. OffsetMin moves the
    // lower corner and OffsetMax pulls in the upper one: x starts at 10 and is 200 - 10 = 190
    // long, y is 100 - 5 = 95.
    TXBSNode *elastic = block->ParamSectionNode("Elastic", true);
    WriteVectorXBS(elastic, "OffsetMin", TVector3d(10, 0, 0));
    WriteVectorXBS(elastic, "OffsetMax", TVector3d(0, 5, 0));
    AdjustRailsLimits(block.get());
    ASSERT_EQ(block->Count(), 2);
    auto *limits = dynamic_cast<TModelLimits *>(block->GetObjectByIndex(1));
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->Position().x, 10, 1e-6);
    EXPECT_NEAR(limits->LimitSize().x, 190, 1e-6);
    EXPECT_NEAR(limits->LimitSize().y, 95, 1e-6);

    // Nothing for a list that is no rail block.
    auto other = TObject3D::Create<TFurnBlock>(&DS);
    // This block keeps its default datum mode and has no objects. The call must add nothing to it.
    AdjustRailsLimits(other.get());
    EXPECT_EQ(other->Count(), 0);
}

namespace {

// One triangle in the plane z = 0, normals along +z.
TImportTriangle FlatTriangle(double Size)
{
    // Texture coordinates are the positions divided by Size, so they run from 0 to 1 for a
    // triangle of any size. Size must not be 0.
    TImportTriangle t{};
    const double pos[3][3] = {{0, 0, 0}, {Size, 0, 0}, {0, Size, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) {
            t.Pos[v][k] = pos[v][k];
            t.Normal[v][k] = k == 2 ? 1 : 0;
            t.Tex[v][k] = pos[v][k] / Size;
        }
    return t;
}

struct FakeMesh : IF3DMesh
{
    QString name;
    int TriangleCount() const override { return 2; }
    // The two triangles differ in size, 10 and 20, so a mix-up of their order would change the
    // vertices.
    TImportTriangle Triangle(int Index) const override { return FlatTriangle(10 * (Index + 1)); }
    QString Name() const override { return name; }
    uint32_t MaterialColor() const override { return 0x0000FF; }
    // The importer gives opacity, while the material holds transparency: 0.25 becomes 1 - 0.25 =
    // 0.75.
    double MaterialOpacity() const override { return 0.25; }
};

struct FakeFile : IF3DFile
{
    FakeMesh meshes[2];
    FakeFile()
    {
        // One mesh has a name that its material can take over. The other has none, which makes the
        // loader invent one.
        meshes[0].name = "Дверь";
        meshes[1].name = "";
    }
    int MeshCount() const override { return 2; }
    const IF3DMesh &Mesh(int Index) const override { return meshes[Index]; }
};

// Three indexed vertices, one triangle, placed by a matrix.
struct FakeIndexed : IImportMesh
{
    TMatrix4 matrix = IdentityMatrix;
    bool twoSided = false;
    // Added to the third index of the triangle. With 0 the triangle uses vertices 0, 1 and 2,
    // which are all there are; any positive value points past the end.
    int32_t badIndex = 0;
    int triCount() const override { return 1; }
    int vertCount() const override { return 3; }
    TImportTri getTriangle(int) const override { return {0, 1, 2 + badIndex}; }
    TImportVertex getVertex(int Index) const override
    {
        const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        return {{p[Index][0], p[Index][1], 0}, {p[Index][0], p[Index][1], p[Index][2]}, {0, 0, 1}};
    }
    QString getName() const override { return "Mesh"; }
    QString getMaterialName() const override { return "Wood"; }
    bool get2Sided() const override { return twoSided; }
    TMatrix4 getMatrix() const override { return matrix; }
};

struct FakeScene : IImportScene
{
    FakeIndexed mesh;
    // Points to a flag outside the scene that the destructor sets. The test can thus see that the
    // scene was freed, when the scene itself is no longer there to ask.
    bool *freed;
    explicit FakeScene(bool *Freed) : freed(Freed) {}
    ~FakeScene() override { *freed = true; }
    QString Name() const override { return "Scene"; }
    int MeshCount() const override { return 1; }
    const IImportMesh &Mesh(int) const override { return mesh; }
};

struct FakeImporter : TMeshImporter
{
    // A pattern for the mesh. Import3DFile copies it into each new scene, so a test has to change
    // it before it loads.
    FakeIndexed indexed;
    bool sceneFreed = false;
    std::unique_ptr<IF3DFile> LoadFile(const QString &) override { return std::make_unique<FakeFile>(); }
    std::unique_ptr<IImportScene> Import3DFile(const QString &) override
    {
        auto s = std::make_unique<FakeScene>(&sceneFreed);
        s->mesh = indexed;
        return s;
    }
};

struct ImporterScope
{
    // The importer is set for the whole program. Clearing it at the end of the scope keeps later
    // tests from using one that is gone and lets the test without an importer find none. Declare
    // the scope after the importer, so that it is destroyed first.
    explicit ImporterScope(TMeshImporter *I) { SetMeshImporter(I); }
    ~ImporterScope() { SetMeshImporter(nullptr); }
};

} // namespace

TEST_F(FurnTest, ImportWithoutImporterIsAClearError)
{
    auto a = TObject3D::Create<TImportedAsm>(&DS);
    try {
        a->LoadFromFile("x.3ds");
        ADD_FAILURE();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), "Импорт 3D-файлов недоступен: модуль импорта не найден");
    }
}

TEST_F(FurnTest, ImportedWholeTrianglesGetBackFacesAndMaterials)
{
    FakeImporter importer;
    ImporterScope scope(&importer);
    auto *a = TObject3D::CreateOwned<TImportedAsm>(M);
    a->LoadFromFile("/some/folder/кухня.3ds");
    // The name is that of the file without its folder and extension.
    EXPECT_EQ(a->Name(), "кухня");
    ASSERT_EQ(a->Count(), 2);
    auto *m0 = static_cast<TImportedMesh *>(a->GetObjectByIndex(0));
    auto *m1 = static_cast<TImportedMesh *>(a->GetObjectByIndex(1));
    EXPECT_EQ(m0->Name(), "Дверь");
    // Two given, two back faces.
    EXPECT_EQ(m0->TriCount(), 4);
    // The given triangles come first and their back faces after them in the same order, so
    // triangle 2 is the back of triangle 0. Its vertices run the other way round, which is why its
    // first vertex is the front's second, and its normals are reversed, those at the vertices
    // included.
    const T3DTriangle &front = m0->GetTriList(0)->GetTriangle(0);
    const T3DTriangle &back = m0->GetTriList(0)->GetTriangle(2);
    EXPECT_NEAR(front.Normal.z, 1, 1e-9);
    EXPECT_NEAR(back.Normal.z, -1, 1e-9);
    EXPECT_NEAR(back.Normal1.z, -1, 1e-9);
    EXPECT_EQ(back.Vertex1, front.Vertex2);
    TMaterial *mt = m0->GetTriList(0)->Material();
    ASSERT_TRUE(mt);
    EXPECT_EQ(mt->MaterialName(), "Дверь");
    EXPECT_TRUE(mt->ColorUse());
    EXPECT_FLOAT_EQ(mt->TransparentValue(), 0.75f);
    // A mesh without name: a material of a made-up name of its own.
    const QString made = m1->GetTriList(0)->Material()->MaterialName();
    EXPECT_TRUE(QRegularExpression("^Mtl[0-9A-F]{8}$").match(made).hasMatch()) << made.toStdString();

    // Stored and read back, in both forms, to the same triangles.
    TXBS3DFile doc(&DS);
    doc.WriteHeader();
    doc.SaveObj(a, doc.ModelNode()->NodeNew("Obj"));
    // A second designer is used so that the objects can come only from the stored bytes. It is
    // declared before the file object that refers to it and so outlives it.
    TDesigner3D ds2;
    TXBS3DFile back2(&ds2);
    back2.SetRawByteStr(doc.RawByteStr());
    back2.LoadList(back2.ModelNode(), ds2.Model());
    auto *a2 = dynamic_cast<TImportedAsm *>(ds2.Model()->GetObjectByIndex(0));
    ASSERT_TRUE(a2);
    auto *r0 = static_cast<TImportedMesh *>(a2->GetObjectByIndex(0));
    EXPECT_EQ(r0->TriCount(), 4);
    // Triangle 3 is the back face of the second triangle, the last of the list, so this also
    // covers the faces that were added on import.
    EXPECT_EQ(r0->GetTriList(0)->GetTriangle(3).Vertex3, m0->GetTriList(0)->GetTriangle(3).Vertex3);

    FileFormatX3D::TXml3D xml(&DS);
    xml.SaveObj(a, xml.ModelNode().NodeNew("Obj"));
    TDesigner3D ds3;
    FileFormatX3D::TXml3D xml3(&ds3);
    xml3.Doc().LoadFromBytes(xml.Doc().SaveToBytes());
    xml3.LoadList(xml3.ModelNode(), ds3.Model());
    auto *a3 = static_cast<TImportedAsm *>(ds3.Model()->GetObjectByIndex(0));
    // The count stays at 4, so reading the stored mesh does not add back faces a second time.
    EXPECT_EQ(static_cast<TImportedMesh *>(a3->GetObjectByIndex(0))->TriCount(), 4);
}

TEST_F(FurnTest, ImportedIndexedMeshTakesTheScaleIntoItsVertices)
{
    FakeImporter importer;
    ImporterScope scope(&importer);
    struct Case
    {
        const char *name;
        double scale;
        bool twoSided;
        // A two-sided mesh gets one back face for its one triangle. The others keep what was
        // given, unlike the meshes read by LoadFromFile.
        int triangles;
    } cases[] = {{"unit", 1, false, 1}, {"scaled", 2, false, 1}, {"two-sided", 1, true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        importer.indexed.matrix = MakeScaleMatrix(c.scale, c.scale, c.scale);
        // Row 3 of the matrix holds the shift. It is set after the scale because MakeScaleMatrix
        // gives a whole new matrix.
        importer.indexed.matrix[3][0] = 5;   // moved along x
        importer.indexed.twoSided = c.twoSided;
        // The flag is still true from the case before and has to be reset, or the check would pass
        // without a scene having been freed.
        importer.sceneFreed = false;
        auto *a = TObject3D::CreateOwned<TImportedAsm>(M);
        a->LoadFromFile2("scene.obj");
        EXPECT_TRUE(importer.sceneFreed);
        EXPECT_EQ(a->Name(), "Scene");
        auto *m = static_cast<TImportedMesh *>(a->GetObjectByIndex(0));
        EXPECT_EQ(m->TriCount(), c.triangles);
        const T3DTriangle &t = m->GetTriList(0)->GetTriangle(0);
        // The given vertex is (1, 0, 0), so its x equals the scale once the scale has been moved
        // into the vertices.
        EXPECT_NEAR(t.Vertex2.x, c.scale, 1e-6);
        // The local matrix holds no scale; the world position is the given one.
        EXPECT_NEAR(TVector3d(m->LocalMatrix()[0][0], m->LocalMatrix()[0][1], m->LocalMatrix()[0][2]).Length(), 1, 1e-9);
        const TVector3d world = VectorTransform(t.Vertex2, m->LocalMatrix());
        // With a scale of 2 the vertex is at 2 in the mesh and at 5 + 2 = 7 after the local
        // matrix. A scale left in the matrix as well would give 9.
        EXPECT_NEAR(world.x, 5 + c.scale, 1e-6);
        EXPECT_EQ(m->Material()->MaterialName(), "Wood");
    }
    // A vertex index outside the mesh is refused; the scene is still freed.
    importer.indexed.badIndex = 5;
    importer.sceneFreed = false;
    auto *a = TObject3D::CreateOwned<TImportedAsm>(M);
    EXPECT_THROW(a->LoadFromFile2("bad.obj"), E3DError);
    EXPECT_TRUE(importer.sceneFreed);
}
