/*
 * Checks document libraries kept in one compound file, from the tree of folders and documents down
 * to sectors and directory entries. Most tests build a small known library, change it, and compare
 * a one-line dump of the tree with the expected text, both in the open object and after closing
 * and reopening the file. The manager shares one open library per file, so a test has to let go of
 * its pointer before a reopening really reads the disk again. The storage tests go below the
 * library: they write or patch the bytes themselves and use their own small readers, so that the
 * storage code is not checked only against itself.
 */
#include "core/LibManager.h"
#include "core/LibStorage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Found by argument-dependent lookup, which searches the namespace of QString, here the global
// one. Inside the unnamed namespace below, GoogleTest would not find it and would print failed
// strings in another form.
inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// An unreadable file and an empty one both give an empty array, so comparisons with this result
// need an expected content that is not empty.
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

// The stream dies when this returns, so the library has to have taken the bytes by then.
void AddDoc(ILibrary &Lib, const QString &Path, const QByteArray &Data)
{
    TStringStream s(Data);
    Lib.AddFromStream(Path, s);
}

// The buffer takes its length from the stream, so one read fetches the whole document.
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
    // Uses the exact lookup, because the ordinary one passes over missing middle folders and could
    // dump a different folder than the one asked for.
    TXmlNode dir = Path.isEmpty() ? st.Root() : st.FindDirectoryExact(Path);
    for (TXmlNode c : dir) {
        const QString path = TLibStructure::NodePath(c);
        if (TLibStructure::IsDirectory(c)) {
            out << QLatin1Char('[') + path + QLatin1Char(']');
            // Recurses with the full path of the child. An empty folder gives an empty string,
            // which is left out so that the joined text gets no double space.
            const QString inner = Dump(Lib, path);
            if (!inner.isEmpty())
                out << inner;
        } else if (TLibStructure::IsFile(c)) {
            out << path + QLatin1Char('=') + QString::fromUtf8(ReadDoc(Lib, path));
        }
    }
    return out.join(QLatin1Char(' '));
}

// Elements of the library's compound file as it is on disk (read past the
// lock of the library that holds it).
QStringList Elements(const QString &FileName)
{
    // Opens a copy of the bytes held in memory, so no lock on the file is involved. The names are
    // sorted, which puts the tree's element, beginning with $, before the File elements.
    TLibStorage st;
    st.OpenBytes(ReadDisk(FileName));
    QStringList names = st.StreamNames();
    names.sort();
    return names;
}

// Each test gets a folder of its own. Libraries held in a test's local variables are closed before
// the fixture removes that folder.
class LibraryTest : public ::testing::Test
{
protected:
    QString Name(const QString &File) const { return FDir.filePath(File); }

    // A saved library: [Модели] holding a.q3d and [Модели\Старые] holding
    // b.q3d, then c.ldw and d.ldw at the root.
    ILibraryPtr MakeLibrary(const QString &File = QStringLiteral("lib.qyn"))
    {
        // Folders are not created separately here: adding a document under a path makes the
        // missing ones. The final save leaves the library unchanged in its own eyes, so a later
        // IsChanged() speaks for the test's changes alone.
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

// What Dump gives for MakeLibrary's result. Tests compare with it to show that a change was
// refused or taken back, so the two have to be altered together.
const char *const SavedTree = "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D";

} // namespace

// ---------------------------------------------------------------------------
// Tree operations: what a library shows after the change is saved, and after
// it is dropped by closing the library unsaved.

struct TTreeCase
{
    const char *Title;
    std::function<void(ILibrary &)> Change;
    // The dump expected right after the change and again after saving and reopening; one text
    // serves for both, as a save must not alter the tree.
    const char *Saved;
};

// Each case runs its change twice on a fresh copy of the same file. The first copy is closed
// unsaved and reopened to see the change taken back; the second is saved, reopened read-only and
// compared, together with the elements left in the file.
TEST_F(LibraryTest, TreeOperationsSaveAndRevert)
{
    const TTreeCase cases[] = {
        {"add into a new folder", [](ILibrary &l) { AddDoc(l, "Новая\\e.q3d", "E"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D [Новая] Новая\\e.q3d=E"},
        {"delete a document", [](ILibrary &l) { l.DeleteFile("c.ldw"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D"},
        {"delete a folder with a subfolder", [](ILibrary &l) { l.DeleteDirectory("модели"); }, "c.ldw=C d.ldw=D"},
        {"rename a folder twice", [](ILibrary &l) {
             // The second rename has to find the folder under the name the first gave it, and
             // closing unsaved has to go back through both to the first name.
             l.RenameDirectory("Модели", "Шкафы");
             l.RenameDirectory("Шкафы", "Кухни");
         },
         "[Кухни] Кухни\\a.q3d=A [Кухни\\Старые] Кухни\\Старые\\b.q3d=B c.ldw=C d.ldw=D"},
        {"re-add an existing name", [](ILibrary &l) { AddDoc(l, "c.ldw", "C2"); },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C2 d.ldw=D"},
        {"delete, then add the name again", [](ILibrary &l) {
             // Deleting first loses the old place: the new document lands after d.ldw, while
             // adding over an existing name keeps c.ldw where it was.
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
        {"replace through a stream", [](ILibrary &l) {
             // The stream ends with the lambda, so the replacement is complete before the tree is
             // dumped.
             auto s = l.ReplaceFileStream("c.ldw", true);
             s->WriteBuffer("C6", 2);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C6 d.ldw=D"},
        {"sort by extension", [](ILibrary &l) {
             // The exchange leaves the root's documents as a.q3d, d.ldw, c.ldw. Sorting by
             // extension then gives d.ldw, c.ldw, a.q3d: the two equal extensions keep their
             // order, and the folder stays in front.
             AddDoc(l, "a.q3d", "Q");
             l.ExchangeObjects("a.q3d", "c.ldw");
             l.SortDirectory("", false);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D c.ldw=C a.q3d=Q"},
        {"sort by name", [](ILibrary &l) {
             // The new document starts last, and sorting by name moves it before c.ldw and d.ldw
             // but not before the folder.
             AddDoc(l, "b.q3d", "Q");
             l.SortDirectory("", true);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B b.q3d=Q c.ldw=C d.ldw=D"},
        {"a stream overwrites a document in place", [](ILibrary &l) {
             // fmCreate on an existing name empties the document without moving it.
             auto s = l.GetFileStream("d.ldw", fmCreate);
             s->WriteBuffer("D5", 2);
         },
         "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C d.ldw=D5"},
    };
    MakeLibrary(QStringLiteral("base.qyn"));
    const QString file = Name(QStringLiteral("tree.qyn"));
    auto fresh = [&] {
        // QFile::copy refuses to overwrite, so the file of the last case goes first. The libraries
        // of earlier steps are scoped to be closed by now; otherwise the manager would hand back
        // the open one.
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
            // Opened without fresh(), since the question is what the unsaved closing above left in
            // this very file.
            ILibraryPtr lib = GetLibManager().OpenLibrary(file, false);
            // The beginning of the title chooses the expectation, so renaming that case changes
            // what is checked. The case titled as a replacement through a stream does not match
            // and is expected to revert.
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
        // A std::function, because a plain lambda cannot call itself by name.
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
        // Both lists are sorted, so equality means that no document lacks its element and that no
        // deleted or replaced one has left its element behind.
        EXPECT_EQ(Elements(file), used);
    }
}

TEST_F(LibraryTest, DestructiveOperationsNeedTheExactPath)
{
    ILibraryPtr lib = MakeLibrary();
    // Lookups pass over a missing middle folder ...
    EXPECT_TRUE(lib->FileExists("Нет\\Модели\\a.q3d"));
    EXPECT_TRUE(lib->Structure()->GetDirectoryNode("Нет\\Модели", false).Assigned());
    // The last part of the path has to exist; only folders before it are passed over.
    EXPECT_FALSE(lib->Structure()->GetDirectoryNode("Модели\\Нет", false).Assigned());
    // ... but deleting or renaming through one reaches nothing.
    EXPECT_THROW(lib->DeleteFile("Нет\\Модели\\a.q3d"), ELibraryError);
    EXPECT_THROW(lib->DeleteDirectory("Нет\\Модели"), ELibraryError);
    EXPECT_THROW(lib->RenameFile("Нет\\Модели\\a.q3d", "x.q3d"), ELibraryError);
    EXPECT_THROW(lib->RenameDirectory("Нет\\Модели\\Старые", "X"), ELibraryError);
    // A refused operation must leave no trace in the change log either.
    EXPECT_FALSE(lib->IsChanged());
    // A document created through such a path goes where the path says.
    {
        // Creating makes both missing folders, so there are now two documents called a.q3d, and
        // the reads below tell them apart by their full paths.
        auto s = lib->GetFileStream("Нет\\Модели\\a.q3d", fmCreate);
        s->WriteBuffer("N", 1);
    }
    EXPECT_EQ(ReadDoc(*lib, "Модели\\a.q3d"), QByteArray("A"));
    EXPECT_EQ(ReadDoc(*lib, "Нет\\Модели\\a.q3d"), QByteArray("N"));
    // Deleting the outer folder takes the inner one and its document along, which brings back the
    // saved tree exactly.
    lib->DeleteDirectory("Нет");
    EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
}

TEST_F(LibraryTest, RenameToASiblingsNameIsRefused)
{
    ILibraryPtr lib = MakeLibrary();
    try {
        lib->RenameFile("c.ldw", "D.LDW");
        // Reached if the rename was not refused; it ends the test as failed.
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В папке уже есть объект с именем D.LDW"));
    }
    // Folders and documents of one parent share their names, so a folder cannot take a document's
    // name.
    EXPECT_THROW(lib->RenameDirectory("Модели", "c.ldw"), ELibraryError);
    // The backslash separates folders in a path, so it cannot be part of a name.
    EXPECT_THROW(lib->RenameFile("c.ldw", "a\\b"), ELibraryError);
    // A name the tree could not give back is refused as well.
    EXPECT_THROW(lib->RenameFile("c.ldw", QStringLiteral("a") + QChar(0) + "b"), ELibraryError);
    EXPECT_THROW(AddDoc(*lib, QStringLiteral("Модели\\x") + QChar(1), "x"), ELibraryError);
    EXPECT_FALSE(lib->IsChanged());
    // Its own name in other letters is no clash.
    lib->RenameFile("c.ldw", "C.LDW");
    EXPECT_TRUE(lib->FileExists("C.LDW"));
    // FileExists ignores case and would accept the old spelling too. The list shows the letters
    // that are really stored.
    QStringList files;
    lib->GetFiles("", files);
    EXPECT_EQ(files, (QStringList{"C.LDW", "d.ldw"}));
}


TEST_F(LibraryTest, ExchangeWithsItsOwnContentIsRefused)
{
    ILibraryPtr lib = MakeLibrary();
    // Exchanging a folder with something inside it would put the folder into itself. It is refused
    // for a direct subfolder and for a document further down, whichever is named first.
    EXPECT_THROW(lib->ExchangeObjects("Модели", "Модели\\Старые"), ELibraryError);
    EXPECT_THROW(lib->ExchangeObjects("Модели\\Старые\\b.q3d", "Модели"), ELibraryError);
    EXPECT_THROW(lib->ExchangeObjects("c.ldw", "нет.ldw"), ELibraryError);
    EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
}

// ---------------------------------------------------------------------------
// The change log and the elements.

TEST_F(LibraryTest, ElementNumbersAreNeverReused)
{
    ILibraryPtr lib = GetLibManager().CreateLibrary(Name("n.qyn"));
    AddDoc(*lib, "a.q3d", "12345");
    AddDoc(*lib, "b", "67");
    TLibStructure &st = *lib->Structure();
    // An element's name is File, a running number and the document's extension; without an
    // extension there is no dot.
    EXPECT_EQ(TLibStructure::NodeStorage(st.GetFileNode("a.q3d", false)), QStringLiteral("File1.q3d"));
    EXPECT_EQ(TLibStructure::NodeStorage(st.GetFileNode("b", false)), QStringLiteral("File2"));
    lib->Save();
    lib->DeleteFile("a.q3d");
    AddDoc(*lib, "c.q3d", "8");
    // File1.q3d has just been freed by the deletion, yet the counter moves on to 3.
    EXPECT_EQ(TLibStructure::NodeStorage(st.GetFileNode("c.q3d", false)), QStringLiteral("File3.q3d"));
    // The change log is not reached through ILibrary here, hence the cast to the class that
    // CreateLibrary returns.
    auto &impl = static_cast<TLibrary &>(*lib);
    lib->Save();
    // The 5 bytes are the content 12345 of the deleted a.q3d, and the figure can still be read
    // after the save.
    EXPECT_EQ(impl.Undo().DeleteFilesSize(), 5);
    EXPECT_EQ(Elements(Name("n.qyn")), (QStringList{"$$Lib_structure$$", "File2", "File3.q3d"}));
    // Every save leaves the file compact; packing writes it anew unchanged.
    const QByteArray saved = ReadDisk(Name("n.qyn"));
    EXPECT_TRUE(lib->PackStorage());
    EXPECT_EQ(ReadDisk(Name("n.qyn")), saved);
    // A counter behind the elements (an older or damaged tree) passes over
    // the numbers the file holds.
    st.Root().FindNode("FilesCount").SetValueAsInteger(2);
    AddDoc(*lib, "d.q3d", "9");
    EXPECT_EQ(TLibStructure::NodeStorage(st.GetFileNode("d.q3d", false)), QStringLiteral("File4.q3d"));
    // Reverting counts the data of the elements it drops.
    impl.Undo().RevertChanges();
    // The one byte is the content of d.q3d, whose element goes with the reverted addition. The 5
    // bytes from before are not included.
    EXPECT_EQ(impl.Undo().DeleteFilesSize(), 1);
    EXPECT_FALSE(lib->FileExists("d.q3d"));
}

TEST_F(LibraryTest, SaveToFileGivesTheCopyTheChanges)
{
    ILibraryPtr lib = MakeLibrary();
    const QByteArray before = ReadDisk(Name("lib.qyn"));
    lib->DeleteFile("c.ldw");
    AddDoc(*lib, "e.ldw", "E");
    lib->SaveToFile(Name("copy.qyn"));
    // Saving under another name does not settle the changes of the open library: they stay
    // pending, and its own file is untouched.
    EXPECT_TRUE(lib->IsChanged());
    EXPECT_EQ(ReadDisk(Name("lib.qyn")), before);
    const QString changed = "[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B d.ldw=D e.ldw=E";
    {
        ILibraryPtr copy = GetLibManager().OpenLibrary(Name("copy.qyn"), true);
        EXPECT_EQ(Dump(*copy), changed);
        EXPECT_FALSE(copy->IsChanged());
        // Five elements: the tree and the documents a.q3d, b.q3d, d.ldw and e.ldw.
        EXPECT_EQ(Elements(Name("copy.qyn")).size(), 5);   // c.ldw's element is gone
    }
    EXPECT_EQ(Dump(*lib), changed);
    // Closes the library with its changes unsaved. While it was open, opening the same file would
    // have returned this object and not the disk's content.
    lib.reset();
    ILibraryPtr again = GetLibManager().OpenLibrary(Name("lib.qyn"), true);
    EXPECT_EQ(Dump(*again), QString::fromUtf8(SavedTree));
}

TEST_F(LibraryTest, OlderTreesAreConverted)
{
    // Collects several older forms: a folder written as a File with NameF, an empty folder name, a
    // Files element, the f3d extension and a line break inside a name.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<FileSystem><FilesCount>3</FilesCount><Version>80</Version>"
        "<File><NameF>Группа</NameF>"
        "  <File><Name>деталь.f3d</Name><Storage>File1.f3d</Storage></File>"
        "  <Files/>"
        "</File>"
        "<Directory><Name></Name><File><Name>x\r\n.q3d</Name><Storage>File2.q3d</Storage></File></Directory>"
        "</FileSystem>";
    TLibStorage raw;
    raw.Create(Name("old.qyn"), {{"$$Lib_structure$$", xml}, {"File1.f3d", "F"}, {"File2.q3d", "Q"}});
    // Lets go of the file before the manager opens it under its own lock.
    raw.Close();
    {
        ILibraryPtr lib = GetLibManager().OpenLibrary(Name("old.qyn"), false);
        // The unnamed folder becomes $$$ and f3d becomes fr3d. The line break inside the name
        // comes back as a single line feed, as XML line ends do.
        EXPECT_EQ(Dump(*lib), QStringLiteral("[Группа] Группа\\деталь.fr3d=F [$$$] $$$\\x\n.q3d=Q"));
        EXPECT_EQ(lib->Structure()->Version(), 81);
        lib->Save();
    }
    TLibStorage saved;
    saved.Open(Name("old.qyn"), false);
    const QByteArray text = saved.ReadAll("$$Lib_structure$$");
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(text.contains("<Version>81</Version>"));
    // Folders are now written as Directory with Name, indented by two spaces a level. The check on
    // raw text shows that the file was really converted and not merely read leniently.
    EXPECT_TRUE(text.contains("\n  <Directory>\n    <Name>Группа</Name>"));
    EXPECT_FALSE(text.contains("<Files/>") || text.contains("<Files>"));
}

// ---------------------------------------------------------------------------
// Opening.

TEST_F(LibraryTest, OpenFailures)
{
    WriteDisk(Name("text.qyn"), "not a compound file");
    try {
        GetLibManager().OpenLibrary(Name("text.qyn"), false);
        FAIL();
    } catch (const ELibraryError &e) {
        // The reason in Russian, not the storage's English.
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть библиотеку %1: Файл не является библиотекой").arg(Name("text.qyn")));
    }
    // A library cut after its header.
    MakeLibrary().reset();
    // 512 bytes keep the whole header and none of the sectors, so the file is still recognised as
    // a library but reported as damaged.
    WriteDisk(Name("cut.qyn"), ReadDisk(Name("lib.qyn")).left(512));
    try {
        GetLibManager().OpenLibrary(Name("cut.qyn"), false);
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть библиотеку %1: Файл библиотеки повреждён").arg(Name("cut.qyn")));
    }
    TLibStorage raw;
    // The compound file itself is in order here and its tree is broken XML, which gives a third
    // message.
    raw.Create(Name("bad.qyn"), {{"$$Lib_structure$$", "<FileSystem><Directory>"}, {"File1", "x"}});
    raw.Close();
    try {
        GetLibManager().OpenLibrary(Name("bad.qyn"), false);
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Повреждена структура библиотеки \r\n ") + Name("bad.qyn"));
    }
    try {
        GetLibManager().OpenLibrary(Name("none.qyn"), false);
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Библиотека %1 не найдена").arg(Name("none.qyn")));
    }
    // A failed opening must not leave a half-loaded library registered with the manager.
    EXPECT_EQ(GetLibManager().Count(), 0);
}

TEST_F(LibraryTest, ReadOnlyLibraryNeverWrites)
{
    MakeLibrary().reset();
    QFile::setPermissions(Name("lib.qyn"), QFile::ReadOwner);
    const QByteArray before = ReadDisk(Name("lib.qyn"));
    const QDateTime modified = QFileInfo(Name("lib.qyn")).lastModified();
    {
        // Asks for write access, yet the file's permissions decide: the library opens as read-only
        // and raises no error.
        ILibraryPtr lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
        EXPECT_TRUE(lib->ReadOnlyLib());
        EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
        EXPECT_THROW(AddDoc(*lib, "e.q3d", "E"), ELibraryError);
        EXPECT_THROW(lib->GetFileStream("c.ldw", fmCreate), ELibraryError);
        lib->DeleteFile("c.ldw");   // the tree may change in memory ...
        EXPECT_THROW(lib->Save(), ELibraryError);   // ... but not the file
    }
    // Compared after the library is closed, so that closing it with a change in memory is covered
    // too.
    EXPECT_EQ(ReadDisk(Name("lib.qyn")), before);
    EXPECT_EQ(QFileInfo(Name("lib.qyn")).lastModified(), modified);
}

TEST_F(LibraryTest, SecondWriterIsLockedOut)
{
    ILibraryPtr first = MakeLibrary();
    // Another library object (as another program would) finds the file taken.
    auto second = TLibrary::Create();
    try {
        second->LoadLibrary(Name("lib.qyn"), false);
        FAIL();
    } catch (const ELibraryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть библиотеку %1: Файл занят другой программой").arg(Name("lib.qyn")));
    }
    // The lock follows the library across its saves.
    AddDoc(*first, "e.q3d", "E");
    first->Save();
    EXPECT_THROW(second->LoadLibrary(Name("lib.qyn"), true), ELibraryError);
    // A reader shares the file with other readers only.
    first->SetReadOnlyLib(true);
    EXPECT_TRUE(first->ReadOnlyLib());
    ASSERT_TRUE(second->LoadLibrary(Name("lib.qyn"), true));
    EXPECT_EQ(ReadDoc(*second, "e.q3d"), QByteArray("E"));
    // The request is not met while the reader shares the file. It raises nothing, so a caller has
    // to look at ReadOnlyLib() afterwards.
    first->SetReadOnlyLib(false);
    EXPECT_TRUE(first->ReadOnlyLib());   // the reader still holds it
    // With the reader gone the same request succeeds, and the save below shows that the file can
    // really be written again.
    second.reset();
    first->SetReadOnlyLib(false);
    EXPECT_FALSE(first->ReadOnlyLib());
    AddDoc(*first, "f.q3d", "F");
    first->Save();
}

// ---------------------------------------------------------------------------
// The manager and library path names.

TEST(LibraryNames, SplitAtTheFirstDoubleBackslashAfterTheFirstCharacter)
{
    // The search for the separator starts after the first character, so the two backslashes that
    // open a network path do not count. Of several separators the first one splits, and the rest
    // stay in the inner path.
    struct
    {
        const char *Name, *File, *Inner;
    } cases[] = {
        {"/home/u/lib.qyn\\\\Модели\\a.q3d", "/home/u/lib.qyn", "Модели\\a.q3d"},
        {"/home/u/a.q3d", "", "/home/u/a.q3d"},
        {"\\\\server\\share\\a.q3d", "", "\\\\server\\share\\a.q3d"},
        {"\\\\server\\share\\lib.qyn\\\\a.q3d", "\\\\server\\share\\lib.qyn", "a.q3d"},
        {"lib.qyn\\\\a\\\\b", "lib.qyn", "a\\\\b"},
        {"\\", "", "\\"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExtractLibraryFileName(QString::fromUtf8(c.Name)), QString::fromUtf8(c.File));
        EXPECT_EQ(ExtractLibraryInnerPath(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Inner));
    }
    // Leading, trailing and doubled separators are dropped, and forward slashes become
    // backslashes.
    EXPECT_EQ(NormalizeLibPath("\\Модели//Старые\\"), QStringLiteral("Модели\\Старые"));
    EXPECT_TRUE(SameLibPath("МОДЕЛИ/Шкаф.Q3D", "модели\\шкаф.q3d"));
    EXPECT_FALSE(SameLibPath("Модели\\a", "Модели\\b"));
}

TEST_F(LibraryTest, ManagerOpensDocumentsByLibraryPathName)
{
    MakeLibrary().reset();
    TLibManager &m = GetLibManager();
    const QString lib = Name("lib.qyn");
    const QString sep = QLatin1String(LibPathSeparator);
    EXPECT_TRUE(m.FileExists(lib + sep + "Модели\\Старые\\B.Q3D"));
    EXPECT_FALSE(m.FileExists(lib + sep + "Модели\\x.q3d"));
    // A missing library is a plain no to this question, while opening a stream in it further down
    // raises an error.
    EXPECT_FALSE(m.FileExists(Name("none.qyn") + sep + "a.q3d"));
    EXPECT_TRUE(m.FileExists(lib));
    EXPECT_EQ(m.Count(), 0);   // opened only for the question
    {
        // The stream keeps the library open by itself: no library pointer is held here, yet
        // FindOpenLib finds it below.
        std::unique_ptr<TStream> s = m.OpenFileStream(lib + sep + "Модели\\a.q3d", 0);
        QByteArray a(1, '\0');
        s->ReadBuffer(a.data(), 1);
        EXPECT_EQ(a, QByteArray("A"));
        // Another name of the same file, while the first stream holds it,
        // reaches the same library.
        ASSERT_TRUE(QFile::link(lib, Name("link.qyn")));
        ILibraryPtr held = m.FindOpenLib(Name("link.qyn"));
        ASSERT_TRUE(held);
        // The manager tells libraries apart by the file and not by the spelling of its path, so a
        // hard link and a path with ./ both lead to the same object.
        EXPECT_EQ(held.get(), m.OpenLibrary(Name("./lib.qyn"), false).get());
        EXPECT_EQ(m.Count(), 1);
    }
    // The stream and the pointer are gone at the end of the block, and the library has closed with
    // them.
    EXPECT_FALSE(m.FindOpenLib(lib));
    EXPECT_THROW(m.OpenFileStream(Name("none.qyn") + sep + "a.q3d", 0), ELibraryError);
    EXPECT_THROW(m.OpenFileStream(lib + sep + "нет.q3d", 0), ELibraryError);

    // A bare document name is searched for through the folders, and the path is rewritten to the
    // full one in its stored letters. When nothing is found, the path stays as it was.
    QString path = lib + sep + "B.q3d";
    EXPECT_TRUE(m.GetFullPathInLib(path));
    EXPECT_EQ(path, lib + sep + "Модели\\Старые\\b.q3d");
    path = lib + sep + "x.q3d";
    EXPECT_FALSE(m.GetFullPathInLib(path));
    EXPECT_EQ(path, lib + sep + "x.q3d");
    path = Name("plain.q3d");
    EXPECT_FALSE(m.GetFullPathInLib(path));
    // A library that is missing raises an error, unlike a missing document, which just gives
    // false.
    path = Name("none.qyn") + sep + "x.q3d";
    EXPECT_THROW(m.GetFullPathInLib(path), ELibraryError);

    // Plain names are disk files; mode 0 reads and lets others read too.
    WriteDisk(Name("plain.q3d"), "P");
    std::unique_ptr<TStream> a = m.OpenFileStream(Name("plain.q3d"), 0);
    std::unique_ptr<TStream> b = m.OpenFileStream(Name("plain.q3d"), 0);
    EXPECT_EQ(b->Size(), 1);
    // The stream is for reading, so the write reports 0 bytes written and raises nothing.
    EXPECT_EQ(a->Write("x", 1), 0);
}

TEST_F(LibraryTest, GetFullPathPrefersTheRoot)
{
    ILibraryPtr lib = MakeLibrary();
    AddDoc(*lib, "b.q3d", "R");
    // Two documents match here, b.q3d at the root and the one in Модели\Старые. The root's wins,
    // and the path takes on its stored spelling.
    QString path = "B.Q3D";
    EXPECT_TRUE(lib->GetFullPath(path));
    EXPECT_EQ(path, QStringLiteral("b.q3d"));
    path = "a.q3d";
    EXPECT_TRUE(lib->GetFullPath(path));
    EXPECT_EQ(path, QStringLiteral("Модели\\a.q3d"));
}

TEST_F(LibraryTest, DocumentMadeThroughAStreamIsKept)
{
    MakeLibrary().reset();
    TLibManager &m = GetLibManager();
    const QString lib = Name("lib.qyn") + QLatin1String(LibPathSeparator);
    // The stream is the only thing this helper holds, so when no one else has the library open,
    // the end of the stream closes the library as well.
    auto make = [&](const QString &Inner, const QByteArray &Data) {
        std::unique_ptr<TStream> s = m.OpenFileStream(lib + Inner, fmCreate);
        s->WriteBuffer(Data.constData(), Data.size());
    };
    // The file as it is on disk, read past the lock of whoever holds it.
    auto onDisk = [&] {
        // Copies the bytes under another name, because opening lib.qyn itself would return the
        // held library and not what is on disk.
        WriteDisk(Name("copy.qyn"), ReadDisk(Name("lib.qyn")));
        return Dump(*m.OpenLibrary(Name("copy.qyn"), true));
    };
    const QString withE = QString::fromUtf8(SavedTree) + " [Новые] Новые\\e.q3d=E";
    // Nobody else holds the library.
    make("Новые\\e.q3d", "E");
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(onDisk(), withE);
    // A reader holds it: the document stays in the library once its stream
    // goes, and is in the file when the reader lets go.
    {
        std::unique_ptr<TStream> reader = m.OpenFileStream(lib + "c.ldw", 0);
        make("f.q3d", "F");
        // The document came through a stream and so is not a pending change of the holder,
        // although it is not in the file yet.
        EXPECT_FALSE(m.OpenLibrary(Name("lib.qyn"), false)->IsChanged());
        EXPECT_TRUE(m.FileExists(lib + "f.q3d"));
    }
    EXPECT_EQ(onDisk(), QString(withE + " f.q3d=F"));
    // A holder with a change of its own: closing it unsaved takes back its
    // change only.
    {
        ILibraryPtr held = m.OpenLibrary(Name("lib.qyn"), false);
        held->DeleteFile("d.ldw");
        make("Другие\\g.q3d", "G");
        // One entry, the deletion of d.ldw. The document made meanwhile is not in this log and
        // therefore survives when the deletion is taken back.
        EXPECT_EQ(static_cast<TLibrary &>(*held).Undo().Count(), 1);
    }
    // A replacement through a stream that alone holds the library is kept.
    {
        // The library pointer is a temporary, so from here on the stream alone keeps the library
        // alive.
        std::unique_ptr<TLibStream> s = m.OpenLibrary(Name("lib.qyn"), false)->ReplaceFileStream("c.ldw", true);
        s->WriteBuffer("C2", 2);
    }
    ILibraryPtr l = m.OpenLibrary(Name("lib.qyn"), false);
    // d.ldw is back, g.q3d has stayed and c.ldw has its replacement, with new folders and
    // documents in the order in which they were made.
    EXPECT_EQ(Dump(*l), QStringLiteral("[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B c.ldw=C2 d.ldw=D "
                                       "[Новые] Новые\\e.q3d=E f.q3d=F [Другие] Другие\\g.q3d=G"));
    EXPECT_FALSE(l->IsChanged());
}

TEST_F(LibraryTest, DocumentsMadeThroughStreamsWaitForTheHoldersSave)
{
    // Each document's stream leaves the file alone: the holder's one save
    // writes them all, and a holder closed unsaved writes them as it closes.
    const QString file = Name("lib.qyn");
    auto make = [](ILibrary &Lib, const QString &Path, const QByteArray &Data) {
        std::unique_ptr<TLibStream> s = Lib.GetFileStream(Path, fmCreate);
        s->WriteBuffer(Data.constData(), Data.size());
    };
    // Both ways of letting go must end in the same file: an explicit save, and closing without
    // one.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "closed unsaved");
        MakeLibrary().reset();
        const QByteArray saved = ReadDisk(file);
        struct stat before;
        // A save puts a new file in place of the old one, so an unchanged inode number together
        // with unchanged bytes shows that no save has happened in between.
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        {
            ILibraryPtr lib = GetLibManager().OpenLibrary(file, false);
            make(*lib, "Новые\\e.q3d", "E");
            make(*lib, "Новые\\f.q3d", QByteArray(5000, 'f'));
            make(*lib, "g.q3d", "G");
            {
                // Written in pieces, growing past what is held in memory.
                std::unique_ptr<TLibStream> h = lib->GetFileStream("h.q3d", fmCreate);
                h->WriteBuffer(QByteArray(40000, 'h').constData(), 40000);
                h->WriteBuffer(QByteArray(40000, 'i').constData(), 40000);
                // Growing from 80000 to 90000 bytes adds 10000 zero bytes, which the expected dump
                // below has at its end.
                h->SetSize(90000);
            }
            EXPECT_FALSE(lib->IsChanged());
            struct stat now;
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_EQ(ReadDisk(file), saved);
            // Readable through the library before anything of it is in the file.
            EXPECT_EQ(ReadDoc(*lib, "Новые\\f.q3d"), QByteArray(5000, 'f'));
            if (save)
                lib->Save();
        }
        ILibraryPtr lib = GetLibManager().OpenLibrary(file, true);
        EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree) + " [Новые] Новые\\e.q3d=E Новые\\f.q3d=" + QString(5000, 'f')
                                   + " g.q3d=G h.q3d=" + QString(40000, 'h') + QString(40000, 'i') + QString(10000, QChar(0)));
    }
}

TEST_F(LibraryTest, ListenersHearEveryChangeUnlessHeldBack)
{
    ILibraryPtr lib = MakeLibrary();
    int calls = 0;
    lib->AddOnChangeEvent([&](ILibrary *l) {
        // A listener is handed the library it was registered with.
        EXPECT_EQ(l, lib.get());
        ++calls;
    });
    // Two folders are made but the listener is called once: calls go by operation, not by step.
    lib->CreateDirectory("X\\Y");
    EXPECT_EQ(calls, 1);
    lib->SetLockUpdate(true);
    lib->RenameFile("c.ldw", "e.ldw");
    lib->DeleteFile("d.ldw");
    EXPECT_EQ(calls, 1);
    // Releasing the lock makes up for the rename and the deletion with a single call.
    lib->SetLockUpdate(false);
    EXPECT_EQ(calls, 2);
    WriteDisk(Name("new.bin"), "N");
    lib->ReplaceFile(Name("new.bin"), "e.ldw");
    EXPECT_EQ(calls, 3);
    // An operation that fails changes nothing, and the listeners are not called for it.
    EXPECT_THROW(lib->DeleteFile("нет"), ELibraryError);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(static_cast<TLibrary &>(*lib).Undo().Count(), 2 + 2 + 4);   // two folders, rename, delete, the four steps of the replacement
}

TEST_F(LibraryTest, LibrariesAreSharedAcrossThreads)
{
    MakeLibrary().reset();
    const QString doc = Name("lib.qyn") + QLatin1String(LibPathSeparator) + "Модели\\a.q3d";
    // The threads count successes here and the main thread does the checking. The count is atomic,
    // as all four raise it.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Each round opens the document through the manager and drops it again, so the
                // library may be opened, shared or closed by any of the threads at any moment.
                std::unique_ptr<TStream> s = GetLibManager().OpenFileStream(doc, 0);
                char c = 0;
                if (s->Read(&c, 1) == 1 && c == 'A')
                    ++good;
            }
        });
    for (auto &t : threads)
        t.join();
    // 4 threads with 20 rounds each. Fewer would mean that some read failed or returned another
    // byte.
    EXPECT_EQ(good, 80);
    EXPECT_EQ(GetLibManager().Count(), 0);
}

// ---------------------------------------------------------------------------
// Saves that fail or are killed half-way leave the library as it was.

namespace {

// Runs F with files limited to Limit bytes (a full disk, as far as a save
// can tell), with the signal of such a write ignored.
void WithFileSizeLimit(rlim_t Limit, const std::function<void()> &F)
{
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit lim = old;
    // Lowers the soft limit and leaves the hard one alone, so the process may raise it back
    // afterwards without special rights.
    lim.rlim_cur = Limit;
    // By default this signal ends the process. When it is ignored, the write fails with an error
    // instead, which is what the save has to cope with.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    // F must not let an exception out, or the limit and the handler would stay changed for the
    // rest of the process. Callers catch inside it.
    F();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

TEST_F(LibraryTest, FailedSaveChangesNothing)
{
    ILibraryPtr lib = MakeLibrary();
    const QByteArray before = ReadDisk(Name("lib.qyn"));
    lib->DeleteFile("c.ldw");
    // 64 KiB against a limit of 16 KiB, so the save cannot succeed however compactly it writes.
    AddDoc(*lib, "big.q3d", QByteArray(64 * 1024, 'x'));
    WithFileSizeLimit(16 * 1024, [&] { EXPECT_THROW(lib->Save(), ELibraryError); });
    EXPECT_EQ(ReadDisk(Name("lib.qyn")), before);
    EXPECT_TRUE(lib->IsChanged());
    // Counts hidden files too; the one file is lib.qyn itself.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no temporary file left
    // The same changes save once there is room.
    lib->Save();
    lib.reset();
    ILibraryPtr again = GetLibManager().OpenLibrary(Name("lib.qyn"), true);
    EXPECT_FALSE(again->FileExists("c.ldw"));
    EXPECT_EQ(ReadDoc(*again, "big.q3d").size(), 64 * 1024);
}

namespace {

// Runs the library peer on the library; true when it ended within a minute
// and Status holds how (a peer that hangs is killed and counts as failed).
bool RunLibraryPeer(const QString &Library, int &Status)
{
    // The peer program is expected beside the test program. Both byte arrays have to stay alive
    // while argv points into them.
    const QByteArray exe = (QCoreApplication::applicationDirPath() + QStringLiteral("/library_peer")).toLocal8Bit();
    const QByteArray lib = Library.toLocal8Bit();
    char *argv[] = {const_cast<char *>(exe.constData()), const_cast<char *>("killed-save"),
                    const_cast<char *>(lib.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // 6000 polls with 10 ms between them make up the minute.
    for (int i = 0; i < 6000; ++i) {
        // With WNOHANG the call returns 0 while the peer still runs, its process id once it has
        // ended, and a negative value on an error.
        const pid_t r = waitpid(pid, &Status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0)
            return false;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    // Collects the killed process so that it does not remain as a zombie.
    waitpid(pid, &Status, 0);
    return false;
}

} // namespace

TEST_F(LibraryTest, KilledSaveLeavesTheOldFile)
{
    MakeLibrary().reset();
    const QByteArray before = ReadDisk(Name("lib.qyn"));
    // The save dies (SIGXFSZ) in the middle of writing its new file.
    int status = 0;
    ASSERT_TRUE(RunLibraryPeer(Name("lib.qyn"), status));
    // An ordinary exit would mean that the save was not interrupted, and then the comparison of
    // the file would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadDisk(Name("lib.qyn")), before);
    // Opened for writing: the lock of the killed process has gone with it.
    ILibraryPtr lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
    EXPECT_EQ(Dump(*lib), QString::fromUtf8(SavedTree));
    AddDoc(*lib, "e.q3d", "E");
    lib->Save();
    // Checked after a further save: lib.qyn is alone in the folder, so nothing remains of the
    // interrupted one.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(LibraryTest, AWriteErrorAnywhereLeavesTheOldFile)
{
    // The file may not grow past the limit: the save runs out of room at
    // every point of its new file in turn, in the data, the tables or the
    // directory.
    ILibraryPtr lib = MakeLibrary();
    // Every third document has 6000 bytes and the others 300, so the file contains both long
    // streams and small ones that are packed together.
    for (int i = 0; i < 40; ++i)
        AddDoc(*lib, QStringLiteral("Модели\\m%1.q3d").arg(i), QByteArray(i % 3 ? 300 : 6000, char('a' + i % 26)));
    lib->Save();
    lib.reset();
    // Reopened so that the unchanged documents come from the file, as in an ordinary session.
    lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
    const QByteArray before = ReadDisk(Name("lib.qyn"));
    lib->DeleteFile("c.ldw");
    AddDoc(*lib, "big.q3d", QByteArray(9000, 'x'));
    // (The limit holds for the data written since the library was opened
    // too: the first saves fail before they write the file.)
    int failed = 0;
    // Raises the limit by one 512-byte sector at a time. The upper bound lies well above the size
    // the new file needs and keeps the loop from running on for ever.
    for (rlim_t limit = 512; limit < rlim_t(before.size()) + 65536; limit += 512) {
        bool saved = false;
        WithFileSizeLimit(limit, [&] {
            try {
                lib->Save();
                saved = true;
            } catch (const ELibraryError &) {
            }
        });
        if (saved)
            break;
        ++failed;
        // Checked after each failed attempt: the old file is intact, the changes are still pending
        // and no temporary file remains.
        ASSERT_EQ(ReadDisk(Name("lib.qyn")), before) << "limit " << limit;
        ASSERT_TRUE(lib->IsChanged());
        ASSERT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // The new file is larger than the old one, so each limit up to the old size must have failed.
    // Fewer failures would mean that the limit did not bite.
    EXPECT_GT(failed, rlim_t(before.size()) / 512);
    // Shows that the loop ended with a successful save and did not simply run out of limits.
    EXPECT_FALSE(lib->IsChanged());
    lib.reset();
    ILibraryPtr again = GetLibManager().OpenLibrary(Name("lib.qyn"), true);
    EXPECT_FALSE(again->FileExists("c.ldw"));
    EXPECT_EQ(ReadDoc(*again, "big.q3d"), QByteArray(9000, 'x'));
    // Number 39 is divisible by 3 and so has 6000 bytes, filled with the letter at position 39 %
    // 26 = 13, an n.
    EXPECT_EQ(ReadDoc(*again, "Модели\\m39.q3d"), QByteArray(6000, 'a' + 39 % 26));
}

// ---------------------------------------------------------------------------
// A compound file made byte by byte as the format lays it out (512-byte
// sectors, a FAT, a directory, a mini stream for the small tree), as the
// earlier program's files are: the reader is not only reading its own writer.

namespace {

// Little-endian: 0xFFFE is stored as FE FF. The array must already reach past the last byte
// written, here and in Put32.
void Put16(QByteArray &B, int At, uint16_t V)
{
    B[At] = char(V & 0xFF);
    B[At + 1] = char(V >> 8);
}

void Put32(QByteArray &B, int At, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B[At + i] = char((V >> (8 * i)) & 0xFF);
}

// Fills one 128-byte directory entry. Left, Right and Child are entry numbers and Start is a
// sector number; for a small stream it counts mini sectors. Bytes not written here keep the zeros
// of the buffer.
void PutEntry(QByteArray &B, int At, const QString &Name, uint8_t Type, uint32_t Left, uint32_t Right,
              uint32_t Child, uint32_t Start, uint32_t Size)
{
    for (qsizetype i = 0; i < Name.size(); ++i)
        Put16(B, At + int(i) * 2, Name[i].unicode());
    // The length is in bytes and includes a closing zero unit: the 9 characters of File1.q3d give
    // 20.
    Put16(B, At + 64, uint16_t((Name.size() + 1) * 2));
    B[At + 66] = char(Type);
    B[At + 67] = 1;   // black
    Put32(B, At + 68, Left);
    Put32(B, At + 72, Right);
    Put32(B, At + 76, Child);
    Put32(B, At + 116, Start);
    Put32(B, At + 120, Size);
}

// Lays the tree into the mini stream and the document into sectors of its own. The mini stream has
// one sector, so the tree may have 512 bytes at most. The document needs at least 4096 bytes, the
// cutoff written into the header, or a reader would look for it among the mini sectors.
QByteArray HandMadeLibrary(const QByteArray &Tree, const QByteArray &Doc)
{
    constexpr uint32_t Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, None = 0xFFFFFFFF;
    // Rounds up: 5000 bytes need 10 sectors.
    const int docSectors = int((Doc.size() + 511) / 512);
    const int miniSectors = int((Tree.size() + 63) / 64);
    // The header, the four table sectors and the document. With 10 document sectors that makes 15
    // blocks or 7680 bytes.
    QByteArray f(512 * (1 + 4 + docSectors), '\0');
    // Header.
    const uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    Put16(f, 24, 0x3E);
    Put16(f, 26, 3);
    Put16(f, 28, 0xFFFE);
    Put16(f, 30, 9);   // 512-byte sectors
    Put16(f, 32, 6);   // 64-byte mini sectors
    Put32(f, 44, 1);   // FAT sectors
    Put32(f, 48, 1);   // the directory's first sector
    Put32(f, 56, 4096);
    Put32(f, 60, 2);   // the mini FAT's first sector
    Put32(f, 64, 1);
    Put32(f, 68, End);   // no DIFAT sectors
    Put32(f, 76, 0);     // the FAT is sector 0
    // The header has room for 109 FAT sector numbers. The first is set above, and the other 108
    // are marked as unused.
    for (int i = 1; i < 109; ++i)
        Put32(f, 76 + 4 * i, Free);
    // The header takes the first 512 bytes, so sector 0 starts at 512 and the directory in sector
    // 1 at 1024.
    auto sector = [](int n) { return 512 * (n + 1); };
    // FAT: 0 itself, 1 directory, 2 mini FAT, 3 mini stream, 4.. the document.
    for (int i = 0; i < 128; ++i)
        Put32(f, sector(0) + 4 * i, Free);
    Put32(f, sector(0), FatSect);
    Put32(f, sector(0) + 4, End);
    Put32(f, sector(0) + 8, End);
    Put32(f, sector(0) + 12, End);
    // Each entry names the sector that follows: with 10 sectors, 4 leads to 5 and so on up to 13,
    // which ends the chain.
    for (int i = 0; i < docSectors; ++i)
        Put32(f, sector(0) + 4 * (4 + i), i + 1 < docSectors ? uint32_t(5 + i) : End);
    // Mini FAT: the tree's chain.
    for (int i = 0; i < 128; ++i)
        Put32(f, sector(2) + 4 * i, Free);
    for (int i = 0; i < miniSectors; ++i)
        Put32(f, sector(2) + 4 * i, i + 1 < miniSectors ? uint32_t(i + 1) : End);
    // Directory: the root, the document, the tree (a longer name sorts after).
    PutEntry(f, sector(1), "Root Entry", 5, None, None, 1, 3, uint32_t(miniSectors * 64));
    // The root's child is entry 1, the document, whose right sibling is entry 2, the tree. That is
    // the whole search tree of names.
    PutEntry(f, sector(1) + 128, "File1.q3d", 2, None, 2, None, 4, uint32_t(Doc.size()));
    PutEntry(f, sector(1) + 256, "$$Lib_structure$$", 2, None, None, None, 0, uint32_t(Tree.size()));
    PutEntry(f, sector(1) + 384, "", 0, None, None, None, 0, 0);
    // The tree's mini sectors start at 0, so its bytes lie at the very beginning of the mini
    // stream in sector 3.
    std::memcpy(f.data() + sector(3), Tree.constData(), size_t(Tree.size()));
    std::memcpy(f.data() + sector(4), Doc.constData(), size_t(Doc.size()));
    return f;
}

} // namespace

TEST_F(LibraryTest, ReadsACompoundFileMadeByHand)
{
    const QByteArray tree = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<FileSystem>\r\n  <FilesCount>1</FilesCount>\r\n  <Version>81</Version>\r\n"
                            "  <Directory>\r\n    <Name>Модели</Name>\r\n"
                            "    <File>\r\n      <Name>Шкаф.q3d</Name>\r\n      <Storage>File1.q3d</Storage>\r\n    </File>\r\n"
                            "  </Directory>\r\n</FileSystem>\r\n";
    QByteArray doc(5000, '\0');
    for (int i = 0; i < doc.size(); ++i)
        doc[i] = char(i * 7);
    // Keeps the tree within the single mini stream sector that HandMadeLibrary provides.
    ASSERT_LT(tree.size(), 512);
    WriteDisk(Name("hand.qyn"), HandMadeLibrary(tree, doc));
    {
        ILibraryPtr lib = GetLibManager().OpenLibrary(Name("hand.qyn"), false);
        QStringList files;
        lib->GetFiles("Модели", files);
        EXPECT_EQ(files, QStringList{"Шкаф.q3d"});
        // Asks in small letters, so that case-insensitive lookup is tried on a foreign file too.
        EXPECT_EQ(ReadDoc(*lib, "модели\\шкаф.q3d"), doc);
        // Written back by this program, it still holds the same.
        AddDoc(*lib, "Модели\\Стол.q3d", "T");
        lib->Save();
    }
    ILibraryPtr lib = GetLibManager().OpenLibrary(Name("hand.qyn"), true);
    // The document was carried over from the hand-made file into one the library wrote itself, and
    // has to be the same byte for byte.
    EXPECT_EQ(ReadDoc(*lib, "Модели\\Шкаф.q3d"), doc);
    EXPECT_EQ(ReadDoc(*lib, "Модели\\Стол.q3d"), QByteArray("T"));
}

TEST_F(LibraryTest, LookupsFollowEveryChangeOfTheTree)
{
    // Documents are looked up through an index of each folder's children:
    // every change of the tree shows in the next lookup.
    ILibraryPtr lib = MakeLibrary();
    // Each document holds the capital first letter of its name, e.q3d an E, so its content still
    // tells which one it is after a rename or an exchange.
    for (const char *n : {"e.q3d", "f.q3d", "g.q3d"})
        AddDoc(*lib, QStringLiteral("Модели\\") + n, QByteArray(n).toUpper().left(1));
    EXPECT_TRUE(lib->FileExists("модели\\E.Q3D"));
    lib->RenameFile("Модели\\e.q3d", "h.q3d");
    EXPECT_FALSE(lib->FileExists("Модели\\e.q3d"));
    EXPECT_EQ(ReadDoc(*lib, "Модели\\h.q3d"), QByteArray("E"));
    lib->ExchangeObjects("Модели\\f.q3d", "Модели\\g.q3d");
    QStringList files;
    lib->GetFiles("Модели", files);
    // The renamed document keeps its place, and g.q3d and f.q3d have changed theirs. Their
    // contents go with their names, as the next read shows.
    EXPECT_EQ(files, QStringList({"a.q3d", "h.q3d", "g.q3d", "f.q3d"}));
    EXPECT_EQ(ReadDoc(*lib, "Модели\\f.q3d"), QByteArray("F"));
    lib->DeleteFile("Модели\\g.q3d");
    EXPECT_FALSE(lib->FileExists("Модели\\g.q3d"));
    // The name was deleted a moment ago; the lookup has to find the new document and not remember
    // the old answer.
    AddDoc(*lib, "Модели\\g.q3d", "new");
    EXPECT_EQ(ReadDoc(*lib, "Модели\\g.q3d"), QByteArray("new"));
    lib->RenameDirectory("Модели\\Старые", "Новые");
    EXPECT_EQ(ReadDoc(*lib, "Модели\\Новые\\b.q3d"), QByteArray("B"));
    // Reuses the name the folder had before its rename, which must make a second folder and not
    // lead to the renamed one.
    AddDoc(*lib, "Модели\\Старые\\b.q3d", "B2");
    QStringList dirs;
    lib->GetDirectories("Модели", dirs);
    EXPECT_EQ(dirs, QStringList({"Новые", "Старые"}));
    // Sorting reorders the children, so an index by position would now point at other documents.
    lib->SortDirectory("Модели", true);
    EXPECT_EQ(ReadDoc(*lib, "Модели\\h.q3d"), QByteArray("E"));
    lib->Save();
    lib.reset();
    // Unsaved changes are dropped on closing, their lookups with them.
    lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
    lib->DeleteFile("Модели\\h.q3d");
    AddDoc(*lib, "Модели\\x.q3d", "X");
    lib.reset();
    lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
    EXPECT_EQ(ReadDoc(*lib, "Модели\\h.q3d"), QByteArray("E"));
    EXPECT_FALSE(lib->FileExists("Модели\\x.q3d"));
}

TEST_F(LibraryTest, ADamagedEntryOpensTheLibraryAsDamaged)
{
    const QByteArray tree = "<FileSystem><FilesCount>1</FilesCount>"
                            "<File><Name>Шкаф.q3d</Name><Storage>File1.q3d</Storage></File></FileSystem>";
    const QByteArray doc(5000, 'd');
    const QByteArray good = HandMadeLibrary(tree, doc);
    // The directory is sector 1: the root, the document, the tree.
    constexpr int docEntry = 1024 + 128, treeEntry = 1024 + 256;
    // Gives a copy of the good file with one 32-bit field overwritten, so each case differs from a
    // readable file in one spot.
    auto with = [&](int At, uint32_t Value) {
        QByteArray f = good;
        Put32(f, At, Value);
        return f;
    };
    QByteArray noTree = good;
    // Changes the first letter of the tree's element name, so that the library finds a document
    // but no tree.
    Put16(noTree, treeEntry, 'X');
    const struct
    {
        const char *Title;
        QByteArray File;
        const char *Restored;   // what recovery finds
    } cases[] = {
        {"a document of 2 GiB", with(docEntry + 120, 0x80000000u), ""},
        {"a document of another type", with(docEntry + 66, 7), ""},
        {"a link past the directory", with(docEntry + 72, 4000), "LibFile1.q3d=dddd"},
        {"a chain past the file", with(docEntry + 116, 900), ""},
        {"the tree's chain past the mini stream", with(treeEntry + 116, 50), "LibFile1.q3d=dddd"},
        {"no tree beside a document", noTree, "LibFile1.q3d=dddd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        WriteDisk(Name("hand.qyn"), c.File);
        try {
            GetLibManager().OpenLibrary(Name("hand.qyn"), false);
            ADD_FAILURE() << "opened";
        } catch (const ELibraryError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Повреждена структура библиотеки \r\n %1").arg(Name("hand.qyn")));
        }
        // A refused opening must leave the damaged file as it is, for recovery to work on.
        EXPECT_EQ(ReadDisk(Name("hand.qyn")), c.File);
        ILibraryPtr rescue = GetLibManager().CreateLibrary(Name("rescue.qyn"));
        // True also where no document could be recovered, so the dump is what tells the cases
        // apart.
        EXPECT_TRUE(rescue->RestoreLibrary(Name("hand.qyn")));
        // 17 characters are just enough for LibFile1.q3d=dddd; the rest would be more of the 5000
        // bytes of d.
        EXPECT_EQ(Dump(*rescue).left(17), QString::fromUtf8(c.Restored));
    }
}

namespace {

// A file whose FAT takes 237 sectors: 109 named in the header, the rest in
// the DIFAT sector 109, whose link to the next DIFAT sector leads back to
// itself. The FAT says nothing but where the directory (sector 237, the root
// alone) ends.
QByteArray DifatLoopFile()
{
    constexpr uint32_t End = 0xFFFFFFFE, None = 0xFFFFFFFF;
    // The header and 240 sectors, all filled with 0xFF, so each table entry reads as unused unless
    // it is set below.
    QByteArray f(512 * 241, '\xFF');
    const uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memset(f.data(), 0, 76);
    std::memcpy(f.data(), sig, 8);
    Put16(f, 24, 0x3E);
    Put16(f, 26, 3);
    Put16(f, 28, 0xFFFE);
    Put16(f, 30, 9);
    Put16(f, 32, 6);
    // 109 numbers fit into the header and 127 into one DIFAT sector, together 236. The 237th makes
    // a reader follow the link to the next DIFAT sector, which is where the loop lies.
    Put32(f, 44, 237);
    Put32(f, 48, 237);
    Put32(f, 56, 4096);
    Put32(f, 60, End);
    Put32(f, 64, 0);
    Put32(f, 68, 109);
    Put32(f, 72, 2);
    for (int i = 0; i < 109; ++i)
        Put32(f, 76 + 4 * i, uint32_t(i));
    // DIFAT sector 109 starts at 512 * 110 and lists the FAT sectors 110 to 236.
    for (int i = 0; i < 127; ++i)
        Put32(f, 512 * 110 + 4 * i, uint32_t(110 + i));
    // The last four bytes of a DIFAT sector are its link, and here it names the sector itself.
    Put32(f, 512 * 110 + 508, 109);
    // A FAT sector holds 128 entries, so the entry for sector 237 is number 109 of the second one.
    Put32(f, 512 * 2 + 4 * (237 - 128), End);   // in the FAT's second sector (sector 1)
    // Zeros turn the three other entries of the directory sector into unused ones; left at 0xFF
    // they would have an impossible type.
    std::memset(f.data() + 512 * 238, 0, 512);
    PutEntry(f, 512 * 238, "Root Entry", 5, None, None, None, End, 0);
    return f;
}

} // namespace

TEST_F(LibraryTest, ChainsThatLoopOrShareSectorsAreDamaged)
{
    // Every sector has one owner at most. The hand-made file: sector 0 the
    // FAT, 1 the directory, 2 the mini FAT, 3 the mini stream (the tree in
    // mini sectors 0 and 1), 4 to 13 the document.
    const QByteArray tree = "<FileSystem><FilesCount>2</FilesCount>"
                            "<File><Name>Шкаф.q3d</Name><Storage>File1.q3d</Storage></File></FileSystem>";
    // The tree must take exactly two mini sectors of 64 bytes, since one of the cases bends the
    // link between them.
    ASSERT_GT(tree.size(), 64);
    ASSERT_LE(tree.size(), 128);
    QByteArray doc(5000, '\0');
    // Each 512-byte sector is filled with a number of its own, so a document put together from
    // wrong sectors cannot pass for the right one.
    for (int i = 0; i < doc.size(); ++i)
        doc[i] = char(i / 512 + 1);
    const QByteArray good = HandMadeLibrary(tree, doc);
    constexpr uint32_t None = 0xFFFFFFFF;
    // Byte offsets of sectors 0, 1 and 2, each one header's length further than its sector number
    // suggests.
    constexpr int fat = 512, dir = 1024, miniFat = 1536;
    auto with = [&](std::function<void(QByteArray &)> Edit) {
        QByteArray f = good;
        Edit(f);
        return f;
    };
    // Bends one link of a chain: fatEntry(8, 4) makes the document's sectors run 4, 5, 6, 7, 8 and
    // back to 4.
    auto fatEntry = [&](int Sector, uint32_t Next) { return with([=](QByteArray &f) { Put32(f, fat + 4 * Sector, Next); }); };
    // A second document in the spare entry 3, the tree's left child.
    auto second = [&](uint32_t Start, uint32_t Size) {
        return with([=](QByteArray &f) {
            // With 9 characters the name sorts before the longer name of the tree, so it is
            // rightly its left child and the shared sectors are the only thing out of order.
            PutEntry(f, dir + 384, "File2.q3d", 2, None, None, None, Start, Size);
            Put32(f, dir + 256 + 68, 3);
        });
    };
    const struct
    {
        const char *Title;
        QByteArray File;
        bool Refused;   // the file's own tables are damaged: it does not open
    } cases[] = {
        {"a document's chain running back into itself", fatEntry(8, 4), false},
        {"a document's chain running into the directory", fatEntry(12, 1), false},
        {"a document's chain running into the mini stream", fatEntry(12, 3), false},
        {"two documents on one chain", second(4, 5000), false},
        {"a document's chain joining another's", second(6, 4096), false},
        {"the tree's mini chain running back into itself", with([=](QByteArray &f) { Put32(f, miniFat, 0); }), false},
        {"two small documents on one mini chain", second(0, 100), false},
        {"the directory's chain running into the mini FAT", fatEntry(1, 2), true},
        {"the mini FAT's chain running into the directory", fatEntry(2, 1), true},
        {"the mini stream's chain running back into itself",
         with([=](QByteArray &f) {
             // The root's size is raised to 1024 as well, so that a reader needs a second sector
             // and has to follow the link that leads back.
             Put32(f, fat + 4 * 3, 3);
             Put32(f, dir + 120, 1024);
         }),
         true},
        {"a FAT sector that is the directory too",
         with([=](QByteArray &f) {
             // Claims two FAT sectors and puts sector 1, the directory, into the second slot of
             // the header's list at 76 + 4.
             Put32(f, 44, 2);
             Put32(f, 80, 1);
         }),
         true},
        {"a DIFAT running back into itself", DifatLoopFile(), true},
    };
    {
        // The good file is sound, and so is the file of the DIFAT but its loop.
        TLibStorage st;
        st.OpenBytes(good);
        EXPECT_FALSE(st.Damaged());
        QByteArray noLoop = DifatLoopFile();
        // 236 FAT sectors are all named by the header and the one DIFAT sector, so its link is not
        // needed and the same file counts as undamaged.
        Put32(noLoop, 44, 236);
        st.OpenBytes(noLoop);
        EXPECT_FALSE(st.Damaged());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        TLibStorage st;
        // Damage to the file's own tables makes the opening fail. Damage to one stream lets the
        // storage open, flagged as damaged, so that recovery can still get at the others.
        if (c.Refused) {
            EXPECT_THROW(st.OpenBytes(c.File), EStorageError);
        } else {
            ASSERT_NO_THROW(st.OpenBytes(c.File));
            EXPECT_TRUE(st.Damaged());
            // What is still listed reads as it was written.
            if (st.StreamNames().contains("File1.q3d")) {
                EXPECT_EQ(st.ReadAll("File1.q3d"), doc);
            }
        }
        WriteDisk(Name("hand.qyn"), c.File);
        // The library is stricter than the storage: it refuses both kinds and leaves the file
        // alone.
        EXPECT_THROW(GetLibManager().OpenLibrary(Name("hand.qyn"), false), ELibraryError);
        EXPECT_EQ(ReadDisk(Name("hand.qyn")), c.File);
    }
}

TEST_F(LibraryTest, AFileChangedUnderneathIsNeitherReadAsItWasNorWrittenBack)
{
    MakeLibrary().reset();
    {
        ILibraryPtr lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
        AddDoc(*lib, "big.q3d", QByteArray(100000, 'b'));
        // Saved and closed, so that the next opening has to read the large document from the file.
        lib->Save();
    }
    const QByteArray path = QFile::encodeName(Name("lib.qyn"));
    {
        // Shortened by another program: reading what is gone is an error.
        ILibraryPtr lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
        // 20000 bytes cut the file in the middle of the 100000 bytes of big.q3d, while the library
        // has it open.
        ASSERT_EQ(::truncate(path.constData(), 20000), 0);
        EXPECT_ANY_THROW(ReadDoc(*lib, "big.q3d"));
        AddDoc(*lib, "e.q3d", "E");
        // The save must not build a new file from documents it can no longer read; the shortened
        // file keeps its 20000 bytes.
        EXPECT_THROW(lib->Save(), ELibraryError);
        EXPECT_EQ(QFileInfo(Name("lib.qyn")).size(), 20000);
    }
    MakeLibrary().reset();
    ILibraryPtr lib = GetLibManager().OpenLibrary(Name("lib.qyn"), false);
    AddDoc(*lib, "e.q3d", "E");
    // Overwritten in place at the same size, later than it was read.
    QByteArray other = ReadDisk(Name("lib.qyn"));
    // Flips one bit of the last byte: the same size, another content.
    other[other.size() - 1] = char(other[other.size() - 1] ^ 1);
    {
        QFile f(Name("lib.qyn"));
        // ReadWrite does not truncate, so the bytes are overwritten in the same file and neither
        // its size nor its identity changes.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(other);
    }
    // Leaves the access time alone and sets the modification time a minute ahead, so that it
    // surely differs from the one at opening, however coarse the file system's clock is.
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    try {
        lib->Save();
        ADD_FAILURE() << "saved";
    } catch (const ELibraryError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("изменён другой программой"))) << e.Message().toStdString();
    }
    // The other program's bytes stand; the library's own unsaved document is not forced over them.
    EXPECT_EQ(ReadDisk(Name("lib.qyn")), other);
}

// ---------------------------------------------------------------------------
// Older single-file libraries.

namespace {

// One row of the table. In these tests Lev is the depth, and a Tip of 1 makes a folder, 2 an ldw
// document and 3 an frw document.
struct TQyfEntry
{
    QString Name;
    uint16_t Lev, Tip;
    QByteArray Data;
    int32_t A1 = -1, A2 = -1;   // given: taken as they are
};

// Header, the documents' bytes, then the table.
QByteArray QyfFile(const std::vector<TQyfEntry> &Entries)
{
    QByteArray f(260, '\0');
    // The first byte is the length of the text that follows, 27 characters of one byte each.
    const QByteArray sig = char(27) + UnicodeToAnsi(QStringLiteral("*Библиотека Чертежей VORTA*"));
    f.replace(0, sig.size(), sig);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const TQyfEntry &e : Entries) {
        const int32_t a1 = int32_t(f.size());
        f += e.Data;
        // A negative bound stands for the real position of the data. For the first document with
        // two bytes that is 260 to 262, the end lying one past the last byte.
        ranges.push_back({e.A1 >= 0 ? e.A1 : a1, e.A2 >= 0 ? e.A2 : int32_t(f.size())});
    }
    // The last four bytes of the header tell where the table begins, which is known only after the
    // documents are laid down.
    Put32(f, 256, uint32_t(f.size()));
    QByteArray table(2, '\0');
    Put16(table, 0, uint16_t(Entries.size()));
    for (size_t i = 0; i < Entries.size(); ++i) {
        // A row has 268 bytes: 256 for the name with its length byte, two 16-bit numbers and the
        // two ends of the range. The name may therefore have 255 bytes at most.
        QByteArray e(268, '\0');
        const QByteArray name = UnicodeToAnsi(Entries[i].Name);
        e[0] = char(name.size());
        e.replace(1, name.size(), name);
        Put16(e, 256, Entries[i].Lev);
        Put16(e, 258, Entries[i].Tip);
        Put32(e, 260, uint32_t(ranges[i].first));
        Put32(e, 264, uint32_t(ranges[i].second));
        table += e;
    }
    return f + table;
}

} // namespace

TEST_F(LibraryTest, ImportsASingleFileLibrary)
{
    // Entry 0 is never imported itself; here it is no folder, so the sheets
    // of level 1 lie at the top.
    WriteDisk(Name("old.qyf"), QyfFile({
        {"Чертежи", 0, 0, {}},
        {"Лист.ldw", 1, 2, "S1"},
        {"Лист.ldw", 1, 2, "S2"},
        {"Лист.ldw", 1, 2, "S3"},
        {"Узлы", 1, 1, {}},
        {"Фасад", 2, 3, "F1"},
        {"План: 1/2", 2, 2, "P"},
        {"Заметка", 1, 9, "skipped"},
        {"Стол.ldw", 1, 2, "T"},
    }));
    ILibraryPtr lib = GetLibManager().CreateLibrary(Name("lib.qyn"));
    AddDoc(*lib, "Стол.ldw", "old");
    lib->Save();
    lib->LoadLibraryFromQYF(Name("old.qyf"));
    // The import saves by itself, so no change is left pending.
    EXPECT_FALSE(lib->IsChanged());
    // A name repeated within the import gets Копия and then Копия (2) in front, while one that the
    // library had before gets a number, Стол1. A colon and a slash turn into underscores, missing
    // extensions follow the kind, and kind 9 is passed over.
    EXPECT_EQ(Dump(*lib), QStringLiteral("Стол.ldw=old Лист.ldw=S1 Копия Лист.ldw=S2 Копия (2) Лист.ldw=S3 [Узлы] "
                                         "Узлы\\Фасад.frw=F1 Узлы\\План_ 1_2.ldw=P Стол1.ldw=T"));
    // A folder as entry 0 holds what follows at a deeper level.
    WriteDisk(Name("old.qyf"), QyfFile({{"Корень", 0, 1, {}}, {"x", 1, 2, "X"}, {"y", 0, 2, "Y"}}));
    lib->LoadLibraryFromQYF(Name("old.qyf"));
    QStringList files;
    lib->GetFiles("Корень", files);
    EXPECT_EQ(files, QStringList{"x.ldw"});
    // Level 0 again leaves the folder, so y lies at the top and not in Корень.
    EXPECT_TRUE(lib->FileExists("y.ldw"));
}

TEST_F(LibraryTest, DamagedSingleFileLibrariesImportNothing)
{
    // Three rows at the end of the file, so the row count stands 3 * 268 + 2 bytes before the end.
    // The cases below use that to patch it.
    const QByteArray good = QyfFile({{"root", 0, 1, {}}, {"a.ldw", 1, 2, "A"}, {"b.ldw", 1, 2, "B"}});
    QByteArray otherSignature = good;
    otherSignature[5] = 'x';
    QByteArray offsetBeyond = good;
    // The table would begin where the file ends, without even room for the row count.
    Put32(offsetBeyond, 256, uint32_t(good.size()));
    QByteArray noEntries = good;
    Put16(noEntries, int(good.size() - 3 * 268 - 2), 0);
    QByteArray tooManyEntries = good;
    // Four rows are claimed where three follow.
    Put16(tooManyEntries, int(good.size() - 3 * 268 - 2), 4);
    const struct
    {
        const char *Title;
        QByteArray File;
    } cases[] = {
        {"shorter than its header", good.left(200)},
        {"another first string", otherSignature},
        {"table beyond the end", offsetBeyond},
        {"no entries", noEntries},
        {"more entries than the file holds", tooManyEntries},
        {"an empty range", QyfFile({{"root", 0, 1, {}}, {"a.ldw", 1, 2, "A"}, {"b.ldw", 1, 2, {}, 300, 300}})},
        {"a reversed range", QyfFile({{"root", 0, 1, {}}, {"a.ldw", 1, 2, "A"}, {"b.ldw", 1, 2, {}, 262, 261}})},
        {"a range past the end", QyfFile({{"root", 0, 1, {}}, {"a.ldw", 1, 2, "A"}, {"b.ldw", 1, 2, {}, 261, 1 << 30}})},
        {"a range before the start", QyfFile({{"root", 0, 1, {}}, {"a.ldw", 1, 2, "A"}, {"b.ldw", 1, 2, {}, -5, 3}})},
    };
    // One library serves all the cases, so anything that a failed import left behind would show up
    // in the next dump as well.
    ILibraryPtr lib = GetLibManager().CreateLibrary(Name("lib.qyn"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        WriteDisk(Name("old.qyf"), c.File);
        try {
            lib->LoadLibraryFromQYF(Name("old.qyf"));
            ADD_FAILURE();
        } catch (const ELibraryError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в структуре файла %1").arg(Name("old.qyf")));
        }
        EXPECT_FALSE(lib->IsChanged());
        // In the cases with a bad range the row before it is sound, yet it is not imported either:
        // the table is checked as a whole before anything is added.
        EXPECT_EQ(Dump(*lib), QString());
    }
}

// ---------------------------------------------------------------------------
// Recovery of the documents of a library whose tree is lost.

TEST_F(LibraryTest, RestoresDocumentsOfADamagedLibrary)
{
    TLibStorage raw;
    // The tree breaks off in the middle of a tag, while the documents themselves are whole.
    raw.Create(Name("broken.qyn"), {{"$$Lib_structure$$", "<FileSystem><Dir"},
                                    {"File1.frw", "W"},
                                    {"File2.LDW", "L"},
                                    {"File3.q3d", "Q"},
                                    {"File4", "N"},
                                    {"File5.fr3d", "R"}});
    raw.Close();
    EXPECT_THROW(GetLibManager().OpenLibrary(Name("broken.qyn"), false), ELibraryError);
    ILibraryPtr lib = GetLibManager().CreateLibrary(Name("lib.qyn"));
    EXPECT_TRUE(lib->RestoreLibrary(Name("broken.qyn")));
    EXPECT_FALSE(lib->IsChanged());
    // Names are lost with the tree, so documents are numbered afresh. They come grouped by
    // extension, q3d, ldw, fr3d, frw and then the one without, and the number runs on across the
    // groups. LDW is written in small letters.
    EXPECT_EQ(Dump(*lib), QStringLiteral("LibFile1.q3d=Q LibFile2.ldw=L LibFile3.fr3d=R LibFile4.frw=W LibFile5=N"));
    EXPECT_THROW(lib->RestoreLibrary(Name("none.qyn")), ELibraryError);
}

TEST_F(LibraryTest, ExtractsDocumentsToDisk)
{
    ILibraryPtr lib = MakeLibrary();
    AddDoc(*lib, "Модели\\..", "up");
    // The last argument asks for subfolders too, which is how Старые appears on disk.
    lib->ExtractFilesFromDir("Модели", Name("out"), true);
    EXPECT_EQ(ReadDisk(Name("out/a.q3d")), QByteArray("A"));
    EXPECT_EQ(ReadDisk(Name("out/Старые/b.q3d")), QByteArray("B"));
    // A name that would lead out of the folder stays inside it.
    EXPECT_EQ(ReadDisk(Name("out/_")), QByteArray("up"));
    lib->ExtractFile("c.ldw", Name("c.ldw"));
    EXPECT_EQ(ReadDisk(Name("c.ldw")), QByteArray("C"));
    // A missing document or folder is an error and not an empty result.
    EXPECT_THROW(lib->ExtractFile("нет.ldw", Name("x")), ELibraryError);
    EXPECT_THROW(lib->ExtractFilesFromDir("Нет", Name("x"), true), ELibraryError);
}

TEST_F(LibraryTest, MovesAndCopiesBetweenLibraries)
{
    ILibraryPtr lib = MakeLibrary();
    ILibraryPtr other = GetLibManager().CreateLibrary(Name("other.qyn"));
    const QString sep = QLatin1String(LibPathSeparator);
    // The last argument keeps the source: c.ldw is still in the first library afterwards, while
    // d.ldw, moved with false, is gone from its old place.
    lib->MoveFile("c.ldw", Name("other.qyn") + sep + "Листы\\c.ldw", true);
    lib->MoveFile("d.ldw", "Модели\\d.ldw", false);
    // The target was given by its path name, yet the document shows in the library held here, as
    // the manager hands out the same object for an open file.
    EXPECT_EQ(Dump(*other), QStringLiteral("[Листы] Листы\\c.ldw=C"));
    EXPECT_EQ(Dump(*lib), QStringLiteral("[Модели] Модели\\a.q3d=A [Модели\\Старые] Модели\\Старые\\b.q3d=B "
                                         "Модели\\d.ldw=D c.ldw=C"));
    // Asked before a document of the target is overwritten.
    QString asked;
    // The question is put with the path inside the target library, and answering true lets the
    // document be overwritten.
    lib->MoveFile("Модели\\a.q3d", "c.ldw", false, [&](ILibrary *, const QString &p) {
        asked = p;
        return true;
    });
    EXPECT_EQ(asked, QStringLiteral("c.ldw"));
    EXPECT_EQ(ReadDoc(*lib, "c.ldw"), QByteArray("A"));
    EXPECT_FALSE(lib->FileExists("Модели\\a.q3d"));
    // A missing target library is not created on the way.
    EXPECT_THROW(lib->MoveFile("c.ldw", Name("none.qyn") + sep + "c.ldw", false), ELibraryError);
}

TEST_F(LibraryTest, SavesInARowKeepEveryDocument)
{
    // After a save the library goes on reading unchanged documents from the
    // file it opened, until what it wrote since outgrows a quarter of it;
    // either way every document reads as last written, here and on disk.
    ILibraryPtr lib = MakeLibrary();
    AddDoc(*lib, "big.q3d", QByteArray(20000, 'b'));
    lib->Save();
    const QByteArray big(20000, 'b');
    QString expected = QString::fromUtf8(SavedTree) + " big.q3d=" + QString::fromLatin1(big);
    // Takes the expected text by reference, so each call compares with the state of that moment.
    // The disk is read from a copy in memory, past the library's lock.
    auto check = [&] {
        EXPECT_EQ(Dump(*lib), expected);
        TLibStorage disk;
        disk.OpenBytes(ReadDisk(Name("lib.qyn")));
        // The tree and five documents; a save that kept superseded elements would have more.
        EXPECT_EQ(disk.StreamNames().size(), 6);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            auto s = lib->GetFileStream("c.ldw", fmCreate);
            s->WriteBuffer("C2", 2);
        }
        expected.replace(QStringLiteral("c.ldw=C"), QStringLiteral("c.ldw=C2"));
        lib->Save();
        check();
        {
            auto s = lib->GetFileStream("c.ldw", fmOpenReadWrite);
            // This mode keeps the content, so after going to the end the byte is appended and C2
            // becomes C2+.
            s->Seek(0, TSeekOrigin::soEnd);
            s->WriteBuffer("+", 1);
        }
        expected.replace(QStringLiteral("c.ldw=C2"), QStringLiteral("c.ldw=C2+"));
        lib->Save();
        check();
        // Back to the single letter, so the next round starts from the same text and its first
        // replacement matches again.
        expected.replace(QStringLiteral("c.ldw=C2+"), QStringLiteral("c.ldw=C"));
        {
            auto s = lib->GetFileStream("c.ldw", fmCreate);
            s->WriteBuffer("C", 1);
        }
        // A large change: the library reads its new file from then on.
        {
            auto s = lib->GetFileStream("d.ldw", fmCreate);
            // Longer by one byte each round, so that the result of an earlier round cannot pass
            // for the current one.
            const QByteArray d(30000 + round, 'd');
            s->WriteBuffer(d.constData(), d.size());
            // In round 0 the document is still the capital D, which the line below replaces. From
            // round 1 on it is a run of small letters, which this pattern matches, so one of the
            // two lines applies each time.
            expected.replace(QRegularExpression("d\\.ldw=d* "), QStringLiteral("d.ldw=") + QString::fromLatin1(d) + " ");
            expected.replace(QStringLiteral("d.ldw=D "), QStringLiteral("d.ldw=") + QString::fromLatin1(d) + " ");
        }
        lib->Save();
        check();
    }
    lib.reset();
    lib = GetLibManager().OpenLibrary(Name("lib.qyn"), true);
    check();
}

TEST_F(LibraryTest, PrintsTheSheetsThroughTheTemporaryFolder)
{
    ILibraryPtr lib = MakeLibrary();
    AddDoc(*lib, "Модели\\Старые\\e.LDW", "E");
    const QString temp = Name("temp");
    QDir().mkpath(temp);
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Sends the print files into the test's own folder, where they can be read back. The old value
    // is put back after the calls.
    qputenv("TMPDIR", temp.toUtf8());
    // A print program that cannot be started still gets its files ready.
    WriteDisk(Name("print"), "not a program");
    // The file exists but is no program, while the next name does not exist at all. Neither call
    // may raise an error, and both must leave the files ready.
    lib->PrintLibrary(Name("print"));
    lib->PrintLibrary(Name("no-such-program"));
    qputenv("TMPDIR", oldTemp);
    // Subfolders before the files of a folder.
    EXPECT_EQ(ReadDisk(temp + "/VortaPrintFile1.ldw"), QByteArray("E"));
    EXPECT_EQ(ReadDisk(temp + "/VortaPrintFile2.ldw"), QByteArray("C"));
    EXPECT_EQ(ReadDisk(temp + "/VortaPrintFile3.ldw"), QByteArray("D"));
    EXPECT_EQ(ReadDisk(temp + "/VortaPrintFiles.txt"),
              (temp + "/VortaPrintFile1.ldw\r\n" + temp + "/VortaPrintFile2.ldw\r\n" + temp + "/VortaPrintFile3.ldw\r\n").toUtf8());
}

// ---------------------------------------------------------------------------
// The compound file under a library: directories of any size and shape.

namespace {

uint32_t Get32(const QByteArray &B, qsizetype At)
{
    uint32_t v = 0;
    // Builds the value from the highest byte down. The cast to uint8_t keeps bytes above 0x7F from
    // being widened as negative numbers.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(B[At + i]);
    return v;
}

// The file offsets of the directory entries of a file with 512-byte sectors.
std::vector<qsizetype> EntryOffsets(const QByteArray &F)
{
    std::vector<uint32_t> fatSectors;
    const uint32_t fatCount = Get32(F, 44);
    for (uint32_t i = 0; i < fatCount && i < 109; ++i)
        fatSectors.push_back(Get32(F, 76 + 4 * i));
    // Beyond 109 FAT sectors the numbers go on in DIFAT sectors, 127 in each, with the link to the
    // next one in the last four bytes. The count and not the link ends the loop.
    for (uint32_t d = Get32(F, 68); fatSectors.size() < fatCount; d = Get32(F, 512 * (d + 1) + 508))
        for (int i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(F, 512 * (d + 1) + 4 * i));
    std::vector<uint32_t> fat;
    for (uint32_t s : fatSectors)
        for (int i = 0; i < 128; ++i)
            fat.push_back(Get32(F, 512 * (s + 1) + 4 * i));
    std::vector<qsizetype> out;
    for (uint32_t s = Get32(F, 48); s != 0xFFFFFFFE; s = fat[s])
        for (int i = 0; i < 4; ++i)
            out.push_back(512 * (s + 1) + 128 * i);
    return out;
}

// The depth of the tree of the root's children.
int RootTreeDepth(const QByteArray &F)
{
    const std::vector<qsizetype> at = EntryOffsets(F);
    int depth = 0;
    // Keeps its own stack, because the chain tested below is 40000 entries deep, which could be
    // too much for recursion.
    std::vector<std::pair<uint32_t, int>> stack{{Get32(F, at[0] + 76), 1}};
    while (!stack.empty()) {
        const auto [id, d] = stack.back();
        stack.pop_back();
        if (id == 0xFFFFFFFF)
            continue;
        depth = std::max(depth, d);
        stack.push_back({Get32(F, at[id] + 68), d + 1});
        stack.push_back({Get32(F, at[id] + 72), d + 1});
    }
    return depth;
}

} // namespace

TEST(LibStorage, ManyElementsAreWrittenAsABalancedTreeAndReadInAnyShape)
{
    constexpr int count = 40000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many.qyn"));
    {
        TLibStorage st;
        st.Create(file);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("File%1.q3d").arg(i);
            st.CreateStream(name);
            const QByteArray data = QByteArray::number(i);
            st.WriteAt(name, 0, data.constData(), data.size());
        }
        st.Commit();
    }
    QByteArray f = ReadDisk(file);
    // A chain would need a depth of 40000, so this bound proves that the writer balances its tree.
    EXPECT_LE(RootTreeDepth(f), 17);   // 2^16 > count + 1
    // The same elements in a chain one entry deep per element, each the
    // right child of the one before, as files written earlier have them.
    const std::vector<qsizetype> at = EntryOffsets(f);
    std::vector<uint32_t> ids;
    // Starts after the root entry and takes the entries of type 2, the streams, passing over
    // unused ones at the end of the last sector.
    for (uint32_t i = 1; i < at.size(); ++i)
        if (f[at[i] + 66] == 2)
            ids.push_back(i);
    ASSERT_EQ(ids.size(), size_t(count));
    // The root now leads to the first stream, and the loop hangs each next one to the right of the
    // one before, without any left children.
    Put32(f, int(at[0] + 76), ids[0]);
    for (size_t i = 0; i < ids.size(); ++i) {
        Put32(f, int(at[ids[i]] + 68), 0xFFFFFFFF);
        Put32(f, int(at[ids[i]] + 72), i + 1 < ids.size() ? ids[i + 1] : 0xFFFFFFFF);
    }
    // Makes sure that the rearranged bytes really have the extreme shape before the reader is
    // tried on them.
    ASSERT_EQ(RootTreeDepth(f), count);
    WriteDisk(file, f);
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
        TLibStorage st;
        // The second argument of Open is true because a deletion is committed below; the openings
        // here that only read pass false.
        if (fromMemory)
            st.OpenBytes(f);
        else
            st.Open(file, true);
        EXPECT_FALSE(st.Damaged());
        EXPECT_EQ(st.StreamNames().size(), count);
        // Looks the streams up in other letters than they were written in, at both ends and in the
        // middle.
        for (int i : {0, 1, 12345, count - 1})
            EXPECT_EQ(st.ReadAll(QStringLiteral("file%1.Q3D").arg(i)), QByteArray::number(i));
        if (!fromMemory) {
            st.Delete(QStringLiteral("File7.q3d"));
            st.Commit();
            // A commit lays the directory out afresh, so the chain is balanced again after a
            // single deletion.
            EXPECT_LE(RootTreeDepth(ReadDisk(file)), 17);
        }
    }
    TLibStorage st;
    st.Open(file, false);
    // One less than before, from the deletion in the pass that worked on the file.
    EXPECT_EQ(st.StreamNames().size(), count - 1);
    EXPECT_EQ(st.ReadAll(QStringLiteral("File39999.q3d")), QByteArray("39999"));
}

TEST(LibStorage, DirectoriesThatLoopOrBranchIntoThemselvesAreDamaged)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("few.qyn"));
    {
        TLibStorage st;
        st.Create(file, {{"a", "1"}, {"bb", "2"}, {"ccc", "3"}});
    }
    const QByteArray good = ReadDisk(file);
    const std::vector<qsizetype> at = EntryOffsets(good);
    // The tree's root is "bb" (entry 2), "a" its left, "ccc" its right.
    ASSERT_EQ(Get32(good, at[0] + 76), 2u);
    const struct
    {
        const char *Title;
        // Field is the offset inside the entry: 68 is the left link, 72 the right one and 76 the
        // child.
        int Entry, Field;
        uint32_t Value;
        // How many streams can still be reached. When bb names itself as its left child, a is lost
        // and 2 remain; the other cases lose none.
        int Readable;
        bool Damaged;
    } cases[] = {
        {"a child that leads back to the root of the tree", 3, 72, 2, 3, true},
        {"a child that is its own parent", 2, 68, 2, 2, true},
        {"a link to the root entry", 1, 68, 0, 3, true},
        {"a link past the directory", 1, 72, 100000, 3, true},
        {"a stream with children (not followed)", 1, 76, 3, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        QByteArray f = good;
        Put32(f, int(at[c.Entry] + c.Field), c.Value);
        TLibStorage st;
        st.OpenBytes(f);
        EXPECT_EQ(st.StreamNames().size(), c.Readable);
        EXPECT_EQ(st.Damaged(), c.Damaged);
    }
}

namespace {

// The format's comparison of sibling names, as another reader has it: the
// shorter name first, then each UTF-16 code unit upper-cased on its own.
QString FormatKey(const QString &Name)
{
    QString key;
    for (QChar c : Name) {
        // Surrogates stay as they are, because the comparison works on single 16-bit units. The
        // mapping is one to one, so ß does not grow into SS and the length of a name never
        // changes.
        const char32_t u = QChar::isSurrogate(c.unicode()) ? c.unicode() : QChar::toUpper(char32_t(c.unicode()));
        key += u > 0xFFFF ? c : QChar(char16_t(u));
    }
    return key;
}

int FormatCompare(const QString &A, const QString &B)
{
    // Length decides first, so zz sorts before abc whatever the letters are.
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    const QString a = FormatKey(A), b = FormatKey(B);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    return 0;
}

QString EntryName(const QByteArray &F, qsizetype At)
{
    // The stored length is in bytes and counts the closing zero: 20 gives 20 / 2 - 1 = 9
    // characters.
    const int units = (uint8_t(F[At + 64]) | uint8_t(F[At + 65]) << 8) / 2 - 1;
    QString name;
    for (int i = 0; i < units; ++i)
        name += QChar(char16_t(uint8_t(F[At + 2 * i]) | uint8_t(F[At + 2 * i + 1]) << 8));
    return name;
}

} // namespace

TEST(LibStorage, SiblingsAreATreeInTheFormatsOrderOfNames)
{
    // Names that upper-case to another length ("ß" to "SS") or through a
    // whole code point (a surrogate pair), of one length in any case, and
    // many siblings.
    QStringList names = {"a", "B", "Straße", "STRASSE", "strasse1", "Ёлка", "ёжИк", "µ", "Ÿ1", "ÿ2", "ǅ", "z",
                         QString::fromUtf8("x\xF0\x90\x90\xA8"), QString::fromUtf8("x\xF0\x90\x90\x80"), "Zz", "zZa"};
    // Names alternate between a small and a capital first letter, so an order that minded case
    // would put them in other places.
    for (int i = 0; i < 150; ++i)
        names << QStringLiteral("%1oc%2").arg(i % 2 ? "D" : "d").arg(i);
    std::vector<std::pair<QString, QByteArray>> streams;
    // Each stream holds its own name, so mixing up two streams shows in the content.
    for (const QString &n : names)
        streams.push_back({n, n.toUtf8()});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("names.qyn"));
    {
        TLibStorage st;
        st.Create(file, streams);
    }
    const QByteArray f = ReadDisk(file);
    const std::vector<qsizetype> at = EntryOffsets(f);
    // Each name is found by descending from the root's child.
    const uint32_t top = Get32(f, at[0] + 76);
    for (const QString &n : names) {
        SCOPED_TRACE(n.toStdString());
        uint32_t id = top;
        int steps = 0;
        // The step limit ends the search if the links should loop; a balanced tree of this size
        // needs far fewer.
        while (id != 0xFFFFFFFF && steps++ < 64) {
            // Goes down as a foreign reader would, left for smaller and right for greater. If the
            // writer ordered names by another rule, the search would run into an empty link.
            const int c = FormatCompare(n, EntryName(f, at[id]));
            if (c == 0)
                break;
            id = Get32(f, at[id] + (c < 0 ? 68 : 72));
        }
        ASSERT_NE(id, 0xFFFFFFFF);
        // The comparison ignores case, so this also makes sure that the name is stored in the
        // letters it was given in.
        EXPECT_EQ(EntryName(f, at[id]), n);
    }
    // A red-black tree: a black root, no red node with a red child, as many
    // black nodes on every path down.
    EXPECT_EQ(f[at[top] + 67], 1);
    // Set by the first path that reaches an empty link; every later path must have as many black
    // entries.
    int blackHeight = -1;
    std::function<void(uint32_t, bool, int)> walk = [&](uint32_t Id, bool ParentRed, int Blacks) {
        if (Id == 0xFFFFFFFF) {
            if (blackHeight < 0)
                blackHeight = Blacks;
            EXPECT_EQ(Blacks, blackHeight);
            return;
        }
        // In the byte after the type, 0 stands for red and 1 for black.
        const bool red = f[at[Id] + 67] == 0;
        EXPECT_FALSE(red && ParentRed) << EntryName(f, at[Id]).toStdString();
        walk(Get32(f, at[Id] + 68), red, Blacks + (red ? 0 : 1));
        walk(Get32(f, at[Id] + 72), red, Blacks + (red ? 0 : 1));
    };
    walk(top, false, 0);
    // Read back by any case of the name, each with its own bytes.
    TLibStorage st;
    st.Open(file, false);
    EXPECT_EQ(st.StreamNames().size(), names.size());
    for (const QString &n : names)
        EXPECT_EQ(st.ReadAll(FormatKey(n)), n.toUtf8()) << n.toStdString();
    EXPECT_EQ(st.ReadAll("straße"), QString("Straße").toUtf8());
    // One character longer than a stored name, so a lookup that compared only a common beginning
    // would wrongly find it.
    EXPECT_FALSE(st.Exists("ёжик1"));
}
