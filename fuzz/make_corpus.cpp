// Writes the seed files of the fuzz targets: make_corpus <folder> fills
// <folder>/<target>/ with small sound inputs of each reader (and a few
// large ones where a reader has a path for large input). Run it again when
// an input layout of a target changes; the seeds live in the repository.
#include "kernel3d/Kernel3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/XBS3DFile.h"

#include "FuzzElasticSeeds.h"
#include "FuzzScriptOptions.h"
#include "FuzzSupport.h"
#include "FuzzLegacySeeds.h"
#include "FuzzUndoSeeds.h"
#include "RWFixtures.h"
#include "app/multinst.h"
#include "app/TalvenorState.h"
#include "core/CreateProject.h"
#include "core/DBFDat.h"
#include "core/CompoundFile.h"
#include "core/LibManager.h"
#include "core/LibStorage.h"
#include "core/MaterialDB.h"
#include "core/StreamWrapper.h"
#include "core/VtReaderWriter.h"
#include "core/XBSFormat.h"
#include "editing/ActionDataStorage.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsRailOpen.h"
#include "doors/ParamFurnLocks.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaD.h"
#include "draft2d/model/gprdatM.h"
#include "draft2d/model/gprdatMater.h"
#include "../tests/doors/FurnKindSamples.h"
#include "doors/DoorsClasses.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ModelInspector.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/Geometry3DStorage.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/ZLib.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Set once by main from the command line before any seed function runs, and read by Put for each
// path. While it is empty, Put would build "/fuzz_xbs" and so on, at the root of the file system.
QString gRoot;

// Writes one seed to gRoot/Target/Name, making the folder if needed. An existing file of that name
// is replaced, but seeds whose names have left this program stay on disk after a new run. A folder
// that can't be made shows up as a failed open. Any failure ends the whole program with status 1,
// so the seeds after it are not written.
void Put(const char *Target, const char *Name, const QByteArray &Bytes)
{
    const QString dir = gRoot + QLatin1Char('/') + QLatin1String(Target);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + QLatin1String(Name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", Target, Name);
        std::exit(1);
    }
}

// Puts the option byte ahead of the input, as the targets with a mode byte read it: data[0] is the
// options, the rest is the document. M has to fit in one byte. Mode(0x24, b) for fuzz_xbs sets bit
// 2 (stop) and bit 5, and the target computes 1 + (0x24 >> 5) * 3 = 4 nodes before the stop.
QByteArray Mode(int M, const QByteArray &Bytes)
{
    return QByteArray(1, char(M)) + Bytes;
}

// Pseudo-random bytes that are the same on each run: the C++ standard fixes the sequence of
// mt19937 for a given seed. Each byte takes a whole draw and keeps its low eight bits. Another
// generator, or more bytes taken from one draw, would change every noise seed in the repository.
QByteArray Noise(int N, unsigned Seed)
{
    std::mt19937 rng(Seed);
    QByteArray b(N, Qt::Uninitialized);
    for (char &c : b)
        c = char(rng());
    return b;
}

// A model of every kernel class: lists, a clone of a list, placements,
// names, colours, user properties and parameters.
void BuildModel(TDesigner3D &DS)
{
    TModel3D *m = DS.Model();
    auto *g = TObject3D::CreateOwned<T3DObjectList>(m);
    g->SetName(QStringLiteral("Фасад"));
    g->SetPosition(TVector3d(100, 0, 0));
    g->RotateZ(0.25);
    // This list lies inside g, so the model is two levels deep, and it is also what the clone
    // below refers to.
    auto *inner = TObject3D::CreateOwned<T3DObjectList>(g);
    inner->SetColor(0x00FF00);
    inner->SetVisible(false);
    inner->SetUserProperty(QStringLiteral("Width"), 600);
    inner->Params()->FindOrCreate("Door")->WriteString("Kind", QStringLiteral("frame"));
    auto *c = TObject3D::CreateOwned<T3DObjectClone>(m);
    // The clone sits at the model's root while its original sits one level down inside g, so the
    // stored reference crosses from one list to another. The original has to exist before it can
    // be set here.
    c->SetOriginal(inner);
    c->SetPosition(TVector3d(0, 0, 50));
}

// One small document is encoded again and again under changed settings, and each mode byte has to
// fit the settings in force at that moment. The settings stay on doc until they are reset, so the
// order of the steps matters: a password or compression left on would reach the seeds that follow.
void XbsSeeds()
{
    TXBSDoc doc("Root");
    // 300 needs more than one byte and 7 fits in one, so integers of both widths are in the seed.
    doc.WriteInteger("Int", 300);
    doc.WriteInteger("Small", 7);
    doc.WriteString("Text", QStringLiteral("Дверь"));
    doc.WriteFloat("Float", 1.5);
    doc.WriteDateTime("Date", 45000.25);
    doc.WriteBool("Bool", true);
    doc.WriteData("Data", "\x01\x02\x03", 3);
    TXBSNode *n = doc.NodeNew("Sub");
    // The tree goes down two levels (Sub, A, B) and then back up to C beside A, so a reader has to
    // climb as well as descend. B holds an empty string and C has no value set.
    n->NodeNew("A")->NodeNew("B")->SetAsString(QString());
    n->NodeNew("C");
    Put("fuzz_xbs", "plain", Mode(0x08, doc.RawByteStr()));
    // Bit 2 turns on the stop callback and the top three bits are 1, so TStopper starts at 1 + 1 *
    // 3 = 4 and asks for the stop at the fourth node loaded.
    Put("fuzz_xbs", "stop", Mode(0x24, doc.RawByteStr()));
    doc.SetCompress(true);
    Put("fuzz_xbs", "compressed", Mode(0x08, doc.RawByteStr()));
    doc.SetCompress(false);
    doc.SetPassword("pw");
    Put("fuzz_xbs", "password", Mode(0x09, doc.RawByteStr()));
    // With mode 0x01 the target always sets the password "pw", so a document written under another
    // one takes the path of a password that doesn't match. Bit 3 is left off, as the save and
    // reload is not what this seed is for.
    doc.SetPassword("other");
    Put("fuzz_xbs", "wrong-password", Mode(0x01, doc.RawByteStr()));
    // Cleared before the next seeds, which are read without bit 0 and therefore without any
    // password.
    doc.SetPassword(QByteArray());
    // A separate table: its length, its bytes, then the body.
    const QByteArray table = UnicodeToAnsi(doc.HeaderDataString());
    // The target reads the table's length from a single byte, so a table of 256 bytes or more
    // can't be expressed in this layout. In that case the seed is left out rather than written
    // with a wrapped length; for 256 the byte would be 0 and the table would be taken for part of
    // the body.
    if (table.size() < 256)
        Put("fuzz_xbs", "header-table", Mode(0x02, QByteArray(1, char(table.size())) + table + doc.RawByteStr()));
    // Large: a compressed body of more than 16 KB (noise does not shrink),
    // and a body in clear that the target wraps.
    TXBSDoc big("Big");
    // The temporary array from Noise lives until the end of this full statement, so its pointer is
    // valid for the whole call. 20000 bytes lie above the 16 KB (16384 bytes) at which the other
    // way of inflating starts.
    big.WriteData("Noise", Noise(20000, 1).constData(), 20000);
    // A node after the large one, so that reading has to go on correctly once the large data is
    // behind.
    big.WriteString("After", QStringLiteral("end"));
    big.SetCompress(true);
    Put("fuzz_xbs", "large-compressed", Mode(0x08, big.RawByteStr()));
    big.SetCompress(false);
    // Mode 0x18 is bit 4 (wrap) and bit 3 (save and reload). For bit 4 the target puts its own
    // five header bytes, 010000FF01, ahead of the compressed body, so the five bytes of the
    // document's own header are cut off here. If the header length changes, both places have to
    // change together.
    Put("fuzz_xbs", "large-wrapped", Mode(0x18, big.RawByteStr().mid(5)));
    // Zeros inflating beyond the room a file of its size is given.
    TXBSDoc zeros("Zeros");
    // 8 << 20 is 8 MiB (8388608 bytes). Zeros compress to very little, which keeps the seed small
    // on disk while it inflates to a great deal.
    const QByteArray chunk(8 << 20, '\0');
    // The loop runs once more than the whole quotient, so the total is above the room even if the
    // division leaves no rest. For a room of 64 MiB the quotient is 8 and nine chunks make 72 MiB;
    // for 60 MiB it is 7 and eight chunks make 64 MiB.
    for (size_t i = 0; i <= TXBSDoc::MinInflateRoom / size_t(chunk.size()); ++i)
        zeros.NodeNew("Z")->SetData(chunk.constData(), int(chunk.size()));
    zeros.SetCompress(true);
    Put("fuzz_xbs", "beyond-inflate-room", Mode(0x00, zeros.RawByteStr()));
}

// Seeds for the binary and the XML reader of object trees, all from one model. Bits 2-3 of the
// mode pick the reader in both targets, so each document is paired with readers that can make
// sense of how it was saved.
void ModelSeeds()
{
    TDesigner3D ds;
    BuildModel(ds);
    TXBS3D doc(&ds);
    doc.SaveObj(ds.Model(), doc.ModelNode());
    const QByteArray bytes = doc.RawByteStr();
    // Kept as a copy in bytes because doc is changed further down. The modes take the same bytes
    // through different readers: 0x00 loads into the model root, 0x11 restores identities (bit 0)
    // and saves and reloads (bit 4), 0x04 reads a list of the model, and 0x0A passes over unknown
    // classes while it reads free objects.
    Put("fuzz_xbs3d", "model", Mode(0x00, bytes));
    Put("fuzz_xbs3d", "model-ids-reload", Mode(0x11, bytes));
    Put("fuzz_xbs3d", "list", Mode(0x04, bytes));
    Put("fuzz_xbs3d", "free-unknown", Mode(0x0A, bytes));
    // World placement has its own way of saving, so it gets its own document. Mode 0x0C gives
    // (0x0C >> 2) & 3 = 3, the branch that calls LoadListGCS, the counterpart of SaveListGCS.
    TXBS3D gcs(&ds);
    TList3D items;
    items.AddList(ds.Model());
    gcs.SaveListGCS(&items, gcs.ModelNode());
    Put("fuzz_xbs3d", "world", Mode(0x0C, gcs.RawByteStr()));
    // Comes after all sound seeds of doc have been written, because it alters the document itself.
    // Mode 0x02 tells the target to pass over classes it doesn't know.
    doc.ModelNode()->WriteInteger("Type", 99999);
    Put("fuzz_xbs3d", "unknown-class", Mode(0x02, doc.RawByteStr()));

    // The uncompressed text can go both ways: read as it is, or with bit 0, where the target puts
    // it into the envelope. The compressed form has its envelope already, so its modes leave bit 0
    // off.
    for (const bool compress : {false, true}) {
        TXml3D xml(&ds);
        xml.SetCompress(compress);
        xml.SaveObj(ds.Model(), xml.ModelNode());
        TMemoryStream ms;
        xml.SaveToStream(ms);
        const QByteArray x = ms.ToByteArray();
        if (compress) {
            Put("fuzz_xml3d", "enveloped", Mode(0x00, x));
            // (0x0C >> 2) & 3 is 3, the reader that fetches the text and builds no objects.
            Put("fuzz_xml3d", "enveloped-text", Mode(0x0C, x));
        } else {
            Put("fuzz_xml3d", "plain", Mode(0x02, x));
            Put("fuzz_xml3d", "wrapped", Mode(0x01, x));
            Put("fuzz_xml3d", "list", Mode(0x04, x));
            Put("fuzz_xml3d", "free", Mode(0x08, x));
        }
    }
}

// Model files: a whole model with header, article and picture; the same
// without header ("QVSL"); a fragment and a fitting; model XML; a cabinet.
// A small picture, padded past the size a thumbnail block must exceed.
QByteArray PngPicture()
{
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(Qt::darkCyan);
    img.setText("Comment", QString(120, 'x'));
    QByteArray out;
    // The buffer writes straight into out, so out has to be declared first and outlive it.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Several model files from one designer: the write helper makes complete documents that differ in
// the article's type, then a document with a prefix put on by hand and one in XML follow. The
// panel and limits belong to ds, while the fitting is kept outside the model.
void ModelFileSeeds()
{
    const char *t = "fuzz_furnmodelfile";
    TDesigner3D ds;
    BuildModel(ds);
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
    panel->MakeRectangleContour(300, 200);
    panel->SetThickness(16);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(ds.Model());
    limits->SetDatumMode(fdmParallelFaces);
    // Made with Create rather than CreateOwned, so this function holds it and saving the model's
    // list doesn't include it. It is written by itself into an extra "Obj" node in write below.
    auto fitting = TObject3D::Create<TFastener>(&ds);
    fitting->SetFastID(3);
    fitting->Holes().NewHole();

    // Builds a fresh document on each call, so nothing carries over from one file type to the
    // next. It reads ds and fitting by reference, and both have to be complete before the first
    // call. The furniture flag follows the type and is true for fftFurniture alone.
    auto write = [&](TFurnFileType Type) {
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        article->SetName(QStringLiteral("Ручка"));
        article->SetFileType(Type);
        article->SetFurniture(Type == fftFurniture);
        article->SetDatumMode(fdmParallelFaces);
        article->SaveToXBS(doc.ArticleNode());
        const QByteArray pic = PngPicture();
        doc.ThumbnailNode()->SetData(pic.constData(), int(pic.size()));
        doc.SaveList(ds.Model(), doc.ModelNode());
        doc.SaveObj(fitting.get(), doc.ModelNode()->NodeNew("Obj"));
        doc.ModelParNode()->FindOrCreate("Params")->NodeNew("Cabinet")->WriteInteger("Width", 600);
        return doc.RawByteStr();
    };
    const QByteArray model = write(fftModel);
    Put(t, "model", Mode(0, model));
    Put(t, "header", Mode(1, model));
    Put(t, "thumbnail", Mode(3, model));
    Put(t, "cabinet", Mode(4, model));
    Put(t, "fragment", Mode(5, write(fftFragment)));
    Put(t, "fitting", Mode(5, write(fftFurniture)));
    TXBS3DFile plain(&ds);
    plain.WriteHeader();
    plain.SaveList(ds.Model(), plain.ModelNode());
    TMemoryStream ms;
    // The qualified call goes straight to the base class's SaveToStream, even if TXBS3DFile has
    // its own, so the stream holds the bare document. The "QVSL" mark is put ahead by hand in the
    // next statement.
    plain.TXBSDoc::SaveToStream(ms);
    Put(t, "no-header", Mode(0, "QVSL" + ms.ToByteArray()));

    // The namespace is spelled out because another class named TXml3D is used without it elsewhere
    // in this program, for instance in ModelSeeds.
    FileFormatX3D::TXml3D xml(&ds);
    xml.WriteHeader();
    xml.SetCompress(false);
    // XML text can't carry raw bytes, so the picture goes in as Base64, whereas the binary
    // documents above hold the PNG bytes themselves.
    xml.ThumbnailNode().SetValueAsString(QString::fromLatin1(PngPicture().toBase64()));
    xml.SaveList(ds.Model(), xml.ModelNode());
    xml.LightsNode().NodeNew("Objs");
    xml.FurnListNode().NodeNew("F3").WriteString("Name", QStringLiteral("Ручка"));
    TMemoryStream xs;
    xml.SaveToStream(xs);
    Put(t, "xml", Mode(2, xs.ToByteArray()));
    Put(t, "xml-thumbnail", Mode(6, xs.ToByteArray()));
    Put(t, "xml-fitting", Mode(5, xs.ToByteArray()));
}

void ObjectSeeds()
{
    // The members of the target's classes, as their objects store them.
    TXBSDoc doc;
    doc.WriteInteger("I", -5);
    // 70000 does not fit in 16 bits, and the 200 for B below does not fit in a signed byte, so a
    // member handled with too narrow a type would change its value.
    doc.WriteInteger("U", 70000);
    doc.WriteInteger("S", -3);
    doc.WriteInteger("B", 200);
    doc.WriteBool("Flag", false, true);
    doc.WriteFloat("D", 2.5);
    doc.WriteFloat("F", 0.125);
    doc.WriteString("Text", QStringLiteral("Текст"));
    doc.WriteString("Ansi", QStringLiteral("Ключ"));
    doc.WriteDateTime("Stamp", 45000.5);
    doc.WriteDateTime("Time", 0.75);
    doc.WriteString("Side", QStringLiteral("sdBottom"));
    doc.NodeNew("Options");
    TXBSNode *nested = doc.NodeNew("Nested");
    nested->WriteInteger("Value", 9);
    nested->WriteString("Text", QStringLiteral("n"));
    doc.WriteInteger("Field", 11);
    // The target looks under "UserSettings" for a node with the settings' own name and falls back
    // to the root if there is no "UserSettings" at all. The name used here is the one in the
    // XBSName class information of TFuzzSettings, not the C++ class name.
    TXBSNode *s = doc.NodeNew("UserSettings")->NodeNew("THashSettings");
    s->WriteInteger("Count", 3);
    s->WriteString("Last", QStringLiteral("door.xbs"));
    s->NodeNew("Grid")->WriteFloat("Step", 2.5);
    Put("fuzz_xbsobject", "members", doc.RawByteStr());
    // The target has no mode byte; it takes the choice of public fields from size & 1. One added
    // zero byte changes the parity of the length, so of these two seeds one runs with public
    // fields and the other without, whatever length the document has.
    Put("fuzz_xbsobject", "members-fields", doc.RawByteStr() + QByteArray(1, '\0'));
    // Values of the wrong kind for their members: a number as text, a text as a number, an enum
    // name that doesn't exist and a date far beyond any calendar. A conversion that fails raises
    // an exception, on which the target stops quietly.
    TXBSDoc kinds;
    kinds.WriteString("I", QStringLiteral("12"));
    kinds.WriteInteger("Text", 5);
    kinds.WriteString("Side", QStringLiteral("nosuch"));
    kinds.WriteFloat("Stamp", 1e300);
    Put("fuzz_xbsobject", "mismatched-kinds", kinds.RawByteStr());
}

// A .mo file of the given (original, translation) pairs, sorted originals.
QByteArray MoFile(const std::vector<std::pair<QByteArray, QByteArray>> &Pairs, bool BigEndian)
{
    const uint32_t n = uint32_t(Pairs.size());
    QByteArray head, strings;
    // The seven header words take 28 bytes, then come two tables of eight bytes per pair (length,
    // offset), then the strings. For three pairs the originals' table is at 28, the translations'
    // at 28 + 24 = 52 and the strings start at 76. All offsets count from the start of the file.
    const uint32_t origTable = 28, transTable = origTable + 8 * n, data = transTable + 8 * n;
    std::vector<uint32_t> words = {0x950412DEu, 0, n, origTable, transTable, 0, 0};
    std::vector<uint32_t> orig, trans;
    for (const auto &p : Pairs) {
        // The stored length leaves out the terminating zero, although the zero is written and
        // counts for the next offset. With two pairs the strings start at 60: an empty original
        // takes byte 60, "Yes" has length 3 at 61, and the first translation starts at 65.
        orig.push_back(uint32_t(p.first.size()));
        orig.push_back(data + uint32_t(strings.size()));
        strings += p.first + '\0';
    }
    // A second pass, so that all originals come before all translations in the string area. The
    // offsets simply go on from what strings already holds, which is why this loop can't run
    // before the first.
    for (const auto &p : Pairs) {
        trans.push_back(uint32_t(p.second.size()));
        trans.push_back(data + uint32_t(strings.size()));
        strings += p.second + '\0';
    }
    words.insert(words.end(), orig.begin(), orig.end());
    words.insert(words.end(), trans.begin(), trans.end());
    // Only the numbers depend on byte order; the strings are added unchanged. On a little-endian
    // machine the magic number is written as DE 12 04 95, and after the swap as 95 04 12 DE, from
    // which a reader can tell the order of all the other words.
    for (uint32_t w : words) {
        if (BigEndian)
            w = __builtin_bswap32(w);
        head.append(reinterpret_cast<const char *>(&w), 4);
    }
    return head + strings;
}

void MoSeeds()
{
    // The translation of the empty original is the catalogue's header, and its charset tells how
    // the other strings are to be read. The same pairs are written in both byte orders, so the two
    // files should give the same texts.
    const std::vector<std::pair<QByteArray, QByteArray>> utf8 = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0", "Error"},
        {"file\0files", QByteArray("fichier\0fichiers", 16)},
    };
    Put("fuzz_mo", "utf8", MoFile(utf8, false));
    Put("fuzz_mo", "big-endian", MoFile(utf8, true));
    // The translated bytes are not valid UTF-8, so they become text only if the charset in the
    // header entry is followed.
    Put("fuzz_mo", "cp1251", MoFile({{"", "Content-Type: text/plain; charset=windows-1251\n"}, {"Yes", "\xC4\xE0"}}, false));
}

void DialogSeeds()
{
    // One message stands twice with the values 6 and 7, one value is no number, and an element of
    // another name stands between the entries. So a reader meets a repeated key, a failed
    // conversion and something to pass over in one file.
    Put("fuzz_dialogsettings", "section",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><Dialogs>"
        "<Exclude><Message>Удалить?</Message><Value>6</Value></Exclude>"
        "<Exclude><Message>save</Message><Value>x</Value></Exclude>"
        "<Other><Value>501</Value></Other>"
        "<Exclude><Message>Удалить?</Message><Value>7</Value></Exclude>"
        "</Dialogs></root>");
    // Here the section itself is the root, with no declaration and no element around it, and the
    // value is negative.
    Put("fuzz_dialogsettings", "bare", "<Dialogs><Exclude><Message>k</Message><Value>-1</Value></Exclude></Dialogs>");
}

void StorageSeeds()
{
    TDesigner3D ds;
    TXBSDoc doc;
    // Written without a name, so the coordinates go straight into the root, while the calls below
    // each give the name of their node.
    SaveVectorToXBS(&doc, TVector3d(1, 2, 3));
    WriteVectorXBS(&doc, "Pos", TVector3d(-1, 0.5, 1e10));
    WritePlaneXBS(&doc, "Plane", TPlane{{0, 0, 1}, -5});
    // A quarter turn about Z: the sine and cosine of half the angle, 45 degrees, are both about
    // 0.7071, so the quaternion has length one.
    WriteQuaternionXBS(&doc, "Rot", TQuaternion{{0, 0, 0.7071067811865476}, 0.7071067811865476});
    WriteMatrixXBS(&doc, "Matrix", IdentityMatrix);
    TPlaneList planes;
    planes.Add(TPlane{{1, 0, 0}, 2});
    planes.Add(TPlane{{0, 1, 0}, -2});
    planes.SaveToXBS(doc.NodeNew("Planes"));
    TXBSNode *ids = doc.NodeNew("IDs");
    for (int id : {1, 2, 3, 77})
        ids->NodeNew(QByteArrayView())->SetAsInteger(id);
    Put("fuzz_storage3d", "document", Mode(0, doc.RawByteStr()));

    TNativeXml xml;
    TXmlNode root = xml.Root();
    root.WriteFloat("x", 1);
    root.WriteFloat("y", 2);
    WriteVectorXml(root, "Pos", TVector3d(4, 5, 6));
    SavePlaneToXml(root.NodeNew("Plane"), TPlane{{0, 0, 1}, 3});
    planes.SaveToXml(root.NodeNew("Planes"));
    TXmlNode xids = root.NodeNew("IDs");
    for (int id : {2, 3, 9})
        xids.NodeNew("Obj").WriteInteger("ID", id);
    Put("fuzz_storage3d", "xml", Mode(1, xml.SaveToBytes()));

    TMemoryStream ms;
    // In this form each value has a byte ahead of it that tells its kind: 1 before the vector, 2
    // before the string, 0 before the integer. A value without its byte would shift everything
    // after it.
    WriteStreamByte(ms, 1);
    WriteStreamVector(ms, TVector3d(1, 2, 3));
    WriteStreamByte(ms, 2);
    WriteStreamString(ms, QStringLiteral("Панель"));
    WriteStreamByte(ms, 0);
    WriteStreamInt(ms, -7);
    Put("fuzz_storage3d", "stream", Mode(2, ms.ToByteArray()));
}

void StreamSeeds()
{
    // No script: the usual reader of a section "Model"; with a script, reads
    // of every kind over the values written here.
    TExMemStream s;
    // Begin and end calls have to pair up, since the sections and blocks enclose what is written
    // between them. The second section is written with the last argument true, the compressed
    // form, so the body holds both kinds.
    s.WriteSectionBegin(QStringLiteral("Model"), 3, false);
    s.WriteBegin();
    s.WriteString(QStringLiteral("Панель"));
    s.WriteInteger(7);
    s.WriteRaw("abc", 3);
    s.WriteEnd();
    s.WriteSectionEnd();
    s.WriteSectionBegin(QStringLiteral("Z"), 1, true);
    s.WriteDouble(2.5);
    s.WriteBool(true);
    s.WriteASCII("ascii");
    s.WriteSectionEnd();
    const QByteArray body = s.MemStream().ToByteArray();
    // The first byte of this target's input is the length of a script; zero means that there is
    // none and the body follows at once.
    Put("fuzz_streamwrapper", "section", QByteArray(1, '\0') + body);
    // Script: open "Model", begin, string, integer, raw, skip; open "Z" (compressed), variants.
    const QByteArray script = QByteArray::fromHex("00 1A 09 07 15 03 1B 03 02 20");
    // fromHex skips the spaces, so the script is ten bytes long. The file is then the length byte
    // 10, the ten script bytes and the body from offset 11. The length is taken from the script,
    // so steps can be added as long as it stays below 256 bytes.
    Put("fuzz_streamwrapper", "script", QByteArray(1, char(script.size())) + script + body);
}

void ElemListSeeds()
{
    T2DElemList l;
    l.AddLine(0, 0, 100, 0);
    // Each element starts where the one before ends, so the outline is closed: along the bottom,
    // round the right side, back along the top and down the left. The point (100, 25) is 25 away
    // from both ends of the arc, which makes it a half circle.
    l.AddArc({100, 0}, {100, 50}, {100, 25}, true);
    l.AddLine(100, 50, 0, 50);
    l.AddLine(0, 50, 0, 0);
    TExMemStream s;
    WriteElemListToStream(s, l);
    Put("fuzz_elemlist", "stream", Mode(0x04, s.MemStream().ToByteArray()));
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    SaveElemListToXBS(n, l);
    // GetData copies into memory the caller provides, so the array has to be given the node's full
    // size first.
    QByteArray d(n->DataSize(), Qt::Uninitialized);
    n->GetData(d.data(), int(d.size()));
    Put("fuzz_elemlist", "node", Mode(0x05, d));
    TNativeXml xml;
    SaveElemListToXml(xml.Root(), l);
    Put("fuzz_elemlist", "xml", Mode(0x06, xml.SaveToBytes()));
}

} // namespace

// Panels of the furniture model: a banded, covered and grooved bent door, a
// rounded panel with a hole and a panel with a profiled band, in a model
// document; the same described in model XML, with the older bend by radius.
void FurnishPanels(TDesigner3D &DS)
{
    TModel3D *m = DS.Model();
    auto *door = TObject3D::CreateOwned<TFurnPanel>(m);
    door->SetMaterialName(QStringLiteral("ЛДСП"));
    door->MakeRectangleContour(600, 400);
    door->SetThickness(16);
    door->SetTextureOrientation(ftoHorizontal);
    // One band on each of the four sides of the rectangle. The first is 2 thick and the others
    // 0.4, so the sides are not all alike.
    for (int e = 0; e < 4; ++e) {
        TFurnButt *b = door->Butts().Add();
        b->SetElemIndex(e);
        b->SetThickness(e == 0 ? 2 : 0.4);
        b->SetMaterial(QStringLiteral("Кромка"));
    }
    door->Plastics().Add()->SetThickness(0.8);
    TFurnCut *groove = door->Cuts().Add();
    // The groove's section is 4 wide (-2 to 2) and reaches from 10 to 16, that is 6 deep up to the
    // face of a panel 16 thick. The path below takes it at x = 50 over the whole height of 400.
    groove->Contour().AddRectangle(-2, 10, 2, 16);
    groove->Trajectory().AddLine(50, 0, 50, 400);
    TFurnCut *pocket = door->Cuts().Add();
    // Unlike the groove this cut has no path: its outline is a circle of radius 35 at (300, 200),
    // the middle of the 600 by 400 panel, and the thickness of -5 gives the extent of the
    // extrusion.
    pocket->SetCutType(fctExtrusion);
    pocket->SetThickness(-5);
    pocket->Contour().AddCircle(300, 200, 35);
    T2DElemList bend;
    // The ends are 600 apart and the centre lies 400 below their middle, so the radius is the root
    // of 300 * 300 + 400 * 400, which is 500. PanelSeeds writes the same bend in the older form
    // with the numbers 500 and 300, so a change here has to be made there too.
    bend.AddArc(T2DPoint{0, 0}, T2DPoint{600, 0}, T2DPoint{300, -400}, false);
    door->SetBentContour(&bend);
    door->SetBent(true);

    auto *round = TObject3D::CreateOwned<TFurnPanel>(m);
    T2DElemList c;
    c.AddRoundRect(0, 0, 500, 300, 40);
    c.AddCircle(250, 150, 60);
    round->SetContour(c);
    round->SetThickness(18);
    TFurnButt *b = round->Butts().Add();
    b->SetElemIndex(1);
    b->SetThickness(1);

    auto *profiled = TObject3D::CreateOwned<TFurnPanel>(m);
    profiled->MakeRectangleContour(400, 300);
    profiled->SetThickness(16);
    TFurnButt *p = profiled->Butts().Add();
    p->SetElemIndex(0);
    auto profile = std::make_unique<T2DElemList>();
    profile->AddRectangle(-3, 0, 2, 16);
    // Ownership passes to the band, and profile is empty after this line.
    p->SetProfile(std::move(profile));
}

void PanelSeeds()
{
    // The same document goes out under two modes, so one seed covers reading alone and the other
    // what the target does beyond it. The XML form below walks the same panels in the order in
    // which FurnishPanels made them.
    TDesigner3D ds;
    FurnishPanels(ds);
    TXBS3D doc(&ds);
    doc.SaveList(ds.Model(), doc.ModelNode());
    Put("fuzz_furnpanel", "panels", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_furnpanel", "panels-built-saved", Mode(0x06, doc.RawByteStr()));

    // The model XML form of a panel is read only: its keys are written here.
    TXml3D xml(&ds);
    for (int i = 0; i < ds.Model()->Count(); ++i) {
        // The cast is unchecked and holds because FurnishPanels puts nothing but TFurnPanel
        // objects at the top level of this model. Anything else added there would be misread here.
        const auto *panel = static_cast<const TFurnPanel *>(ds.Model()->GetObjectByIndex(i));
        TXmlNode n = xml.ModelNode().NodeNew("Obj");
        xml.SaveObj(panel, n);
        n.WriteFloat("Thick", panel->Thickness());
        SaveElemListToXml(n.NodeNew("Contour"), panel->Contour());
        if (i == 0) {
            // Index 0 is the bent door, the first panel made by FurnishPanels. The radius of 500
            // and the position of 300, half the width of 600, describe the arc set there as a
            // contour.
            n.WriteFloat("BentRad", -500);
            n.WriteFloat("BentPos", 300);
            n.WriteBool("Bent", true);
        }
        panel->Butts().SaveToXml(n.NodeNew("Butts"));
        panel->Plastics().SaveToXml(n.NodeNew("Plastics"));
        panel->Cuts().SaveToXml(n.NodeNew("Cuts"));
    }
    TMemoryStream ms;
    xml.SaveToStream(ms);
    Put("fuzz_furnpanel", "xml-built", Mode(0x03, ms.ToByteArray()));
}

// Drilled holes: a blind round one, a through one and a shaped one.
void DrillingSeeds()
{
    TDrillHoleList list;
    for (int i = 0; i < 3; ++i) {
        // The list takes over the new hole and hands back a plain pointer, which is used just to
        // fill it in; there is nothing to delete here.
        TDrilledHole *h = list.Add(std::make_unique<TDrilledHole>(nullptr, nullptr));
        h->Position = TVector3d(10 * i, 20, 16);
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        // The holes start at z = 16 and go straight down. The middle one is 16 deep and comes out
        // at z = 0, which fits its mode of a through hole; the others stop at 16 - 12.5 = 3.5.
        h->Depth = i == 1 ? 16 : 12.5;
        h->DrillMode = i == 1 ? hdmThrough : hdmBlind;
        // The last hole gets an outline of 10 by 4 and still keeps the radius of 4 set above, so
        // both descriptions are stored together.
        if (i == 2) {
            T2DElemList outline;
            outline.AddRectangle(-5, -2, 5, 2);
            h->SetContour(&outline);
        }
    }
    TXBSDoc doc;
    list.SaveToXBS(&doc);
    Put("fuzz_furndrilling", "holes", Mode(0x00, doc.RawByteStr()));
    TNativeXml xml;
    list.SaveToXml(xml.Root());
    Put("fuzz_furndrilling", "holes-xml", Mode(0x01, xml.SaveToBytes()));
}

// A cabinet of blocks with doors, a drawer and a sliding door, model limits of
// two datum modes and an article, in both stored forms.
void BlockSeeds()
{
    // All of this goes into one model: a cabinet with one block for each role, then two limits
    // objects. The article is held outside the model and is therefore saved by a call of its own
    // in each form.
    TDesigner3D ds;
    TModel3D *m = ds.Model();
    auto *cabinet = TObject3D::CreateOwned<TFurnAsm>(m);
    cabinet->SetFurnType(QStringLiteral("Шкаф"));
    // Four blocks come out of this list, one for each role, and otherwise they are the same. A
    // further role needs just another entry here.
    const TLumetAnimType roles[] = {latDoorLeft, latDoorRight, latBox, latSDoorLeft};
    for (TLumetAnimType role : roles) {
        auto *b = TObject3D::CreateOwned<TParamBlock3D>(cabinet);
        auto *p = TObject3D::CreateOwned<TFurnPanel>(b);
        p->MakeRectangleContour(400, 700);
        p->SetThickness(16);
        p->Build();
        b->SetLumetType(role);
        b->SetDatumMode(fdmFace);
        b->SetJointLength(700);
        b->SetModelMaker(QStringLiteral("Doors"));
    }
    auto *limits = TObject3D::CreateOwned<TModelLimits>(m);
    limits->SetDatumMode(fdmFaceFace);
    limits->SetGridSize(50);
    limits->Build();
    // This one keeps the datum mode it was made with, beside the one set to fdmFaceFace above.
    TObject3D::CreateOwned<TModelLimits>(m)->Build();
    auto article = TObject3D::Create<TFurnArticle>(&ds);
    article->SetCode(QStringLiteral("A-1"));
    article->SetDatumMode(fdmFaceFace);
    article->ExtraInfo()->WriteString("Note", QStringLiteral("x"));

    TXBS3D doc(&ds);
    doc.SaveList(m, doc.ModelNode());
    article->SaveToXBS(doc.NodeNew("Article"));
    Put("fuzz_furnblocks", "cabinet", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_furnblocks", "cabinet-animated-saved", Mode(0x06, doc.RawByteStr()));
    // The document object is used once more: its tree is emptied and the same list is saved under
    // version 11. The article is not written again, so this seed has no "Article" node. The
    // current form had to be written out before this point.
    doc.SetVersion(11);
    doc.Clear();
    doc.SaveList(m, doc.ModelNode());
    Put("fuzz_furnblocks", "cabinet-v11", Mode(0x02, doc.RawByteStr()));

    TXml3D xml(&ds);
    xml.SaveList(m, xml.ModelNode());
    article->SaveToXml(xml.Root().NodeNew("Article"));
    TMemoryStream ms;
    xml.SaveToStream(ms);
    Put("fuzz_furnblocks", "xml", Mode(0x07, ms.ToByteArray()));
}

// Two instances of a turned hinge sharing one description, a fitting with a
// shaped hole whose description sits in its own node, and a hole body.
void FastenerSeeds()
{
    TDesigner3D ds;
    auto *hinge = TObject3D::CreateOwned<TFastener>(ds.Model());
    hinge->SetName(QStringLiteral("Петля"));
    // This is triangle list 0 and the next line makes list 1; the index set below refers to this
    // order.
    hinge->NewTriList(nullptr)->AddRect({0, 0, 0}, {20, 0, 0}, {0, 10, 0}, false, true);
    hinge->NewTriList(nullptr)->AddRect({20, 0, 2}, {10, 0, 0}, {0, 10, 0}, false, true);
    for (int i = 0; i < 2; ++i) {
        THole *h = hinge->Holes().NewHole();
        h->Position = {5.0 + 20 * i, 5, 0};
        h->Direction = {0, 0, -1};
        h->Radius = 4 - i;
        h->Depth = 12;
    }
    // Index 1 is the second triangle list and, in the next line, the second hole, so the first of
    // each belongs to the part that stays and the second to the part that turns. The lists and
    // holes are filled before the indexes are set, as the indexes refer to them.
    hinge->SetFirstRotTriList(1);
    hinge->SetFirstRotatedHole(1);
    hinge->GetParams()->WriteFloat("HingeOffset", 3);
    hinge->Edges()->AddLine({0, 0, 0}, {20, 0, 0});
    hinge->MakeFromHoles();
    auto *twin = TObject3D::CreateOwned<TFastener>(ds.Model());
    // Copies the finished hinge, so it has to come after all of its parts are in place. The angle
    // and position are set afterwards, so that they are the twin's own and not those of the hinge.
    twin->Assign(hinge);
    twin->SetRotationAngle(0.5);
    twin->SetPosition({100, 0, 0});
    twin->Build();

    auto *slot = TObject3D::CreateOwned<TFastener>(ds.Model());
    THole *s = slot->Holes().NewHole();
    s->Direction = {0, 0, 1};
    s->Depth = 5;
    T2DElemList outline;
    // With a height of 4 the corner radius of 2 is exactly half, so the two short ends become full
    // half circles and the outline is a slot.
    outline.AddRoundRect(0, 0, 12, 4, 2);
    s->SetContour(&outline);
    s->DrillMode = hdmBlind;
    slot->MakeFromHoles();
    auto *body = TObject3D::CreateOwned<TFastenerHole>(ds.Model());
    body->SetPosition({0, 50, 0});
    body->Hole().Tag = 2;

    TXBS3D doc(&ds);
    // Called for its effect; the result is not used. It gives the document a common node for
    // fittings before the objects are saved. The document own further down is saved without this
    // call, which is the whole difference between the two sets of seeds.
    doc.FurnNode();
    doc.SaveList(ds.Model(), doc.ModelNode());
    Put("fuzz_furnfastener", "fittings", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_furnfastener", "fittings-built-saved", Mode(0x06, doc.RawByteStr()));
    TXBS3D own(&ds);
    own.SaveList(ds.Model(), own.ModelNode());
    Put("fuzz_furnfastener", "own-descriptions-built", Mode(0x02, own.RawByteStr()));

    TXml3D xml(&ds);
    xml.FurnNode();
    xml.SaveList(ds.Model(), xml.ModelNode());
    TMemoryStream ms;
    xml.SaveToStream(ms);
    Put("fuzz_furnfastener", "xml-built-saved", Mode(0x07, ms.ToByteArray()));
}

// A symmetric scheme of three dowels and an additional screw in a 500-1000
// table, checking collisions.
TInstallationScheme &SeedScheme(TDesigner3D *DS)
{
    // One static object serves all callers, so each call sets it up again and hands out the same
    // reference. A caller that wants to keep the scheme or change it has to make a copy, as
    // InstallSchemesSeeds does. The designer is replaced on each call, so ask again with your own
    // rather than reuse an earlier reference.
    static TInstallationScheme s;
    s.SetDesigner(DS);
    s.SetName(QStringLiteral("Шканты и стяжки"));
    s.SchType = stSymmetric;
    s.StartIndent = {itMin, 50};
    // Needed because the object outlives the call: without it the rows for 500 and 1000 would be
    // added once more each time.
    s.Relations().Clear();
    s.Relations().AddNewRelation(500, 2);
    s.Relations().AddNewRelation(1000, 3);
    TPinFastener dowel;
    dowel.SetName(QStringLiteral("Шкант 8x30"));
    dowel.d = 8;
    dowel.h = 30;
    s.Furn().SetParams(&dowel);
    TScrewFastener screw;
    screw.SetName(QStringLiteral("Конфирмат"));
    screw.d1 = 5;
    screw.h = 50;
    s.SecondFurn().SetParams(&screw);
    s.CheckIntersection = true;
    return s;
}

// Joint data of a block (the compressed document behind its text) and the
// "Joints" records of an elastic block.
void JointSeeds()
{
    TDesigner3D ds;
    // The joint runs 600 along Z, a length between the scheme's two table rows of 500 and 1000.
    const TBaseFurnJointData data(TVector3d(0, 0, 0), TVector3d(0, 0, 600), SeedScheme(&ds));
    TXBSDoc doc;
    doc.SetCompress(true);
    data.SaveToXBS(&doc);
    Put("fuzz_furnjoints", "data", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_furnjoints", "data-remount", Mode(0x02, doc.RawByteStr()));
    // Just the first 40 bytes, so the compressed data breaks off and the reader has to deal with a
    // stream that has no end.
    Put("fuzz_furnjoints", "data-damaged", Mode(0x02, doc.RawByteStr().left(40)));
    TXBSDoc plain;
    data.SaveToXBS(&plain);
    Put("fuzz_furnjoints", "data-plain", Mode(0x02, plain.RawByteStr()));

    TXBSDoc records;
    // A full record, with every node that is read filled in the plain way; the second record
    // further down is the opposite, a single value and nothing else.
    TXBSNode *r = records.NodeNew("J");
    r->SetAsInteger(1);
    TXBSNode *scheme = r->NodeNew("Scheme");
    SeedScheme(&ds).SaveTo(scheme);
    // The name is set as the node's own value, beside the members that SaveTo has put below it as
    // children.
    scheme->SetAsString(SeedScheme(&ds).Name());
    r->WriteInteger("FurnPos", fpUp);
    TXBSNode *front = r->NodeNew("FrontDir");
    front->WriteFloat("x", 0);
    front->WriteFloat("y", 0);
    front->WriteFloat("z", 1);
    TXBSNode *basis = r->NodeNew("BasisPt");
    basis->WriteFloat("x", 16);
    basis->WriteFloat("y", 316);
    basis->WriteFloat("z", -400);
    // The first record holds the integer 1 in this place; here it is a text that is no number, and
    // all the nodes below it are absent.
    records.NodeNew("J")->SetAsString(QStringLiteral("не число"));
    Put("fuzz_furnjoints", "records", Mode(0x01, records.RawByteStr()));
    Put("fuzz_furnjoints", "records-mounted", Mode(0x03, records.RawByteStr()));
    Put("fuzz_furnjoints", "noise", Mode(0x03, Noise(64, 42)));
}

// The inspector's findings, settings and settings data string.
void InspectorSeeds()
{
    TXBSDoc errors;
    // Each finding gets the objects 1, 2 and type + 3, so the four lists end in 3, 4, 12 and 13.
    // The first two objects occur in all four findings and the last in one alone.
    for (int type : {0, 1, 9, 10}) {
        TXBSNode *e = errors.NodeNew(QByteArrayView());
        e->WriteInteger("ErrType", type);
        TXBSNode *objects = e->NodeNew("Objects");
        for (int id : {1, 2, type + 3})
            objects->NodeNew(QByteArrayView())->SetAsInteger(id);
    }
    // A type number outside the ones used above and no "Objects" node at all.
    errors.NodeNew(QByteArrayView())->WriteInteger("ErrType", 99);
    Put("fuzz_inspectorerrors", "errors", Mode(0x00, errors.RawByteStr()));
    TInspectorSettings settings;
    // The mask 0x03FF sets the low ten bits, so ten checks are turned on at once.
    settings.SetCheckTypes(0x03FF);
    settings.MinDiffButtPanelWidth = 2;
    TXBSDoc s;
    settings.SaveTo(&s);
    Put("fuzz_inspectorerrors", "settings", Mode(0x01, s.RawByteStr()));
    TXBSDoc flags;
    for (const char *k : {"ObjInter", "FastInter", "PanelNotFixed", "NoButts"})
        flags.WriteBool(k, true);
    Put("fuzz_inspectorerrors", "data-string", Mode(0x02, flags.RawByteStr()));
    Put("fuzz_inspectorerrors", "noise", Mode(0x00, Noise(48, 7)));
}

// Fastener databases written node by node, as the kinds store themselves:
// dimensions, the common members, then "Class".
void ParamFastSeeds()
{
    TXBSDoc doc("Fasteners");
    TXBSNode *ties = doc.NodeNew("Group");
    ties->WriteInteger("Class", 2);
    ties->WriteString("Name", QStringLiteral("Стяжки"));
    TXBSNode *tie = ties->NodeNew("Fastener");
    // All nine dimensions get the same number, since here it matters that each name is present and
    // not what size the fitting has.
    for (const char *k : {"D", "H", "Y", "D1", "H1", "A1", "D2", "H2", "x2"})
        tie->WriteFloat(k, 15);
    tie->WriteString("Name", QStringLiteral("Минификс 15"));
    // The names of the two parts are stored in one string, with a vertical tab between them.
    tie->WriteString("Elements", QStringLiteral("Корпус\vШток"));
    tie->WriteInteger("Color", 0x1FFFFFFF);
    tie->WriteString("Path", QStringLiteral("Стяжки"));
    tie->WriteInteger("Class", 2);
    TXBSNode *holes = doc.NodeNew("Group");
    holes->WriteInteger("Class", 5);
    holes->WriteString("Name", QStringLiteral("Отверстия сквозные"));
    TXBSNode *hole = holes->NodeNew("Fastener");
    hole->WriteFloat("x", 0);
    hole->WriteFloat("y", 0);
    hole->WriteFloat("d", 5);
    hole->WriteFloat("h", 10);
    hole->WriteInteger("Class", 5);
    // Fastening schemes live in the database as kind 13.
    TXBSNode *schemes = doc.NodeNew("Group");
    schemes->WriteInteger("Class", 13);
    schemes->WriteString("Name", QStringLiteral("Схемы"));
    SeedScheme(nullptr).SaveTo(schemes->NodeNew("Fastener"));
    TXBSNode *boxes = doc.NodeNew("Group");
    boxes->WriteInteger("Class", 14);
    boxes->WriteString("Name", QStringLiteral("Коробки"));
    Put("fuzz_paramfastdb", "db", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_paramfastdb", "db-merged", Mode(0x01, doc.RawByteStr()));
    Put("fuzz_paramfastdb", "xml",
        Mode(0x00, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Fasteners>\n"
                              "<Group Class=\"6\" Name=\"Глухие\"><Fastener><Name>8x12</Name><d>8</d><h>12</h>"
                              "</Fastener></Group>\n<Group Class=\"14\" Name=\"Коробки\"/>\n</Fasteners>\n")));
    // Noise and a file cut after 48 bytes cover the two ways of being broken: no document from the
    // start, and one that begins soundly and then ends.
    Put("fuzz_paramfastdb", "noise", Mode(0x01, Noise(64, 19)));
    Put("fuzz_paramfastdb", "damaged", Mode(0x00, doc.RawByteStr().left(48)));
}

void DoorCuttingSeeds()
{
    TDoorParamsCutting d;
    d.SetDefaults();
    d.Doors()->SetSize(2);
    TDoorParamsCuttingDoor *door = d.Doors()->GetDoor(0);
    // Cuts the door from bottom to top at x = 250. The second cut below runs from the left edge at
    // y = 500 and ends on this line, so it divides just the left strip and depends on this one
    // being there.
    door->AddCutLine(T2DPoint{250, 0}, T2DPoint{250, 1000});
    door->Cuts().back()->X1_Orient = coEnd;
    door->AddCutLine(T2DPoint{0, 500}, T2DPoint{250, 500});
    door->Cuts().back()->LayerInd = 1;
    T2DElemList left;
    // This is the strip left of the first cut, 250 wide and as high as the cut is long, so the
    // material is applied to a region that the cuts really make.
    left.AddRectangle(0, 0, 250, 1000);
    door->ApplyMaterial(left, 0);
    d.Doors()->DoorAll()->AddCutLine(T2DPoint{0, 300}, T2DPoint{1000, 300});
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0), film(QStringLiteral("Плёнка"), 1, 1200);
    d.Materials()->AddMaterial(&glass);
    d.Materials()->AddMaterial(&film);
    TXBSDoc doc("Node");
    d.SaveTo(&doc);
    Put("fuzz_doorcutting", "design", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_doorcutting", "design-built", Mode(0x03, doc.RawByteStr()));
    // A layout in the older form: a count, then line records (kind 16, two
    // points, a layer) drawn on a door of 500 by 1000.
    TXBSDoc old("Node");
    old.WriteInteger("Type", 3);
    TXBSNode *doors = old.NodeNew("Doors");
    doors->WriteInteger("Count", 1);
    TMemoryStream ms;
    // Has to equal the number of rows in lines, as the reader takes the number of records from it.
    // A record is 1 + 32 + 4 = 37 bytes (kind, four doubles, layer), so the whole block is 4 + 2 *
    // 37 = 78 bytes, in the byte order of the machine that runs this.
    const int32_t count = 2;
    ms.WriteBuffer(&count, 4);
    const double lines[2][4] = {{100, 0, 100, 1000}, {0, 400, 500, 400}};
    for (const auto &l : lines) {
        const uint8_t kind = 16;
        ms.WriteBuffer(&kind, 1);
        ms.WriteBuffer(l, sizeof l);
        const int32_t layer = 0;
        ms.WriteBuffer(&layer, 4);
    }
    const QByteArray contour = ms.ToByteArray();
    // The older form counts its doors in "Count" and names them Item0, Item1 and so on, so the
    // count of 1 above goes with this single Item0.
    doors->NodeNew("Items")->NodeNew("Item0")->NodeNew("Contour")->SetData(contour.constData(), int(contour.size()));
    Put("fuzz_doorcutting", "older-contour", Mode(0x02, old.RawByteStr()));
    Put("fuzz_doorcutting", "noise", Mode(0x03, Noise(64, 23)));
}

// A door library of a panel and a cutting door, saved by the library, with
// nodes put in by hand: one without a kind (skipped), and designs of a kind
// the program doesn't know and of the frame door and sliding system kinds,
// which no class is registered for here (kept and written back).
void DoorsLibrarySeeds()
{
    RegisterDoorClasses();
    TDoorsLibrary lib;
    TDoorParamsPanels *p = lib.NewDoorPanels();
    // The carriage return parts the material's name from its code. Other seeds use the same form,
    // and ParamFurnSeeds also has a material without the code.
    p->Material()->SetMaterialName(QStringLiteral("МДФ\rM-19"));
    p->Material()->SetThickness(19);
    p->SetParts({QStringLiteral("Ручка"), QStringLiteral("Доводчик")});
    TDoorParamsCutting *c = lib.NewDoorCutting();
    c->Doors()->SetSize(2);
    c->Doors()->GetDoor(0)->AddCutLine(T2DPoint{250, 0}, T2DPoint{250, 1000});
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0);
    c->Materials()->AddMaterial(&glass);
    // A hinged pair with its hinge, lock, plate and lift, and parts to quote.
    auto *open = lib.NewItem<TRailParamsOpen>();
    open->DoubleDoors = true;
    THingeFastener hinge;
    // Each fitting gets another starting number, from 10 up to 60 over this function, so that
    // values stored under the wrong fitting would stand out.
    SetSampleValues(&hinge, 10);
    open->SetHinge(&hinge);
    TParamFurnCastleKey castle;
    SetSampleValues(&castle, 20);
    open->SetCastle(&castle);
    TParamFurnPlank plank;
    SetSampleValues(&plank, 30);
    open->SetCastlePlank(&plank);
    TParamFurnLiftTelescopic lift;
    SetSampleValues(&lift, 40);
    open->SetLiftLeft(&lift);
    // A frame door with a profile of each set, a mask and its split-filling separator.
    auto *combo = lib.NewItem<TDoorParamsCombo>();
    TParamFurnProfileEnd frameProfile;
    SetSampleValues(&frameProfile, 50);
    combo->SetProfile(TDoorParamsCombo::psHighVert, &frameProfile);
    combo->SetProfile(TDoorParamsCombo::psLowTop, &frameProfile);
    TParamFurnProfileMask maskProfile;
    SetSampleValues(&maskProfile, 60);
    combo->SetProfileMask(TDoorParamsCombo::psHighBottom, &maskProfile);
    combo->CuttingParams()->SetProfile_Separator(&maskProfile);
    combo->Parts = QStringList{QStringLiteral("Уплотнитель")};
    open->Parts1 = QStringList{QStringLiteral("Винт, М4"), QStringLiteral("\"Заглушка\"")};
    // The library is saved to a real file and read back as a plain document, because nodes that
    // the library itself would not write can be added just there. The folder and its files go away
    // at the end of the function.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("seed.qdl"));
    lib.SaveToFile(file);
    TXBSDoc doc;
    doc.LoadFromFile(file);
    // The library holds four designs, written as Node0 to Node3, so the nodes added by hand go on
    // with Node4. If a design is added above, these numbers have to move up.
    doc.NodeNew("Node4")->WriteString("Name", QStringLiteral("без вида"));
    doc.NodeNew("Node5")->WriteInteger("Type", 9);
    TXBSNode *frame = doc.NodeNew("Node6");
    frame->NodeNew("Profile")->SetData("\x01\x00\x02", 3);
    frame->WriteString("Name", QStringLiteral("Рамка"));
    frame->WriteInteger("UID", 2);
    frame->WriteInteger("Type", 2);
    TXBSNode *slide = doc.NodeNew("Node7");
    slide->WriteString("Name", QStringLiteral("Купе"));
    // The identifier is a text here while the node before has the number 2, so reading it as an
    // integer has to cope with both.
    slide->WriteString("UID", QStringLiteral("not a number"));
    slide->WriteInteger("Type", 5);
    Put("fuzz_doorslibrary", "library", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_doorslibrary", "library-root", Mode(0x01, doc.RawByteStr()));
    // Turned on for this one seed and off again right after it, as the same document is changed
    // and written once more below.
    doc.SetCompress(true);
    Put("fuzz_doorslibrary", "library-packed-caps", Mode(0x02, doc.RawByteStr()));
    doc.SetCompress(false);
    // A design whose grain is no grain the program knows: its load fails.
    doc.FindNode("Node0")->FindNode("Material")->FindNode("TextureOrientation")->SetAsString(QStringLiteral("ftoX"));
    Put("fuzz_doorslibrary", "bad-design", Mode(0x01, doc.RawByteStr()));
    Put("fuzz_doorslibrary", "noise", Mode(0x00, Noise(64, 29)));

    // A sliding system with its door positions, parts and fittings, and the
    // same with a stop in the top rail's place, which the load refuses.
    TDoorsLibrary slides;
    TRailParamsSlide *system = slides.NewItem<TRailParamsSlide>();
    system->DoorPositions()->SetSize(3);
    // Index 1 is the middle one of three, so the door that differs has neighbours on both sides.
    // The part name two lines on contains a comma, which matters wherever parts are stored as one
    // separated text.
    system->DoorPositions()->Items(1)->OutSide = false;
    system->DoorParts()->SetSize(2);
    system->DoorParts()->Items(1) = QStringList{QStringLiteral("Щётка, 5 мм")};
    system->SetRailTop(TParamFurnCustom::CreateNew(TParamFurnCustom::pftRailTop).get());
    system->SetStop(TParamFurnCustom::CreateNew(TParamFurnCustom::pftStop).get());
    const QString slideFile = dir.filePath(QStringLiteral("slide.qdl"));
    slides.SaveToFile(slideFile);
    TXBSDoc slideDoc;
    slideDoc.LoadFromFile(slideFile);
    Put("fuzz_doorslibrary", "sliding-system", Mode(0x00, slideDoc.RawByteStr()));
    // Done after the sound seed has been written. The node is emptied first, so that no members of
    // the rail remain under the stop that is saved into it.
    TXBSNode *railTop = slideDoc.FindNode("Node0")->FindNode("RailTop");
    railTop->Clear();
    TParamFurnCustom::CreateNew(TParamFurnCustom::pftStop)->SaveTo(railTop);
    Put("fuzz_doorslibrary", "sliding-system-wrong-fitting", Mode(0x00, slideDoc.RawByteStr()));

    // Default names with gaps and near misses, and sizes, bands and cuts
    // that are no numbers.
    TDoorsLibrary named;
    for (int i = 0; i < 40; ++i) {
        TDoorParamsPanels *d = named.NewDoorPanels();
        // True for 3, 10, 17, 24, 31 and 38. Those designs get a name in capitals with a zero
        // ahead of the number, such as 03 or 010, which is close to a default name without being
        // one; the numbers they would have had are left as gaps.
        if (i % 7 == 3)
            d->SetName(QStringLiteral("НОВАЯ КОНСТРУКЦИЯ ПАНЕЛЬНЫХ ДВЕРЕЙ 0%1").arg(i));
    }
    TDoorParamsPanels *bad = named.NewDoorPanels();
    // The three values fail in different ways: this one compares unequal even to itself, the next
    // is infinite, and 1e308 is a proper number that overflows as soon as it is doubled.
    bad->Material()->SetThickness(std::nan(""));
    bad->ButtLeft()->SetThickness(HUGE_VAL);
    bad->ButtTop()->SetWidth(1e308);
    TDoorParamsCutting *badCuts = named.NewDoorCutting();
    badCuts->Doors()->SetWidth(-HUGE_VAL);
    badCuts->Doors()->DoorAll()->AddCutLine(T2DPoint{250, 0}, T2DPoint{250, 1000});
    // Index 0 is the cut added in the line before. Just one of its coordinates is spoiled, so the
    // cut looks sound until X2 is used.
    badCuts->Doors()->DoorAll()->Cuts()[0]->X2 = std::nan("");
    const QString namedFile = dir.filePath(QStringLiteral("named.qdl"));
    named.SaveToFile(namedFile);
    TXBSDoc namedDoc;
    namedDoc.LoadFromFile(namedFile);
    Put("fuzz_doorslibrary", "default-names-and-no-numbers", Mode(0x00, namedDoc.RawByteStr()));
}

void TalvenorStateSeeds()
{
    TTalvenorState state;
    state.RecentFiles = {QStringLiteral("/home/мастер/Двери/Кухни.qdl"), QStringLiteral("/home/мастер/Шкафы.qdl")};
    state.NeedShowPreview = false;
    state.CurrentSkinName = QStringLiteral("Fusion");
    TXBSDoc doc("Talvenors");
    state.SaveToRoot(&doc);
    // Written beside what the state saved, so the file also has a node that SaveToRoot was not
    // asked for here.
    doc.NodeNew("PreviewParams")->WriteInteger("Width", 800);
    Put("fuzz_talvenorstate", "state", doc.RawByteStr());
    // A list written by hand: repeats, letter case, blank lines, more than ten.
    TXBSDoc edited("Talvenors");
    QString lines;
    // The rest of i by 11 gives f0 to f10 and then f0 and f1 again: eleven different names in
    // thirteen lines. The added path repeats f0 in capitals. Each line ends in a carriage return
    // and two line feeds, which leaves blank lines between the names.
    for (int i = 0; i < 13; ++i)
        lines += QStringLiteral("/libs/f%1.qdl\r\n\n").arg(i % 11);
    edited.WriteString("RecentFiles", lines + QStringLiteral("/LIBS/F0.QDL\r"));
    edited.WriteString("NeedShowPreview", QStringLiteral("no Boolean"));
    TXBSNode *preview = edited.NodeNew("PreviewParams");
    preview->WriteInteger("ViewStyle", 7);
    preview->WriteString("Depth", QStringLiteral("deep"));
    Put("fuzz_talvenorstate", "hand-edited", edited.RawByteStr());
    Put("fuzz_talvenorstate", "noise", Noise(48, 31));
}

void InstanceMessageSeeds()
{
    Put("fuzz_instancemessage", "arguments",
        TInstanceChannel::EncodeMessage(QStringLiteral("/nologo\r/home/мастер/Кухни.qdl\r")));
    Put("fuzz_instancemessage", "empty", TInstanceChannel::EncodeMessage(QString()));
    // "a", a zero, "b" and the terminating zero: the text ends at the first.
    Put("fuzz_instancemessage", "zero-inside", QByteArray::fromHex("080000006100000062000000"));
    // The length bytes are little-endian and read as 0xFFFFFFF0, nearly 4 GiB, while eight bytes
    // follow. Taken as a signed number the same bytes are -16, so both readings of the length have
    // to be refused.
    Put("fuzz_instancemessage", "too-long", QByteArray::fromHex("f0ffffff") + QByteArray(8, 'x'));
}

void ParamFurnSeeds()
{
    TXBSDoc doc;
    TXBSNode *handle = doc.NodeNew("Fastener");
    handle->WriteFloat("L", 128);
    handle->WriteBool("Top", true);
    // The hole's place is stored in its own node and its size one level further down, so reading
    // it takes two steps.
    TXBSNode *hole = handle->NodeNew("Hole1");
    hole->WriteFloat("X", 5);
    hole->WriteFloat("Y", 7);
    hole->NodeNew("Hole")->WriteFloat("d", 4);
    handle->WriteString("Material", QStringLiteral("Ручка скоба\r128-01"));
    handle->WriteInteger("Color", 0x1FFFFFFF);
    handle->WriteInteger("FurnType", 9);
    TXBSNode *rail = doc.NodeNew("Fastener");
    rail->WriteString("Material", QStringLiteral("Направляющая"));
    rail->WriteInteger("Color", 0xFF00);
    rail->WriteInteger("FurnType", 2);
    // A name without the carriage return and code, and no kind at all. The next line is the
    // reverse, a kind and nothing else, and the one after has a kind under a node that is not
    // named "Fastener".
    doc.NodeNew("Fastener")->WriteString("Material", QStringLiteral("без кода"));
    doc.NodeNew("Fastener")->WriteInteger("FurnType", 13);
    doc.NodeNew("Other")->WriteInteger("FurnType", 2);
    Put("fuzz_paramfurn", "db", Mode(0x00, doc.RawByteStr()));
    Put("fuzz_paramfurn", "db-over-list", Mode(0x01, doc.RawByteStr()));
    Put("fuzz_paramfurn", "damaged", Mode(0x01, doc.RawByteStr().left(40)));
    Put("fuzz_paramfurn", "noise", Mode(0x00, Noise(64, 23)));
    // Fittings of kinds that can't be made here, kept and written back.
    TXBSDoc later;
    TXBSNode *light = later.NodeNew("Fastener");
    light->WriteString("Material", QStringLiteral("Подcветка"));
    light->WriteInteger("FurnType", 29);
    light->NodeNew("FragmentStream")->SetData("\x01\x02\x00\x03", 4);
    // Takes the members of the handle from the first document, so a fitting of a usual kind stands
    // between the unusual ones.
    later.NodeNew("Fastener")->AssignChildren(handle);
    TXBSNode *future = later.NodeNew("Fastener");
    future->NodeNew("Hole")->WriteFloat("d", 5);
    // The kind is a text here, where all other fittings have a number.
    future->WriteString("FurnType", QStringLiteral("Rail"));
    later.NodeNew("Fastener")->WriteInteger("FurnType", 60);
    Put("fuzz_paramfurn", "later-kinds", Mode(0x01, later.RawByteStr()));
    // One fitting of every kind made here, every dimension set.
    RegisterDoorClasses();
    TXBSDoc kinds;
    double base = 10;
    for (const auto &f : RegisteredKinds()) {
        // base++ hands over the old value, so the kinds get 10, 11, 12 and so on, and two kinds in
        // the file don't share the same starting number.
        SetSampleValues(f.get(), base++);
        f->SaveTo(kinds.NodeNew("Fastener"));
    }
    Put("fuzz_paramfurn", "all-kinds", Mode(0x00, kinds.RawByteStr()));

    // One fitting of every kind registered, with its dimensions set; rails
    // and end profiles take their section from a fragment file written by
    // the drafting module (a hollow outline away from the base point).
    QTemporaryDir dir;
    // The file has to be written before the loop below, which loads it for each rail and end
    // profile.
    const QString frw = dir.filePath(QStringLiteral("section.frw"));
    {
        T2DElemList l;
        l.AddRectangle(-30, 0, 0, 12);
        l.AddCircle(-15, 6, 2);
        TOblBufer frg(TempLayerNumber);
        ElemListToObl(&frg, l, 1, NoElementColor);
        TRWFiles::WriteFrgToFile(frg, frw);
    }
    TXBSDoc sections;
    // Goes through all codes up to and including LastType, so a kind registered later gets its
    // seed without a change here.
    for (int code = 0; code <= TParamFurnCustom::LastType; ++code) {
        // Not every number has a class behind it. Such codes are passed over before CreateNew is
        // called, since its result is used at once.
        if (!TParamFurnCustom::KindMaker(code))
            continue;
        std::unique_ptr<TParamFurnCustom> f = TParamFurnCustom::CreateNew(code);
        f->SetMaterial(QStringLiteral("Вид %1\rK-%1").arg(code));
        // The value is 10 plus the length of the name: 11 for "b", 12 for "X1". A fitting need not
        // have all of these: for a name that is no declared property, QObject::setProperty returns
        // false and keeps a dynamic property instead. Names are case-sensitive, so "b" and "B" are
        // two dimensions.
        for (const char *dim : {"b", "h", "L", "H", "B", "S", "X1", "X2", "Y1", "Y2", "T", "Y", "D", "d"})
            f->setProperty(dim, 10.0 + std::strlen(dim));
        // Null for fittings of other classes, which then skip the block. Rails and end profiles
        // are tested one after the other, as each class has its own loader for the fragment.
        if (auto *rail = dynamic_cast<TParamFurnRail *>(f.get())) {
            rail->SetCutSetup(true);
            rail->Cut()->FWidth = 4;
            rail->Cut()->FDepth = 8;
            rail->LoadFragmentFromFile(frw);
        }
        if (auto *end = dynamic_cast<TParamFurnProfileEnd *>(f.get()))
            end->LoadFragmentFromFile(frw);
        f->SaveTo(sections.NodeNew("Fastener"));
    }
    Put("fuzz_paramfurn", "all-kinds-sections", Mode(0x00, sections.RawByteStr()));
}

// dBase tables written by the table itself: every field type, a deleted
// record, a padded record and an older project list.
void DbfSeeds()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.dbf"));
    // Fixed date bytes, so that the seeds do not change with the day.
    auto saved = [&](TDbfIII &T) {
        // All tables use the same file name, each save replacing the last, so the bytes have to be
        // read back right here.
        T.SaveToFile(name);
        QByteArray b = FuzzReadFile(name);
        // A dBase header holds the day of the last change in bytes 1 to 3, as years since 1900,
        // month and day. They are overwritten after saving because the table would otherwise bring
        // the current day into the seed and change it on each run.
        b[1] = char(124);
        b[2] = 1;
        b[3] = 1;
        return b;
    };
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("NAME"), u'C', 12, 0);
    t.AddDescriptor(QStringLiteral("PRICE"), u'N', 10, 2);
    t.AddDescriptor(QStringLiteral("DAT"), u'D', 8, 0);
    t.AddDescriptor(QStringLiteral("OK"), u'L', 1, 0);
    const char *names[] = {"Фасад", "10", "", "Ящик", "-3.5"};
    for (int i = 0; i < 5; ++i) {
        // The name goes in first with record number 0, which adds a record; the other fields then
        // address that new record through Count(). If this line came later, the first of them
        // would have no record to write to.
        t.WriteFieldSym(QStringLiteral("NAME"), 0, QString::fromUtf8(names[i]));
        t.WriteFieldNum(QStringLiteral("PRICE"), t.Count(), i * 12.5 - 10);
        t.WriteFieldData(QStringLiteral("DAT"), t.Count(), EncodeDate(2000 + i, i + 1, 10 + i));
        t.WriteFieldLog(QStringLiteral("OK"), t.Count(), i % 2);
    }
    const QByteArray all = saved(t);
    Put("fuzz_dbf", "fields", all);
    QByteArray deleted = all;
    // The header is followed by the records without a gap, so header length plus one record length
    // is the first byte of the second record. dBase keeps the deletion mark there, and '*' means
    // deleted.
    deleted[int(t.Zagolovok.DlZagol) + t.Zagolovok.DlRecord] = '*';
    Put("fuzz_dbf", "deleted", deleted);
    // Ends where the records would begin, while the header still announces the five records
    // written above.
    Put("fuzz_dbf", "header-only", all.left(t.Zagolovok.DlZagol));

    TDbfIII list;
    for (const char *f : {"NAMEFILE", "PATHQYF", "OBOZN", "PRIM", "KOMMENT"})
        list.AddDescriptor(QString::fromLatin1(f), u'C', 40, 0);
    list.AddDescriptor(QStringLiteral("KOL"), u'N', 6, 1);
    // Record 0 adds a record, as in the first table, so this makes record 1 and the line after
    // next makes record 2. The numbers used for KOL and PATHQYF depend on that order.
    list.WriteFieldSym(QStringLiteral("NAMEFILE"), 0, QStringLiteral("models/стол.q3d"));
    list.WriteFieldNum(QStringLiteral("KOL"), 1, 2.5);
    list.WriteFieldSym(QStringLiteral("NAMEFILE"), 0, QStringLiteral("lib.qyn"));
    list.WriteFieldSym(QStringLiteral("PATHQYF"), 2, QStringLiteral("Кухни\\Угол.q3d"));
    const QByteArray projects = saved(list);
    Put("fuzz_dbf", "project-list", projects);
    // The same list read as a project: its names lie outside the folders.
    Put("fuzz_qprj", "dbf-list", Mode(0x05, projects));
    TDbfIII inside;
    inside.AddDescriptor(QStringLiteral("NAMEFILE"), u'C', 20, 0);
    inside.AddDescriptor(QStringLiteral("KOL"), u'N', 4, 0);
    inside.WriteFieldSym(QStringLiteral("NAMEFILE"), 0, QStringLiteral("Input.dbf"));
    inside.WriteFieldNum(QStringLiteral("KOL"), 1, 2);
    Put("fuzz_qprj", "dbf-self", Mode(0x05, saved(inside)));
}

// Project lists: every kind of entry with the information of the cutting
// and costing modules, and projects nesting themselves.
void ProjectSeeds()
{
    TProjectFile p(nullptr);
    const char *names[] = {"стол.q3d", "sheet.LDW", "lib.qyn", "cut.obl", "cab.shn", "frag.fr3d", "Input.qprj"};
    for (const char *n : names) {
        // The test picks out lib.qyn, the one name in the list that begins with 'l', and gives it
        // the path of a document inside the library. A new name with that first letter would get
        // the path too.
        const int i = p.AddItem(QString::fromUtf8(n), n[0] == 'l' ? QStringLiteral("Кухни\\Угол.q3d") : QString(),
                                QStringLiteral("A-%1").arg(n[0]));
        // The counts run from 1 to 7, so each entry can be told from the others after reading.
        p.Items(i)->SetCountFile(i + 1);
        p.Items(i)->Note = QStringLiteral("note");
    }
    auto cut = std::make_unique<TParamCuttingInfo>();
    cut->Name = QStringLiteral("ЛДСП 16");
    cut->Article = QStringLiteral("L16");
    cut->Value = 2.75;
    cut->LengthCuts = 12000;
    // The list takes over the entry and cut is empty afterwards, so all its fields have to be set
    // above.
    p.CuttingInfo()->Add(std::move(cut));
    p.CuttingInfo()->ProductCount = 3;
    p.EstimateInfo()->LoadFromString(QStringLiteral(
        "<Estimate><Materials><Item><Name>Клей</Name><Article>K</Article><Value>1</Value><CountHand>1.5</CountHand>"
        "</Item></Materials><Operations><Item><Name>Распил</Name><CountHand>2</CountHand></Item></Operations>"
        "</Estimate>"));
    const QByteArray full = p.SaveToString().toUtf8();
    Put("fuzz_qprj", "full", Mode(0x00, full));
    Put("fuzz_qprj", "full-expanded", Mode(0x06, full));

    // Itself twice, once after an empty nested project.
    TProjectFile self(nullptr);
    self.AddItem(QStringLiteral("Input.qprj"), QString(), QStringLiteral("S"));
    Put("fuzz_qprj", "self", Mode(0x04, self.SaveToString().toUtf8()));
    // Folders of files beyond the bounds of an expansion: each list naming
    // the next twice, and a chain nested deeper than allowed; the last is
    // empty.
    auto folder = [](int Levels, int Copies) {
        QByteArray bytes;
        // Level i names the list after it, P1.qprj for the first, and the condition i + 1 < Levels
        // leaves the last level without entries. The lists are joined by a "#file" line, which the
        // first one does not have.
        for (int i = 0; i < Levels; ++i) {
            TProjectFile level(nullptr);
            for (int k = 0; k < Copies && i + 1 < Levels; ++k)
                level.AddItem(QStringLiteral("P%1.qprj").arg(i + 1), QString(), QString());
            bytes += (i ? QByteArray("#file\n") : QByteArray()) + level.SaveToString().toUtf8();
        }
        return bytes;
    };
    // Seventeen lists each name the next one twice, so the last is reached 2 to the power of 17 =
    // 131072 times from a file of only eighteen lists.
    Put("fuzz_qprj", "beyond-files", Mode(0x04, folder(18, 2)));
    // One copy for each level makes a plain chain. With MaxNesting + 2 lists there are MaxNesting
    // + 1 below the first, and the depth follows the constant if it is changed.
    Put("fuzz_qprj", "beyond-nesting", Mode(0x04, folder(TProjectFile::MaxNesting + 2, 1)));
    Put("fuzz_qprj", "lenient",
        Mode(0x04, "<Document><DataProject><ListFiles><Any><Type>3</Type><Name>Input.qprj</Name><Count>0</Count>"
                   "</Any><File/></ListFiles><CuttingInfo><ProductCount>2</ProductCount></CuttingInfo>"
                   "<EstimateInfo>&lt;a&gt;&lt;CountHand&gt;1&lt;/CountHand&gt;&lt;/a&gt;</EstimateInfo>"
                   "</DataProject></Document>"));
}

// Price bases and estimate records (see fuzz_draftcosting.cpp).
void CostingSeeds()
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("Плиты"));
    b.AddNewGruppa(QStringLiteral("Фурнитура"));
    TGruppa *plity = b.Items(0);
    TGruppa *sub = plity->AddGruppaInGruppa(QStringLiteral("ЛДСП"));
    plity->AddGruppaInGruppa(QStringLiteral("Кромка"));
    sub->AddNMat(QStringLiteral("ЛДСП 16"), QStringLiteral("м2"), 0, 100, 1, QStringLiteral("L16"));
    // The cast is unchecked; it relies on AddNMat having just put a material at the end of this
    // group. Another entry added in between would make it wrong.
    auto *l16 = static_cast<TZapisMaterial *>(sub->Structur.back().get());
    // The copy is made before it is appended, so the accompanying material has no such list entry
    // of its own. Append hands back the stored entry, which is then renamed.
    l16->SoputM.Append(l16->Copy())->imj = QStringLiteral("Клей");
    auto op = std::make_unique<TZapisOperacij>();
    op->imj = QStringLiteral("Распил");
    op->ParamPanel = 29;
    l16->SoputO.Append(std::move(op));
    plity->SoputO.Append(std::make_unique<TZapisOperacij>())->imj = QStringLiteral("Упаковка");
    b.Items(1)->AddNMat(QStringLiteral("Клей"), QStringLiteral("кг"), 0, 3, 1, QString());
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    b.SaveFile(w);
    const QByteArray base = ms.ToByteArray();
    Put("fuzz_draftcosting", "base-61", Mode(0, base));
    Put("fuzz_draftcosting", "base-cut", Mode(0, base.left(base.size() * 2 / 3)));
    QByteArray many = base;
    // Overwrites the leading integer with 9 in little-endian order, while the base has two groups.
    // The length of 4 is given because a plain C string would end at the first zero byte.
    many.replace(0, 4, QByteArray("\x09\0\0\0", 4));
    Put("fuzz_draftcosting", "base-count", Mode(0, many));
    Put("fuzz_draftcosting", "base-noise", Mode(1, Noise(700, 37)));

    // Version 60: a group holding one material; then a child of unknown kind.
    TMemoryStream ms60;
    TVtStreamWrapper w60(&ms60);
    w60.WriteInteger(1);
    w60.WriteInteger(1);
    w60.WriteShortString(QStringLiteral("Плиты"));
    w60.WriteInteger(0);
    w60.WriteInteger(0);
    w60.WriteInteger(2);
    w60.WriteInteger(2);
    TZapisMaterial61 rec;
    rec.From(*l16);
    // The record is filled in its newer form, and the cast has it written through the older class,
    // in the layout of version 60. The same object is written in its own newer form further down.
    static_cast<const TZapisMaterial60 &>(rec).SaveTo(w60);
    for (int i = 0; i < 3; ++i)
        w60.WriteInteger(0);
    w60.WriteInteger(9);
    Put("fuzz_draftcosting", "base-60", Mode(1, ms60.ToByteArray()));

    TMemoryStream item;
    TVtStreamWrapper wi(&item);
    l16->SaveFile(wi);
    Put("fuzz_draftcosting", "material", Mode(2, item.ToByteArray()));
    TMemoryStream opItem;
    TVtStreamWrapper wo(&opItem);
    l16->SoputO.Items(0)->SaveFile(wo);
    Put("fuzz_draftcosting", "operation", Mode(4, opItem.ToByteArray()));

    TMemoryStream entries;
    TVtStreamWrapper we(&entries);
    TKomplektMFilNew km;
    km.imj = QStringLiteral("Клей");
    km.Kol = 2;
    TOperacijFilNew ko;
    ko.imj = QStringLiteral("Сверление");
    ko.ParamPanel = 5;
    // Each record has a byte from 0 to 3 ahead of it for its kind, and all four kinds follow in
    // turn. The second seed made from these bytes stops at 900, wherever in a record that falls.
    we.WriteByte(0);
    km.SaveTo(we);
    we.WriteByte(1);
    ko.SaveTo(we);
    we.WriteByte(2);
    rec.SaveTo(we);
    we.WriteByte(3);
    TZapisOperacij61 orec;
    orec.imj = QStringLiteral("Распил");
    orec.SaveTo(we);
    Put("fuzz_draftcosting", "entries-61", Mode(6, entries.ToByteArray()));
    Put("fuzz_draftcosting", "entries-60", Mode(7, entries.ToByteArray().left(900)));
}

// Drafting base records: a kind byte before each (see fuzz_draftrecords.cpp).
void DraftRecordSeeds()
{
    StrTxtNew text;
    text.kolsim = 6;
    text.gde_tp = 1;
    text.hsim = 3.5;
    text.sug = 1;
    text.tp = {10, 20};
    text.tk = {40, 20};
    // The length agrees with the two points, which are 40 - 10 = 30 apart on a level line.
    text.dlina = 30;
    text.txt = QStringLiteral("α±5 (C) мм");
    text.FontName = QStringLiteral("osifont");
    text.Italic = true;
    StrTxtOld old;
    old.naksim = 90;
    old.txt = QStringLiteral("Ось");
    // Writes every kind once, from 0 to 8, for the version asked for. The version has to be the
    // same one the mode makes the target read with, as the text records differ in layout between
    // versions.
    auto records = [&](int Version) {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        w.WriteByte(0);
        Pnt{1, 2}.SaveTo(w);
        w.WriteByte(1);
        Pnt3{1, 2, 3}.SaveTo(w);
        w.WriteByte(2);
        LIN{{0, 0}, {100, 50}}.SaveTo(w);
        w.WriteByte(3);
        OKR{{5, 5}, 2.5}.SaveTo(w);
        w.WriteByte(4);
        DUGA{true, {1, 0}, {0, 1}, {0, 0}}.SaveTo(w);
        w.WriteByte(5);
        TPColor{0x00FF00, true}.SaveTo(w);
        w.WriteByte(6);
        text.SaveTo(w, Version);
        // The oldest text form: the text in 80 characters.
        w.WriteByte(7);
        w.WriteWord(3);
        w.WriteSmallInt(0);
        w.WriteByte(0);
        // The two tests on Version belong together: before the UTF-8 form the record has this
        // extra small integer, and from that version on it has a flag and a string at the end
        // instead. With just one of them changed, the record would fit neither version.
        if (Version < DraftUtf8TextVersion)
            w.WriteSmallInt(75);
        for (int i = 0; i < 6; ++i)
            w.WriteDouble(i);
        w.WriteDouble(1);
        w.WriteAlfOld(QStringLiteral("@ab@c\\34"));
        if (Version >= DraftUtf8TextVersion) {
            w.WriteBoolean(false);
            w.WriteStringUTF8(QString());
        }
        w.WriteByte(8);
        old.SaveTo(w);
        return ms.ToByteArray();
    };
    const QByteArray current = records(DraftUtf8TextVersion);
    // The third seed is the first without its last seven bytes, so all records are whole except
    // the final one of kind 8.
    Put("fuzz_draftrecords", "all-100", Mode(0, current));
    Put("fuzz_draftrecords", "all-81", Mode(1, records(81)));
    Put("fuzz_draftrecords", "cut", Mode(0, current.left(current.size() - 7)));
    // A text whose length claims far more than there is.
    TMemoryStream huge;
    TVtStreamWrapper h(&huge);
    h.WriteByte(6);
    h.WriteWord(1);
    h.WriteSmallInt(0);
    h.WriteByte(0);
    // The fields ahead of the length have to be present in the right number and size, or the
    // reader would find its length somewhere else. 0x7FFFFFFF is the largest signed 32-bit
    // integer, and just four more bytes follow it.
    for (int i = 0; i < 8; ++i)
        h.WriteDouble(1);
    h.WriteInteger(0x7FFFFFFF);
    h.WriteInteger(0);
    Put("fuzz_draftrecords", "huge-text", Mode(0, huge.ToByteArray()));
    Put("fuzz_draftrecords", "noise", Mode(1, Noise(96, 31)));

    // Parameter list, hole list and title-block cell.
    TMemoryStream lists;
    TVtStreamWrapper l(&lists);
    TSPM params;
    params.AddParamR(2.5);
    params.AddParamS(QStringLiteral("Дуб"));
    params.AddParamR(-1);
    l.WriteByte(9);
    params.SaveFile(l);
    TmaspntOtw holes;
    holes.AddOK({10, 20}, true, 5, 16, 0, 0, false, true, QString(), 1, 3);
    holes.AddOK({0, 40}, false, 8, 30, 90, 0.5, true, false, QString(), 2, 4);
    l.WriteByte(10);
    holes.SaveToFile(l);
    const TListStamp stamp(1);
    l.WriteByte(11);
    stamp.Items(10).SaveTo(l);
    Put("fuzz_draftrecords", "lists", Mode(0, lists.ToByteArray()));
    // Counts that claim far more than there is.
    for (uint8_t kind : {9, 10}) {
        TMemoryStream counts;
        TVtStreamWrapper c(&counts);
        c.WriteByte(kind);
        c.WriteInteger(0x7FFFFFFF);
        c.WriteInteger(1);
        c.WriteDouble(1);
        Put("fuzz_draftrecords", kind == 9 ? "huge-params" : "huge-holes", Mode(0, counts.ToByteArray()));
    }
}

// Model libraries (mode byte: 1 opens for writing and saves) and older
// single-file libraries.
// Directories of the shapes the reader must bound: an entry of 2 GiB, a loop,
// a chain one entry deep per document (as files written before have it) and
// storages nested past the limit. The writer lays the directory in a row.
void LibraryDirectorySeeds(const QByteArray &Library)
{
    // Puts the number together byte by byte from the highest down, so the result is little-endian
    // on any machine, as compound files store it. put32 below is its counterpart.
    auto get32 = [](const QByteArray &b, int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | uint8_t(b[at + i]);
        return v;
    };
    auto put32 = [](QByteArray &b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Offset of directory entry i. Bytes 48 to 51 of the header give the directory's first sector,
    // sectors are 512 bytes and the header takes the place of one, and an entry is 128 bytes. For
    // sector 3 and entry 5 that is 512 * 4 + 640 = 2688. It holds past the first four entries just
    // because the directory's sectors lie in a row.
    auto entry = [&](const QByteArray &b, uint32_t i) { return int(512 * (get32(b, 48) + 1) + 128 * i); };
    QByteArray big = Library;
    // Offset 120 in an entry is the size of its stream. 0x80000000 is 2 GiB and is also the first
    // value that turns negative in a signed 32-bit integer.
    put32(big, entry(big, 1) + 120, 0x80000000u);
    Put("fuzz_library", "entry-of-2gib", Mode(0x01, big));
    QByteArray loop = Library;
    // Offset 76 of the root entry names the entry at the top of its tree of children.
    const uint32_t top = get32(loop, entry(loop, 0) + 76);
    // Offset 68 is the left neighbour. The top entry now names itself, so a walk that doesn't
    // remember where it has been would not come to an end.
    put32(loop, entry(loop, top) + 68, top);
    Put("fuzz_library", "tree-loop", Mode(0x00, loop));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chain.qyn"));
    {
        auto lib = TLibrary::Create();
        lib->CreateNewLib(file);
        // Fifty documents and the library's own structure stream give the 51 entries that the loop
        // further down links together.
        for (int i = 0; i < 50; ++i) {
            TStringStream doc(QByteArray::number(i));
            lib->AddFromStream(QStringLiteral("d%1.q3d").arg(i), doc);
        }
        // The library has to be saved and gone before its file is read and patched, which is what
        // the block around it is for.
        lib->Save();
    }
    QByteArray chain = FuzzReadFile(file);
    // The root's child becomes entry 1. Each entry then gets no left neighbour (0xFFFFFFFF) and
    // the next entry as its right one (offset 72), up to 51, which has none. The balanced tree the
    // writer made turns into a list 51 deep.
    put32(chain, entry(chain, 0) + 76, 1);
    for (uint32_t i = 1; i <= 51; ++i) {
        put32(chain, entry(chain, i) + 68, 0xFFFFFFFF);
        put32(chain, entry(chain, i) + 72, i < 51 ? i + 1 : 0xFFFFFFFF);
    }
    Put("fuzz_library", "chain-directory", Mode(0x01, chain));

    std::vector<TCompoundItem> items(1);
    items[0].Name = QStringLiteral("$$Lib_structure$$");
    const QByteArray tree = "<FileSystem/>";
    TCompoundItem *storage = nullptr;
    for (int depth = 0; depth < 40; ++depth) {
        std::vector<TCompoundItem> &into = storage ? storage->Children : items;
        into.push_back(TCompoundItem());
        into.back().Name = QStringLiteral("S%1").arg(depth);
        into.back().IsStorage = true;
        // Taken after the push, since adding to a vector may move its elements. Later rounds add
        // to the Children of the newest storage alone, so the pointers used for the levels above
        // stay valid.
        storage = &into.back();
    }
    QTemporaryFile out;
    QTemporaryFile data;
    // flush is needed because the writer reads through the file's descriptor and would not see
    // bytes still in Qt's buffer. If a temporary file can't be made, the function returns and this
    // one seed is missing, without a message.
    if (!out.open() || !data.open() || data.write(tree) != tree.size() || !data.flush())
        return;
    // The descriptor is lent and still belongs to data, so data has to stay open until
    // WriteCompoundFile has returned.
    items[0].Fd = int(data.handle());
    items[0].Size = tree.size();
    const uint8_t classId[16] = {};
    WriteCompoundFile(int(out.handle()), items, classId);
    Put("fuzz_library", "nested-storages", Mode(0x01, FuzzReadFile(out.fileName())));
}

// Model documents with an "Undo" section: read alone, walked, and written
// back.
void UndoSeeds()
{
    for (const auto &[name, bytes] : UndoSeedDocuments()) {
        // The name is joined in a temporary array below, which lives until that call of Put is
        // over.
        Put("fuzz_undo3d", name, Mode(0x00, bytes));
        Put("fuzz_undo3d", (QByteArray(name) + "-walk-reload").constData(), Mode(0x03, bytes));
    }
}

void LibrarySeeds()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("seed.qyn"));
    {
        // The block closes the library before the file is read back below.
        auto lib = TLibrary::Create();
        lib->CreateNewLib(file);
        TStringStream small(QByteArray("small document"));
        lib->AddFromStream(QStringLiteral("Модели\\Шкаф.q3d"), small);
        // Compound files keep streams under 4096 bytes in a shared small-stream area and larger
        // ones in sectors of their own. With 9000 bytes of noise beside the two short documents,
        // both ways are in the seed.
        TStringStream big(Noise(9000, 7));
        lib->AddFromStream(QStringLiteral("Модели\\Старые\\Стол.f3d"), big);
        TStringStream sheet(QByteArray("sheet"));
        lib->AddFromStream(QStringLiteral("Лист.ldw"), sheet);
        lib->Save();
    }
    // Read before the blocks below, which write other content to the same file.
    const QByteArray bytes = FuzzReadFile(file);
    Put("fuzz_library", "library", Mode(0x00, bytes));
    Put("fuzz_library", "library-save", Mode(0x01, bytes));
    {
        // An older tree and a damaged one.
        TLibStorage raw;
        // Written through the storage class directly, since the library class would write a tree
        // in its current form. The Storage element has to name a stream that is there, File1.f3d
        // in this case.
        raw.Create(file, {{QStringLiteral("$$Lib_structure$$"),
                           "<FileSystem><FilesCount>2</FilesCount><Version>80</Version><File><NameF>Группа</NameF>"
                           "<File><Name>a.f3d</Name><Storage>File1.f3d</Storage></File><Files/></File></FileSystem>"},
                          {QStringLiteral("File1.f3d"), "F"}});
        raw.Close();
        Put("fuzz_library", "older-tree", Mode(0x01, FuzzReadFile(file)));
        // The tree breaks off in the middle of a tag, though the container around it is sound.
        raw.Create(file, {{QStringLiteral("$$Lib_structure$$"), "<FileSystem><Dir"}, {QStringLiteral("File1"), "x"}});
        raw.Close();
        Put("fuzz_library", "damaged-tree", Mode(0x00, FuzzReadFile(file)));
    }
    LibraryDirectorySeeds(bytes);

    auto put16 = [](QByteArray &b, int at, uint16_t v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    auto put32 = [](QByteArray &b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    struct TEntry
    {
        const char *Name;
        uint16_t Lev, Tip;
        QByteArray Data;
    };
    // Lev is the depth in the tree: the entries at 1 belong to the root at 0, and "Фасад" at 2
    // belongs to "Узлы" ahead of it. Two entries share one name, and "a:b" has a colon, which
    // Windows doesn't allow in a file name.
    const TEntry entries[] = {{"Корень", 0, 1, {}}, {"Лист", 1, 2, "S1"}, {"Лист", 1, 2, "S2"},
                              {"Узлы", 1, 1, {}},   {"Фасад", 2, 3, "F"}, {"a:b", 1, 2, "P"}};
    // The head is 260 bytes: the signature at the start and, in the last four bytes from 256, the
    // place of the table. The signature replaces zeros rather than being inserted, so the length
    // stays the same.
    QByteArray qyf(260, '\0');
    const QByteArray sig = char(27) + UnicodeToAnsi(QStringLiteral("*Библиотека Чертежей VORTA*"));
    qyf.replace(0, sig.size(), sig);
    std::vector<std::pair<int, int>> ranges;
    for (const TEntry &e : entries) {
        // Start and end as offsets in the file, the end not included. Entries without data get an
        // empty range: the root has 260 to 260, the first sheet 260 to 262 and the second 262 to
        // 264.
        const int a1 = int(qyf.size());
        qyf += e.Data;
        ranges.push_back({a1, int(qyf.size())});
    }
    // The table is put right behind the data, so its place is the present length: 260 bytes of
    // head and 6 of data give 266. It has to be set after the last entry's data is in.
    put32(qyf, 256, uint32_t(qyf.size()));
    QByteArray table(2, '\0');
    put16(table, 0, uint16_t(std::size(entries)));
    for (size_t i = 0; i < std::size(entries); ++i) {
        // A table entry is 268 bytes: a length byte and the name, then from 256 the level and kind
        // with two bytes each, and from 260 the start and end with four each. The length byte
        // limits a name to 255 bytes, which also just fills the room before 256.
        QByteArray e(268, '\0');
        const QByteArray name = UnicodeToAnsi(QString::fromUtf8(entries[i].Name));
        e[0] = char(name.size());
        e.replace(1, name.size(), name);
        put16(e, 256, entries[i].Lev);
        put16(e, 258, entries[i].Tip);
        put32(e, 260, uint32_t(ranges[i].first));
        put32(e, 264, uint32_t(ranges[i].second));
        table += e;
    }
    Put("fuzz_qyf", "library", qyf + table);
    QByteArray reversed = qyf + table;
    // The table's two count bytes and one whole entry are passed over, so this is the start of the
    // second entry. It becomes 300 while the end stays 262, which makes the range run backwards.
    put32(reversed, int(qyf.size()) + 2 + 268 + 260, 300);
    Put("fuzz_qyf", "reversed-range", reversed);
}

// A parameter tree with states and values off their defaults, in the option
// file, as a node and as a data block.
void ScriptOptionSeeds()
{
    QTemporaryDir dir;
    TScriptOptions root(dir.path());
    BuildFuzzTree(root);
    // The indexes and the casts below rely on the tree as BuildFuzzTree makes it. A change of
    // order there would set other options or cast to the wrong class.
    root.Items(1)->SetChildrenEnabled(false);
    static_cast<TFuzzCountOption *>(root.Items(1)->Items(1))->Count = 7;
    static_cast<TFuzzCountOption *>(root.Items(2))->On = true;
    root.Items(2)->SetVisible(false);
    root.Items(0)->SetReadOnly(true);
    root.Save(QStringLiteral("o.xml"));
    QFile f(dir.filePath(QStringLiteral("o.xml")));
    f.open(QIODevice::ReadOnly);
    const QByteArray xml = f.readAll();
    Put("fuzz_scriptoptions", "file", Mode(0, xml));
    // replace changes the array it is called on, so it works on a copy; xml is still needed whole
    // for the next seed.
    Put("fuzz_scriptoptions", "file-renamed", Mode(0, QByteArray(xml).replace("Name=\"A\"", "Name=\"B\"")));
    Put("fuzz_scriptoptions", "file-cut", Mode(0, xml.left(xml.size() / 2)));
    Put("fuzz_scriptoptions", "file-flags", Mode(0, "<Options><Enabled>maybe</Enabled><Items><Item Name=\"2.5\"/>"
                                                     "<Item Name=\"5\"><Items><Item/><Item Name=\"2.5\"><Count>x</Count>"
                                                     "</Item></Items></Item></Items></Options>"));
    TXBSDoc doc;
    root.SaveToNode(&doc);
    Put("fuzz_scriptoptions", "node", Mode(1, doc.RawByteStr()));
    TXBSDoc holder;
    root.SaveToNodeStream(&holder);
    // The array gets the block's full size first, as GetData fills memory provided by the caller.
    QByteArray block(holder.DataSize(), Qt::Uninitialized);
    holder.GetData(block.data(), int(block.size()));
    Put("fuzz_scriptoptions", "block", Mode(2, block));
    Put("fuzz_scriptoptions", "block-noise", Mode(2, Noise(64, 33)));

    // Every kind with a value; the band left out of the second.
    SetFuzzKinds(root);
    root.Save(QStringLiteral("k.xml"));
    QFile k(dir.filePath(QStringLiteral("k.xml")));
    k.open(QIODevice::ReadOnly);
    Put("fuzz_scriptoptions", "kinds-file", Mode(0, k.readAll()));
    TXBSDoc kinds;
    root.SaveToNode(&kinds);
    Put("fuzz_scriptoptions", "kinds-node", Mode(1, kinds.RawByteStr()));
    // The band is child 8 of the last top-level entry, as SetFuzzKinds leaves the tree. The value
    // is cleared after the full seeds are written, and root is not used for them again.
    static_cast<TScriptButtMaterialOption *>(root.Items(root.Count() - 1)->Items(8))->ClearValue();
    TXBSDoc noBand;
    root.SaveToNode(&noBand);
    Put("fuzz_scriptoptions", "kinds-noband", Mode(1, noBand.RawByteStr()));
}

// Remembered data of an action and a string list, and files read as empty.
void ActionDataSeeds()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xml"));
    {
        // Nothing here asks the storage to save, so the file can be relied on only after the block
        // has ended and the storage is gone. Opening it inside the block could find it absent or
        // incomplete.
        TActionDataStorage storage(file);
        TXmlNode n = storage.NodeByName(QStringLiteral("TContourEditorAction"), true);
        n.WriteInteger("Count", 3);
        n.WriteFloat("Step", 0.5);
        n.WriteString("Text", QStringLiteral("Фасад"));
        storage.GetStringList(QStringLiteral("Recent"))->SetText(QStringLiteral("b\na\n"));
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    Put("fuzz_actiondata", "data", f.readAll());
    Put("fuzz_actiondata", "other-root", "<Other><TContourEditorAction><Count>2</Count></TContourEditorAction>"
                                         "<Recent>z\r\ny\r\n</Recent></Other>");
    Put("fuzz_actiondata", "damaged", "<ActionData><TContourEditorAction><Count>");
}

// Sheets, fragments and record streams (see fuzz_draftfiles.cpp).
void DraftFileSeeds()
{
    RegisterLegacyPanelModel();
    // Runs a writer over a fresh memory stream and gives back the bytes, so each seed starts from
    // an empty stream and no position carries over.
    auto bytes = [](const std::function<void(TVtStreamWrapper &)> &Write) {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        Write(w);
        return ms.ToByteArray();
    };
    TOblBufer buf(TempLayerNumber);
    AddEveryFragmentKind(buf);
    const QByteArray frg = bytes([&](TVtStreamWrapper &w) { TRWFiles::WriteFrgToStream(buf, w); });
    Put("fuzz_draftfiles", "fragment", Mode(1, frg));
    Put("fuzz_draftfiles", "fragment-cut", Mode(1, frg.left(frg.size() * 2 / 3)));
    Put("fuzz_draftfiles", "fragment-one-line", Mode(1, OneLineFragment()));
    // The records alone: the first 246 bytes, the fragment's head, are left off. If the head's
    // length changes, this number has to follow.
    Put("fuzz_draftfiles", "records", Mode(2, frg.mid(246)));
    TBytes old = FrgHeader(50, 1, 2, 1, 40);
    LineRec(old, 1, 0, 0, 0, 0, 5, 5, 50);
    Rec(old, 21, 44, 50).F64(1).F64(2).F64(3).F64(4).I32(0).I32(1).I32(0);
    Put("fuzz_draftfiles", "fragment-50", Mode(1, old.B));

    TOblOkn doc(QStringLiteral("Лист"), 1);
    AddEveryFragmentKind(*doc.Items(1)->Items(1));
    AddSheetKinds(doc);
    const QByteArray ldw = bytes([&](TVtStreamWrapper &w) { TRWFiles::WriteOblToStream(doc, w); });
    Put("fuzz_draftfiles", "sheet", Mode(0, ldw));
    // The third argument asks for version 81 of the same sheet, so the two seeds differ in the
    // form of the file and not in what is drawn.
    Put("fuzz_draftfiles", "sheet-81", Mode(0, bytes([&](TVtStreamWrapper &w) { TRWFiles::WriteOblToStream(doc, w, 81); })));
    Put("fuzz_draftfiles", "sheet-cut", Mode(0, ldw.left(ldw.size() / 2)));
    // Files that are no fragment: refused, never read as an empty one; a
    // header without records is a sound empty fragment.
    Put("fuzz_draftfiles", "fragment-from-sheet", Mode(1, ldw));
    Put("fuzz_draftfiles", "fragment-noise", Mode(1, Noise(3000, 114)));
    Put("fuzz_draftfiles", "fragment-empty", Mode(1, FrgHeader(100, 0, 0, 1).B));

    // An older sheet holding a panel of version 76 after its model header.
    for (const auto &[name, seed] : LegacyRecordSeeds())
        if (QByteArray(name) == "panel-76") {
            TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), 76, {1, 0, 0, 0, 0, 1, 5, -1, 0, 0});
            ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("0"), 76);
            ViewRec(b, 1, 1, 1, 0, 0, QStringLiteral("1"), 76);
            LayerRec(b, 0, 2, 0, QStringLiteral("0"), 76);
            Rec(b, 21, 44, 76).F64(1).F64(2).F64(3).F64(4).I32(0).I32(1).I32(1);
            Rec(b, 200, 0, 76);
            LayerRec(b, 1, 1, 0, QStringLiteral("1"), 76);
            Rec(b, 20, 0, 76);
            // The seed is stored whole for fuzz_draftlegacy; here its first two bytes are left
            // off, and the panel's record goes on straight after the heads written above. Version
            // 76 is given to each part, as one file has one version.
            b.B += seed.mid(2);
            Put("fuzz_draftfiles", "sheet-panel-76", Mode(0, b.B));
            Put("fuzz_draftfiles", "records-panel-70", Mode(3, seed.mid(2)));
        }
    TBytes deep = FrgHeader(100, 0, 0, 1);
    // Twelve hundred records of the same kind one after the other, with none of another kind
    // between or after them, behind a head that is otherwise the one of the empty fragment.
    for (int i = 0; i < 1200; ++i)
        Rec(deep, 115, 1).Fixed(255, "B");
    Put("fuzz_draftfiles", "fragment-deep", Mode(1, deep.B));
}

// Fitting file heads and old scheme files of the fastener library.
void FastenerLibrarySeeds()
{
    const char *t = "fuzz_fastenerlibrary";
    TXBS3DFile native(nullptr);
    TXBSNode *a = native.ArticleNode();
    a->WriteString("Name", QStringLiteral("Петля\rH-100"));
    a->WriteInteger("DatumMode", 2);
    a->NodeNew("Furniture")->SetAsBool(false);
    TMemoryStream m;
    native.SaveToStream(m);
    Put(t, "native", Mode(0x00, m.ToByteArray()));
    Put(t, "native-cut", Mode(0x00, m.ToByteArray().left(40)));
    const QByteArray xml = "<?xml version=\"1.0\"?><Document><Article><Name>Ручка&#13;R-7</Name>"
                           "<DatumMode>5</DatumMode></Article><Model/></Document>";
    Put(t, "xml", Mode(0x00, xml));
    Put(t, "xml-nodatum", Mode(0x00, "<Document><Article><Name>Фр</Name></Article></Document>"));
    TMemoryStream e;
    // The mark stays in clear and the zlib stream starts behind it, the same layout that
    // fuzz_xml3d builds for its wrapped inputs. Finish writes out what the compressor still holds,
    // so it has to run before the bytes are taken.
    e.WriteBuffer("QV80", 4);
    {
        TZCompressionStream z(e);
        z.WriteBuffer(xml.constData(), xml.size());
        z.Finish();
    }
    Put(t, "xml-enveloped", Mode(0x00, e.ToByteArray()));
    Put(t, "file-native", Mode(0x04, m.ToByteArray()));
    Put(t, "file-enveloped", Mode(0x04, e.ToByteArray()));
    // A head longer than the first block the listing reads.
    Put(t, "file-longhead", Mode(0x04, "<?xml version=\"1.0\"?><Document><Article><Name>" + QByteArray(6000, 'a') +
                                           "</Name><DatumMode>3</DatumMode></Article></Document>"));
    // One entry for each line, with the code in brackets in either language or left out. The lines
    // end in different ways, one is blank, and the last entry has spaces around it and also inside
    // its code.
    Put(t, "list", Mode(0x02, "Планка (Артикул P-1)\r\nЗаглушка\n\n  Ручка (Article R 128)  \n"));
    TXBSDoc old;
    TXBSNode *list = old.NodeNew("FurnitureWizard")->NodeNew("Schemes");
    TXBSNode *s1 = list->NodeNew("Scheme");
    s1->SetAsString(QStringLiteral("Первая"));
    s1->WriteInteger("Type", 1);
    s1->WriteString("Group", QStringLiteral("Петли"));
    // This scheme has a name and nothing else, while the first has its type and group, so missing
    // members are read too.
    list->NodeNew("Scheme")->SetAsString(QStringLiteral("Вторая"));
    Put(t, "schemes", Mode(0x01, old.RawByteStr()));
    Put(t, "schemes-empty", Mode(0x01, TXBSDoc().RawByteStr()));
    Put(t, "schemes-cut", Mode(0x01, old.RawByteStr().left(30)));
}

// Scheme lists in the list form and in the older form of the scheme file.
void InstallSchemesSeeds()
{
    const char *t = "fuzz_furnschemes";
    TInstallSchemes list(nullptr);
    // SeedScheme hands out its one static object, so the list is given a copy of its own.
    list.Add(SeedScheme(nullptr).MakeCopy());
    // A rear-wall row of screws with fixed indents, from a fitting file.
    TInstallationScheme *rear = list.CreateEmptyScheme();
    rear->SetName(QStringLiteral("Задняя стенка"));
    rear->SchType = stRearWall;
    rear->PrimStep = 100;
    rear->StartIndent = {itFix, 20};
    rear->EndIndent = {itFix, 30};
    rear->FileName = QStringLiteral("Задняя стенка.f3d");
    rear->Furn().SetFileName(QStringLiteral("Шуруп 3.5x16.f3d"));
    // Nine rows, one more than a scheme stores, and a name the added list
    // has already.
    TInstallationScheme *rows = list.CreateEmptyScheme();
    rows->SetName(QStringLiteral("Шканты"));
    rows->Relations().Clear();
    // The lengths run from 200 to 1800 and the numbers of fittings from 2 to 10. The rows are
    // cleared first, so that nine is the exact count whatever an empty scheme starts with.
    for (int i = 1; i <= 9; ++i)
        rows->Relations().AddNewRelation(200.0 * i, i + 1);
    rows->Percent = true;
    rows->SchType = stSymmetric;
    rows->StartIndent = {itMin, 10};
    TPinFastener dowel;
    dowel.SetName(QStringLiteral("Шкант 6x30"));
    rows->Furn().SetParams(&dowel);
    TXBSDoc doc;
    list.SaveTo(&doc);
    // An invalid scheme (no main fitting) as a file may hold it.
    doc.FindNode("Schemes")->NodeNew("Scheme")->WriteString("Name", QStringLiteral("Пустая"));
    Put(t, "list", Mode(0x00, doc.RawByteStr()));
    Put(t, "list-placed", Mode(0x04, doc.RawByteStr()));
    Put(t, "list-added", Mode(0x02, doc.RawByteStr()));
    Put(t, "list-over-placed", Mode(0x07, doc.RawByteStr()));
    Put(t, "list-cut", Mode(0x00, doc.RawByteStr().left(doc.RawByteStr().size() / 2)));

    TXBSDoc old;
    TXBSNode *schemes = old.NodeNew("Schemes");
    TXBSNode *s1 = schemes->NodeNew("Scheme");
    s1->SetAsString(QStringLiteral("Петли"));
    s1->WriteInteger("Type", stSymmetric);
    s1->WriteString("Group", QStringLiteral("Фасады"));
    TXBSNode *indent = s1->NodeNew("StartIndent");
    indent->WriteFloat("Value", 100);
    indent->WriteBool("Fix", true);
    TXBSNode *table = s1->NodeNew("Table");
    // Gives the rows 900, 1500 and 2100 with 2, 3 and 4 fittings.
    for (int i = 0; i < 3; ++i) {
        TXBSNode *row = table->NodeNew(QByteArrayView());
        row->WriteFloat("Length", 900.0 + 600 * i);
        row->WriteInteger("FurnCount", i + 2);
    }
    s1->WriteFloat("PrimStep", 32);
    s1->WriteFloat("AdditStep", 32);
    TFurnitureInfo hinge(nullptr);
    hinge.SetFileName(QStringLiteral("Петля.f3d"));
    hinge.SaveToXBS(s1->NodeNew("Furniture"));
    TXBSNode *s2 = schemes->NodeNew("Scheme");
    s2->SetAsString(QStringLiteral("Без крепежа"));
    s2->WriteInteger("Type", 7);   // no such rule
    Put(t, "old", Mode(0x01, old.RawByteStr()));
    Put(t, "old-placed", Mode(0x05, old.RawByteStr()));
    Put(t, "noise", Mode(0x04, Noise(64, 23)));
}

// Takes the corpus folder as its one argument and returns 2 if that is not what it got. The seed
// functions don't pass anything to one another except the files and the class registrations, and a
// failed write ends the program inside Put, so reaching the end means that every call of Put
// succeeded.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <corpus folder>\n");
        return 2;
    }
    // The argument comes in the system's own encoding, so folder names with letters beyond ASCII
    // need this conversion. It has to be done before the first call of Put.
    gRoot = QString::fromLocal8Bit(argv[1]);
    // The kernel and furniture classes are registered before any seed function, as these make,
    // save and copy objects of them. The door classes are registered by the functions that use
    // them.
    RegisterKernel3DClasses();
    RegisterFurnitureClasses();
    XbsSeeds();
    ModelSeeds();
    ModelFileSeeds();
    ObjectSeeds();
    MoSeeds();
    DialogSeeds();
    StorageSeeds();
    StreamSeeds();
    ElemListSeeds();
    PanelSeeds();
    BlockSeeds();
    FastenerSeeds();
    DrillingSeeds();
    ParamFastSeeds();
    DoorCuttingSeeds();
    DoorsLibrarySeeds();
    ParamFurnSeeds();
    DbfSeeds();
    ProjectSeeds();
    DraftRecordSeeds();
    CostingSeeds();
    DraftFileSeeds();
    TalvenorStateSeeds();
    InstanceMessageSeeds();
    LibrarySeeds();
    ScriptOptionSeeds();
    ActionDataSeeds();
    UndoSeeds();
    // These seeds are written as they come, with no Mode around them, and so are the elastic
    // sections at the end: their bytes have to be in the target's own layout already.
    for (const auto &[name, bytes] : LegacyRecordSeeds())
        Put("fuzz_draftlegacy", name, bytes);
    JointSeeds();
    InspectorSeeds();
    FastenerLibrarySeeds();
    InstallSchemesSeeds();
    for (const auto &[name, bytes] : ElasticSectionSeeds())
        Put("fuzz_elasticsection", name, bytes);
    return 0;
}
