#include "core/LibManager.h"
#include "core/LibStorage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadDisk(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteDisk(const QString &FileName, const QByteArray &Data)
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}

void AddDoc(ILibrary &Lib, const QString &Path, const QByteArray &Data)
{
    TStringStream s(Data);
    Lib.AddFromStream(Path, s);
}

QByteArray ReadDoc(ILibrary &Lib, const QString &Path)
{
    std::unique_ptr<TLibStream> s = Lib.GetFileStream(Path, fmOpenRead);
    QByteArray out(qsizetype(s->Size()), '\0');
    s->ReadBuffer(out.data(), out.size());
    return out;
}

// The tree in document order: "[folder]" and "file=content", depth-first.
QString Dump(ILibrary &Lib, const QString &Path = QString())
{
    QStringList out;
    TLibStructure &st = *Lib.Structure();
    TXmlNode dir = Path.isEmpty() ? st.Root() : st.FindDirectoryExact(Path);
    for (TXmlNode c : dir) {
        const QString path = TLibStructure::NodePath(c);
        if (TLibStructure::IsDirectory(c)) {
            out << QLatin1Char('[') + path + QLatin1Char(']');
            const QString inner = Dump(Lib, path);
            if (!inner.isEmpty())
                out << inner;
        } else if (TLibStructure::IsFile(c)) {
            out << path + QLatin1Char('=') + QString::fromUtf8(ReadDoc(Lib, path));
        }
    }
    return out.join(QLatin1Char(' '));
}

// Elements of the library's compound file, read from disk.
QStringList Elements(const QString &FileName)
{
    TLibStorage st;
    st.Open(FileName, false);
    QStringList names = st.StreamNames();
    names.sort();
    return names;
}

class LibraryTest : public ::testing::Test
{
protected:
    QString Name(const QString &File) const { return FDir.filePath(File); }

    // A saved library: [Модели] holding a.q3d and [Модели\Старые] holding
    // b.q3d, then c.ldw and d.ldw at the root.
    ILibraryPtr MakeLibrary(const QString &File = QStringLiteral("lib.qyn"))
    {
        ILibraryPtr lib = GetLibManager().CreateLibrary(Name(File));
        AddDoc(*lib, QStringLiteral("Модели\\a.q3d"), "A");
        AddDoc(*lib, QStringLiteral("Модели\\Старые\\b.q3d"), "B");
        AddDoc(*lib, QStringLiteral("c.ldw"), "C");
        AddDoc(*lib, QStringLiteral("d.ldw"), "D");
        lib->Save();
        return lib;
    }

    QTemporaryDir FDir;
};

const char *const SavedTree = "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D";

} // namespace

// ---------------------------------------------------------------------------
// Tree operations: what a library shows after the change is saved, and after
// it is dropped by closing the library unsaved.

struct TTreeCase
{
    const char *Title;
    std::function<void(ILibrary &)> Change;
    const char *Saved;
};

TEST_F(LibraryTest, TreeOperationsSaveAndRevert)
{
    const TTreeCase cases[] = {
        {"add into a new folder", [](ILibrary &l) { AddDoc(l, "Новая\\e.q3d", "E"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D [Новая] Новая\\e.q3d=E"},
        {"delete a document", [](ILibrary &l) { l.DeleteFile("c.ldw"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D"},
        {"delete a folder with a subfolder", [](ILibrary &l) { l.DeleteDirectory("модели"); }, "c.ldw=C d.ldw=D"},
        {"rename a folder twice", [](ILibrary &l) {
             l.RenameDirectory("Модели", "Шкафы");
             l.RenameDirectory("Шкафы", "Кухни");
         },
         "[Кухни] Кухни\\a.q3d=A [Кухни\\Старые] Кухни\\Старые\\b.q3d=B c.ldw=C d.ldw=D"},
        {"re-add an existing name", [](ILibrary &l) { AddDoc(l, "c.ldw", "C2"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C2 d.ldw=D"},
        {"delete, then add the name again", [](ILibrary &l) {
             l.DeleteFile("c.ldw");
             AddDoc(l, "c.ldw", "C3");
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D c.ldw=C3"},
        {"exchange across folders", [](ILibrary &l) { l.ExchangeObjects("Модели\\Старые\\b.q3d", "d.ldw"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\d.ldw=D c.ldw=C b.q3d=B"},
        {"replace keeps the place", [this](ILibrary &l) {
             WriteDisk(Name("new.bin"), "C4");
             l.ReplaceFile(Name("new.bin"), "c.ldw");
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C4 d.ldw=D"},
        {"sort by extension", [](ILibrary &l) {
             AddDoc(l, "a.q3d", "Q");
             l.ExchangeObjects("a.q3d", "c.ldw");
             l.SortDirectory("", false);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D c.ldw=C a.q3d=Q"},
        {"sort by name", [](ILibrary &l) {
             AddDoc(l, "b.q3d", "Q");
             l.SortDirectory("", true);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B b.q3d=Q c.ldw=C d.ldw=D"},
        {"a stream overwrites a document in place", [](ILibrary &l) {
             auto s = l.GetFileStream("d.ldw", fmCreate);
             s->WriteBuffer("D5", 2);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D5"},
    };
    MakeLibrary(QStringLiteral("base.qyn"));
    const QString file = Name(QStringLiteral("tree.qyn"));
    auto fresh = [&] {
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(Name(QStringLiteral("base.qyn")), file));
        return GetLibManager().OpenLibrary(file, false);
    };
    for (const TTreeCase &c : cases) {
        SCOPED_TRACE(c.Title);
        {
            ILibraryPtr lib = fresh();
            c.Change(*lib);
            EXPECT_EQ(Dump(*lib), QString::fromUtf8(c.Saved));
        }
        // Closed unsaved: the tree comes back as it was saved. Only a
        // document overwritten through its stream keeps what was written.
        {
            ILibraryPtr lib = GetLibManager().OpenLibrary(file, false);
            if (QByteArray(c.Title).startsWith("a stream"))
                EXPECT_EQ(Dump(*lib), QString::fromUtf8(c.Saved));
            else
                EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
            EXPECT_FALSE(lib->IsChanged());
        }
        {
            ILibraryPtr lib = fresh();
            c.Change(*lib);
            lib->Save();
            EXPECT_FALSE(lib->IsChanged());
        }
        ILibraryPtr lib = GetLibManager().OpenLibrary(file, true);
        EXPECT_EQ(Dump(*lib), QString::fromUtf8(c.Saved));
        // Every element of the file belongs to a document (or the tree).
        QStringList used{QStringLiteral("$$Lib_structure$$")};
        std::function<void(const TXmlNode &)> walk = [&](const TXmlNode &n) {
            for (TXmlNode ch : n) {
                if (TLibStructure::IsFile(ch))
                    used << TLibStructure::NodeStorage(ch);
                else if (TLibStructure::IsDirectory(ch))
                    walk(ch);
            }
        };
        walk(lib->Structure()->Root());
        used.sort();
        EXPECT_EQ(Elements(file), used);
    }
}

TEST_F(LibraryTest, DestructiveOperationsNeedTheExactPath)
{
    ILibraryPtr lib = MakeLibrary();
    // Lookups pass over a missing middle folder ...
    EXPECT_TRUE(lib->FileExists("Нет\\Модели\\a.q3d"));
    EXPECT_TRUE(lib->Structure()->GetDirectoryNode("Нет\\Модели", false).Assigned());
    EXPECT_FALSE(lib->Structure()->GetDirectoryNode("Модели\\Нет", false).Assigned());
    // ... but deleting or renaming through one reaches nothing.
    EXPECT_THROW(lib->DeleteFile("Нет\\Модели\\a.q3d"), ELibraryError);
    EXPECT_THROW(lib->DeleteDirectory("Нет\\Модели"), ELibraryError);
    EXPECT_THROW(lib->RenameFile("Нет\\Модели\\a.q3d", "x.q3d"), ELibraryError);
    EXPECT_THROW(lib->RenameDirectory("Нет\\Модели\\Старые", "X"), ELibraryError);
    EXPECT_FALSE(lib->IsChanged());
    // A document created through such a path goes where the path says.
    {
        auto s = lib->GetFileStream("Нет\\Модели\\a.q3d", fmCreate);
        s->WriteBuffer("N", 1);
    }
    EXPECT_EQ(ReadDoc(*lib, "Модели\\a.q3d"), QByteArray("A"));
    EXPECT_EQ(ReadDoc(*lib, "Нет\\Модели\\a.q3d"), QByteArray("N"));
    lib->DeleteDirectory("Нет");
    EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
}

TEST_F(LibraryTest, RenameToASiblingsNameIsRefused)
{
    ILibraryPtr lib = MakeLibrary();
    try {
        lib->RenameFile("c.ldw", "D.LDW");
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В папке уже есть объект с именем D.LDW"));
    }
    EXPECT_THROW(lib->RenameDirectory("Модели", "c.ldw"), ELibraryError);
    EXPECT_THROW(lib->RenameFile("c.ldw", "a\\b"), ELibraryError);
    // Its own name in other letters is no clash.
    lib->RenameFile("c.ldw", "C.LDW");
    EXPECT_TRUE(lib->FileExists("C.LDW"));
    QStringList files;
    lib->GetFiles("", files);
    EXPECT_EQ(files, (QStringList{"C.LDW", "d.ldw"}));
}

