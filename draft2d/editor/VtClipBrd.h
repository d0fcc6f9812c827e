// The private clipboard: drafting elements and 3D objects moved between
// drafting windows and between running programs through the system
// clipboard, under two private formats of their own:
//   "Vorta FRW": drafting elements as the record body of a fragment file
//     (version 100) after their base point and the sheet scale they were
//     copied at (three little-endian Doubles);
//   "Vorta 3d objects": 3D objects as a native model document with the
//     insertion point "Pos" and the camera, protected with a password that
//     only the running program knows.
// Each write replaces the whole clipboard. Main thread only.
#pragma once

#include "geometry/Geometry3D.h"
#include "platform/SysUtils.h"

#include <QString>

#include <memory>

class T2DElemList;
class TDesigner3D;
class TList3D;
class TMemoryStream;
class TOblBufer;
class TStream;
struct Pnt;

class EClipboardError : public Exception
{
public:
    using Exception::Exception;
};

// The private formats (0: none).
enum TExtClipFormat : int { cfExtNone = 0, cfExt3DObjects = 1, cfExtFRW = 2 };

// The clipboard's MIME type of a private format, named from the format's name.
QString ExtClipboardMimeType(TExtClipFormat Format);
// Registers both formats (the 3D one first); once at start-up, before any
// window exists; again changes nothing.
void RegisterExtClipboardFormats();
// The running program's password of the 3D format: 8 hexadecimal digits,
// random per run.
QByteArray ExtClipboardPassword();

// The "Vorta FRW" payload without the clipboard. Reading: the base point
// and scale, then the records until the end (trailing zero bytes are
// ignored) appended to Buffer; true when they read without error (else the
// reader's error is the pending error text). A payload shorter than its 24
// bytes of header raises EReadError.
void WriteExtClipFRW(TStream &Data, const TOblBufer &Buffer, const Pnt &Base, double Scale);
bool ReadExtClipFRW(TStream &Data, TOblBufer &Buffer, Pnt &Base, double &Scale);

class TExtClipboard
{
public:
    TExtClipboard();
    // Frees pending data without writing it.
    ~TExtClipboard();
    TExtClipboard(const TExtClipboard &) = delete;
    TExtClipboard &operator=(const TExtClipboard &) = delete;

    bool Is3DAvailable() const;
    bool IsFRWAvailable() const;
    bool Is2DAvailable() const { return IsFRWAvailable(); }
    bool IsFRWor3DAvailable() const { return Is3DAvailable() || IsFRWAvailable(); }

    // The elements of Buffer with the fragment base point (command point 3)
    // and the sheet scale; an empty buffer answers false and leaves the
    // clipboard as it was.
    bool SaveObjectsFRW(const TOblBufer &Buffer);
    // Buffer refilled from the clipboard: the base point goes to command
    // point 3; annotations copied at another scale are rescaled (the user is
    // asked whether text heights follow when there are texts). True when the
    // records read without error; a damaged record stream leaves its error
    // in the pending error text. Clipboard errors are shown (false).
    bool LoadObjectsFRW(TOblBufer &Buffer);
    // A 2D element list as FRW data with base point (0, 0).
    void SaveObjects2D(const T2DElemList &List);
    // FRW data appended to List, moved so that its base point is the origin.
    void LoadObjects2D(T2DElemList &List);
    // The objects in world coordinates, the designer's camera and Pos.
    void SaveObjects3D(TDesigner3D &Designer, const TList3D &Objects, const TVector3d &Pos);
    // The objects appended to Objects (the caller owns them), moved by -Pos;
    // the camera loaded when LoadCamera. A document of another program
    // instance or a damaged one raises.
    void LoadObjects3D(TDesigner3D &Designer, TList3D &Objects, bool LoadCamera);

    static void ShowClipboardError(const EClipboardError &E);

private:
    void FetchClipData(TExtClipFormat Format);
    void FlushClipData(TExtClipFormat Format);
    std::unique_ptr<TMemoryStream> FClipData;
};

// The program's one private clipboard (made on first use).
TExtClipboard &ExtClipboard();
