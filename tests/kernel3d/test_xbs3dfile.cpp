// The native model document and its XML twin: byte layout, magics, the
// header read alone, thumbnails, the cabinet section and safe saving.
#include "Kernel3DTestUtil.h"
#include "XBSBytes.h"

#include "core/SettingsValues.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "platform/ZLib.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Pad makes the file larger than a thumbnail block needs to be.
QByteArray Png(int w, int h, QColor c, int Pad = 0)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    if (Pad > 0)
        img.setText("Comment", QString(Pad, 'x'));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

QByteArray Saved(TXBS3DFile &doc)
{
    TMemoryStream ms;
    doc.SaveToStream(ms);
    return ms.ToByteArray();
}

// A written model document with a picture, an article and every section.
QByteArray SampleModel(const QByteArray &picture = "PNG!")
{
    TXBS3DFile doc(nullptr);
    doc.WriteHeader();
    doc.ThumbnailNode()->SetData(picture.constData(), int(picture.size()));
    doc.ArticleNode()->WriteString("Name", "A");
    doc.EstimateNode()->SetData("<E/>", 4);
    doc.ModelParNode();
    doc.CameraNode(true);
    doc.UndoNode();
    return Saved(doc);
}

} // namespace

// The file is the magic and two documents in a row: a small uncompressed one with version, picture
// and article, then the model itself. The arguments of record are the index of the name in the
// table, the number of children and the kind of value. So record(2, 3, 0) is "Header" with three
// children: Version, Thumbnail and Article.
TEST(XBS3DFile, WrittenModelMatchesItsLayout)
{
    const QByteArray bytes = SampleModel();
    // Header names sorted by length, then bytes.
    const QByteArray header = Bytes()
                                  .raw("QV85")
                                  .header(0)
                                  .table({"", "Name", "Header", "Article", "Version", "Thumbnail"})
                                  .record(2, 3, 0)
                                  .record(4, 0, 3).u8(13)
                                  .data(5, "PNG!")
                                  .record(3, 1, 0)
                                  .record(1, 0, 6).i32(1).u8('A').u8(0)
                                  .b;
    // Guards the slices below: five bytes of format header are taken off the second part, and
    // something must be left to decompress.
    ASSERT_GT(bytes.size(), header.size() + 5);
    EXPECT_EQ(bytes.left(header.size()).toHex(' '), header.toHex(' '));
    // The main document: plain format header, then one zlib stream.
    const QByteArray main = bytes.mid(header.size());
    EXPECT_EQ(main.left(5).toHex(' '), Bytes().header(1).b.toHex(' '));
    const QByteArray body = ZDecompress(main.constData() + 5, main.size() - 5);
    // Record 4 is "Document" with eight children, which follow it. Both version numbers, Estimate,
    // FurnList and Model come first, then the sections in the order SampleModel asked for them:
    // ModelParams, Camera, Undo.
    const QByteArray expected = Bytes()
                                    .table({"", "Undo", "Model", "Camera", "Document", "Estimate", "FurnList",
                                            "ModelParams", "VersionMajor", "VersionMinor"})
                                    .record(4, 8, 0)
                                    .record(8, 0, 3).u8(10)
                                    .record(9, 0, 3).u8(13)
                                    .data(5, "<E/>")
                                    .record(6, 0, 0)
                                    .record(2, 0, 0)
                                    .record(7, 0, 0)
                                    .record(3, 0, 0)
                                    .record(1, 0, 0)
                                    .b;
    EXPECT_EQ(body.toHex(' '), expected.toHex(' '));

    TXBS3DFile back(nullptr);
    TPointerStream in(bytes.constData(), bytes.size());
    back.LoadFromStream(in);
    EXPECT_EQ(back.FileHeader(), kXBS3DHeaderQV85);
    EXPECT_EQ(back.Version(), 13);
    EXPECT_EQ(back.ArticleNode()->ReadString("Name"), "A");
    EXPECT_NE(back.CameraNode(false), nullptr);
    EXPECT_EQ(back.ViewNode(false), nullptr);
}

// Being recognised and being readable are separate. QSE2 passes CheckAnyHeader, yet loading
// refuses it, and QVSL loads although CheckHeader says no. With three bytes, too few for a magic,
// the checks answer false, but loading raises a read error.
TEST(XBS3DFile, MagicsDecideWhatIsRead)
{
    const QByteArray model = SampleModel();
    // "QVSL": the main document right after the magic, no header.
    TXBS3DFile plain(nullptr);
    plain.WriteHeader();
    plain.SetVersion(9);
    plain.WriteVersion();
    TMemoryStream ms;
    // The qualified call uses the base class's writer, which puts out the main document alone. The
    // version is set to 9 beforehand, so that it can be told from the 13 that WriteHeader gives.
    plain.TXBSDoc::SaveToStream(ms);
    const QByteArray qvsl = "QVSL" + ms.ToByteArray();

    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool check, any;
        QString error;
    } cases[] = {
        {"QV85", model, true, true, {}},
        {"QVSL", qvsl, false, true, {}},
        {"QSE2", "QSE2" + model.mid(4), false, true, "Invalid XBS file header"},
        {"other", "QV84" + model.mid(4), false, false, "Invalid XBS file header"},
        {"short", "QV8", false, false, "Stream read error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPointerStream in(c.bytes.constData(), c.bytes.size());
        EXPECT_EQ(TXBS3DFile::CheckHeader(in), c.check);
        EXPECT_EQ(TXBS3DFile::CheckAnyHeader(in), c.any);
        // Both checks must put the stream back to its start, because the same stream is loaded
        // right after them.
        EXPECT_EQ(in.Position(), 0);
        TXBS3DFile doc(nullptr);
        // Put there before loading, to show that old content goes away. A QVSL file has no header
        // that would overwrite the article, so the reader has to clear it.
        doc.ArticleNode()->WriteString("Name", "stale");
        try {
            doc.LoadFromStream(in);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), c.error);
            continue;
        }
        // Re-saving always writes the first magic.
        EXPECT_TRUE(Saved(doc).startsWith("QV85"));
        if (doc.FileHeader() == kXBS3DHeaderQVSL) {
            EXPECT_EQ(doc.Version(), 9);
            EXPECT_EQ(doc.ArticleNode()->ReadString("Name"), "");
        }
    }
}

// The article sits in the header document and is there; Estimate belongs to the main one and is
// not. The stream is left at the first byte after the header, so a caller could go on reading from
// that point.
TEST(XBS3DFile, HeaderOnlyStopsAfterTheHeader)
{
    const QByteArray bytes = SampleModel();
    TXBS3DFile doc(nullptr);
    doc.LoadHeaderOnly = true;
    TPointerStream in(bytes.constData(), bytes.size());
    doc.LoadFromStream(in);
    EXPECT_EQ(doc.ArticleNode()->ReadString("Name"), "A");
    EXPECT_EQ(doc.FindNode("Estimate"), nullptr);
    // Right at the main document's format header.
    const QByteArray rest = bytes.mid(int(in.Position()), 5);
    EXPECT_EQ(rest.toHex(' '), QByteArray("01 00 00 ff 01"));
}

TEST(XBS3DFile, ThumbnailOfTheHeader)
{
    // Decoders stop at the picture's end mark: padding sets the block size.
    const QByteArray png = Png(1, 1, Qt::red);
    // The picture itself must be shorter than the limit, as leftJustified only pads and would not
    // shorten it to 100.
    ASSERT_LT(png.size(), 100);
    struct Case
    {
        QByteArray block;
        bool ok;
    } cases[] = {
        {png.leftJustified(100, '\0'), false},
        {png.leftJustified(101, '\0'), true},
        {QByteArray(300, 'x'), false},
        {QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block.size());
        const QByteArray bytes = SampleModel(c.block);
        TPointerStream in(bytes.constData(), bytes.size());
        QImage img;
        EXPECT_EQ(TXBS3DFile::LoadThumbnailStream(in, img), c.ok);
        EXPECT_EQ(img.isNull(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::red));
        }
    }
    // Picture and size are in order here, so the refusal comes from the magic alone.
    const QByteArray qse2 = "QSE2" + SampleModel(png.leftJustified(200, '\0')).mid(4);
    TPointerStream in(qse2.constData(), qse2.size());
    QImage img;
    EXPECT_FALSE(TXBS3DFile::LoadThumbnailStream(in, img));
}

// The reader walks the children of the root and gives up at the first real section, so a picture
// counts only if it precedes the article. Version numbers before it are passed over. The envelope
// is the magic QV80 followed by the zlib-compressed text. Damage of any sort yields false instead
// of an exception.
TEST(XBS3DFile, ThumbnailOfModelXmlStopsAtTheFirstSection)
{
    const QByteArray b64 = Png(2, 1, Qt::blue).toBase64();
    // What follows the picture is never parsed: it may be anything.
    const QByteArray withPicture = "<?xml version=\"1.0\"?><Document><VersionMajor>10</VersionMajor><Thumbnail>" +
                                   b64 + "</Thumbnail><Model><Obj><</Document>";
    const QByteArray articleFirst = "<Document><Article><Name>x</Name></Article><Thumbnail>" + b64 +
                                    "</Thumbnail></Document>";
    const QByteArray nested = "<Document><Estimate><Thumbnail>" + b64 + "</Thumbnail></Estimate></Document>";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"plain", withPicture, true},
        {"enveloped", "QV80" + ZCompress(withPicture.constData(), withPicture.size()), true},
        {"article first", articleFirst, false},
        {"not below the root", nested, false},
        {"damaged picture", "<Document><Thumbnail>AAAA</Thumbnail></Document>", false},
        {"not XML", "no xml", false},
        {"damaged envelope", "QV80xxxx", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPointerStream in(c.bytes.constData(), c.bytes.size());
        QImage img;
        EXPECT_EQ(TXBS3DFile::LoadThumbnailStream(in, img), c.ok);
        if (c.ok) {
            EXPECT_EQ(img.size(), QSize(2, 1));
        }
    }
}

TEST(XBS3DFile, FitModelThumbnailCentresThePicture)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("m.q3d");
    TXBS3DFile doc(nullptr);
    doc.WriteHeader();
    // Padded so that the block passes the size limit for thumbnails.
    const QByteArray png = Png(4, 2, Qt::red, 200);
    doc.ThumbnailNode()->SetData(png.constData(), int(png.size()));
    doc.SaveToFile(name);

    // A null image takes over the size of the picture, whereas one with a size keeps it and has
    // the picture fitted inside.
    QImage empty;
    ASSERT_TRUE(FitModelThumbnail(name, empty));
    EXPECT_EQ(empty.size(), QSize(4, 2));

    // 4x2 into 10x10: 10x5 from row 2.
    QImage box(10, 10, QImage::Format_ARGB32);
    box.fill(Qt::white);
    // The scale is the smaller of 10/4 and 10/2, that is 2.5, which gives 10x5. The free height of
    // 5 is halved to 2, so rows 2 to 6 are red and the background shows above and below.
    ASSERT_TRUE(FitModelThumbnail(name, box));
    EXPECT_EQ(box.pixelColor(5, 1), QColor(Qt::white));
    EXPECT_EQ(box.pixelColor(5, 3), QColor(Qt::red));
    EXPECT_EQ(box.pixelColor(0, 6), QColor(Qt::red));
    EXPECT_EQ(box.pixelColor(5, 8), QColor(Qt::white));

    EXPECT_FALSE(FitModelThumbnail(dir.filePath("missing.q3d"), box));
}

TEST(XBS3DFile, CabinetAndFastenerName)
{
    // A cabinet may lie directly in the document or under ModelParams / Params. Both must yield
    // the same result, a document of its own whose one child is "Cabinet".
    auto cabinetIn = [](bool direct) {
        TXBS3DFile doc(nullptr);
        doc.WriteHeader();
        TXBSNode *parent = direct ? static_cast<TXBSNode *>(&doc) : doc.ModelParNode()->FindOrCreate("Params");
        parent->NodeNew("Cabinet")->WriteInteger("W", 600);
        return Saved(doc);
    };
    for (bool direct : {true, false}) {
        const QByteArray bytes = cabinetIn(direct);
        TPointerStream in(bytes.constData(), bytes.size());
        std::unique_ptr<TXBSDoc> c = TXBS3DFile::LoadCabinet(in);
        ASSERT_TRUE(c);
        ASSERT_EQ(c->Count(), 1);
        EXPECT_EQ(c->Nodes(0)->Name(), "Cabinet");
        EXPECT_EQ(c->Nodes(0)->ReadInteger("W"), 600);
    }
    const QByteArray none = SampleModel();
    TPointerStream in(none.constData(), none.size());
    EXPECT_FALSE(TXBS3DFile::LoadCabinet(in));
    // Cutting off the end damages the compressed main document while the header stays whole. The
    // result is an empty pointer, as for a document without a cabinet.
    const QByteArray damaged = none.left(none.size() - 3);
    TPointerStream in2(damaged.constData(), damaged.size());
    EXPECT_FALSE(TXBS3DFile::LoadCabinet(in2));

    QTemporaryDir dir;
    TXBS3DFile doc(nullptr);
    doc.WriteHeader();
    doc.SaveToFile(dir.filePath("none.q3d"));
    // The result is the name, a carriage return and the code. The separator is there even when
    // both are empty, so splitting the text gives two parts in every case.
    EXPECT_EQ(TXBS3DFile::GetFastenerName(dir.filePath("none.q3d")), "\r");
    doc.ArticleNode()->WriteString("Name", "Петля");
    doc.ArticleNode()->WriteString("Code", "P-1");
    doc.SaveToFile(dir.filePath("a.q3d"));
    EXPECT_EQ(TXBS3DFile::GetFastenerName(dir.filePath("a.q3d")), "Петля\rP-1");
}

// A damaged document gives no picture and no cabinet, whatever the reader of
// its header raises: a count out of range as well as a short read.
TEST(XBS3DFile, DamagedHeadersGiveNoThumbnailNorCabinet)
{
    const QByteArray good = SampleModel(Png(1, 1, Qt::red).leftJustified(101, '\0'));
    ASSERT_EQ(good.left(4), "QV85");
    // The header document's count of names follows the magic and its format byte.
    const auto spoiled = [&](const QByteArray &Count) {
        // The count starts at byte 9, after 4 bytes of magic and 5 of format header, and is 4
        // bytes long. Read as little-endian signed numbers, the two replacements are -1 and
        // 2147483647.
        QByteArray b = good;
        b.replace(9, 4, Count);
        return b;
    };
    const struct
    {
        const char *What;
        QByteArray Bytes;
    } cases[] = {
        {"negative count of names", spoiled(QByteArray("\xff\xff\xff\xff", 4))},
        {"count of names past the end", spoiled(QByteArray("\xff\xff\xff\x7f", 4))},
        {"cut short", good.left(12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TPointerStream in(c.Bytes.constData(), c.Bytes.size());
        QImage img;
        EXPECT_FALSE(TXBS3DFile::LoadThumbnailStream(in, img));
        EXPECT_TRUE(img.isNull());
        TPointerStream again(c.Bytes.constData(), c.Bytes.size());
        EXPECT_FALSE(TXBS3DFile::LoadCabinet(again));
    }
    // The undamaged bytes do give a picture, so the refusals above are due to the damage and not
    // to the sample.
    TPointerStream in(good.constData(), good.size());
    QImage img;
    EXPECT_TRUE(TXBS3DFile::LoadThumbnailStream(in, img));
}

// Saving must not touch the old file until the new content is complete. The callback writes four
// bytes and then fails: the error reaches the caller, the old bytes are unchanged, and no second
// file is left in the directory.
TEST(XBS3DFile, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("m.q3d");
    const QByteArray first = SampleModel();
    {
        // The inner block closes the file before the save, which has to be able to replace it.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first);
    }
    EXPECT_THROW(SaveModelFile(name,
                               [](TStream &s) {
                                   s.WriteBuffer("QV85", 4);
                                   throw EWriteError(QStringLiteral("disk full"));
                               }),
                 EWriteError);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"m.q3d"});

    TXBS3DFile back(nullptr);
    back.LoadFromFile(name);
    EXPECT_EQ(back.ArticleNode()->ReadString("Name"), "A");
}

// The XML form has the sections of the binary one, but Thumbnail and Article stand directly under
// the root, ahead of the larger parts. LoadThumbnail relies on that order. On disk the text is
// wrapped in the QV80 envelope, which GetXMLString and LoadFromFile take off again.
TEST(ModelXml, HeaderSectionsAndEnvelope)
{
    TDesigner3D ds;
    FileFormatX3D::TXml3D xml(&ds);
    xml.WriteHeader();
    QStringList names;
    for (TXmlNode n : xml.Root())
        names << QString::fromUtf8(n.Name());
    EXPECT_EQ(names, QStringList({"VersionMajor", "VersionMinor", "Thumbnail", "Article", "Estimate", "FurnList",
                                  "Model"}));
    EXPECT_FALSE(xml.CameraNode(false));
    TXmlNode thumb = xml.ThumbnailNode();
    WriteBase64(thumb, Png(3, 3, Qt::green));

    QTemporaryDir dir;
    const QString name = dir.filePath("m.x3d");
    xml.SaveToFile(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("QV80"));
    const QString text = xml.GetXMLString(name);
    EXPECT_TRUE(text.contains("<Document><VersionMajor>10</VersionMajor><VersionMinor>13</VersionMinor>")) << text.toStdString();

    QImage img;
    EXPECT_TRUE(TXBS3DFile::LoadThumbnail(name, img));
    EXPECT_EQ(img.size(), QSize(3, 3));

    FileFormatX3D::TXml3D back(&ds);
    back.LoadFromFile(name);
    EXPECT_EQ(back.Root().ReadInteger("VersionMinor"), 13);

    // Lights: the objects under "Lights" / "Objs" into the active root list.
    RegisterTestClasses();
    TDesigner3D target;
    // Without a "Lights" section nothing is added, and that is no error.
    back.LoadLights(&target);
    EXPECT_EQ(target.Model()->Count(), 0);
    auto box = TObject3D::Create<TTestBox>(&ds);
    // The node tree Lights / Objs / Obj is made on the way. The box stays owned by the local
    // pointer; the target receives an object of its own made from the stored data, for which the
    // test classes must be registered.
    back.SaveObj(box.get(), back.LightsNode().NodeNew("Objs").NodeNew("Obj"));
    back.LoadLights(&target);
    ASSERT_EQ(target.Model()->Count(), 1);
    EXPECT_EQ(target.Model()->GetObjectByIndex(0)->ClassType(), TTestBox::StaticClass());
}

// The two functions handle the history apart from the model, so one can fail without the other.
// LoadUndoSection reports by its return value: an empty text for success, otherwise the reason.
TEST(XBS3DFile, UndoSectionStoredWithTheModel)
{
    RegisterTestClasses();
    TDesigner3D ds;
    auto *box = TObject3D::CreateOwned<TTestBox>(ds.Model());
    TUndo3D undo(&ds);
    undo.Transforming(box, "Сдвиг");
    box->SetPosition(TVector3d(5, 0, 0));
    undo.Renaming(box, "Имя");
    box->SetName("B");

    TXBS3DFile doc(&ds);
    doc.WriteHeader();
    doc.SaveList(ds.Model(), doc.ModelNode());
    SaveUndoSection(doc, undo);
    const QByteArray bytes = Saved(doc);

    TDesigner3D ds2;
    TXBS3DFile back(&ds2);
    back.SetRawByteStr(bytes);
    back.LoadList(back.ModelNode(), ds2.Model());
    TUndo3D undo2(&ds2);
    EXPECT_EQ(LoadUndoSection(back, undo2), QString());
    EXPECT_EQ(undo2.OpCount(), 2);
    EXPECT_EQ(undo2.ActiveIndex(), 2);

    // A damaged section: the model stays, the history is empty, the reason told.
    back.UndoNode()->OverwriteInteger("ActiveIndex", 9);
    const QString reason = LoadUndoSection(back, undo2);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(undo2.OpCount(), 0);
    EXPECT_EQ(ds2.Model()->Count(), 1);
}
