// Seeds of fuzz_draftlegacy: legacy panel, item and assembly records of
// every layout, written by the records' own writers. Used by make_corpus.
#pragma once

#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebD.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QByteArray>

#include <functional>
#include <utility>
#include <vector>

// The target's input: the mode byte (bits 0-1 the record kind: panel, panel
// of the old layout, item, assembly), the version index byte (FuzzLegacyVersions),
// then the record. Nested records are a Word 1, an Int32 32 and a segment.
inline constexpr int FuzzLegacyVersions[] = {50, 55, 60, 61, 65, 70, 71, 75, 76, 100};

// Runs Write once over an empty memory stream and returns all that was written, so the order of
// the calls inside Write is the byte layout of the record.
inline QByteArray FuzzLegacyBytes(const std::function<void(TVtStreamWrapper &)> &Write)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    Write(w);
    return ms.ToByteArray();
}

// Count has to agree with the count the enclosing record announces, or the fields after it are
// read from the wrong place. Count 2 gives the segments (0,0)-(100,0) and (0,1)-(100,1).
inline void FuzzLegacyNested(TVtStreamWrapper &W, int Count)
{
    for (int i = 0; i < Count; ++i) {
        W.WriteWord(1);
        W.WriteInteger(32);
        LIN{{0, double(i)}, {100, double(i)}}.SaveTo(W);
    }
}

inline std::vector<std::pair<const char *, QByteArray>> LegacyRecordSeeds()
{
    std::vector<std::pair<const char *, QByteArray>> seeds;
    // Puts the two selector bytes before the body. VersionIndex is a position in
    // FuzzLegacyVersions, not a version: "panel-76" starts with bytes 0 and 8, and entry 8 of the
    // table is 76. Inserting a version in the middle of the table would change what the existing
    // seeds mean.
    auto put = [&](const char *Name, int Kind, int VersionIndex, const QByteArray &Body) {
        seeds.emplace_back(Name, QByteArray(1, char(Kind)) + QByteArray(1, char(VersionIndex)) + Body);
    };
    // A panel of version 76 with a fastener (holes, parameters), a band, a
    // material, a groove, a facing and the extra parameters.
    const QByteArray panel76 = FuzzLegacyBytes([](TVtStreamWrapper &w) {
        TblockMFile h;
        h.Nomer = 1;
        h.Tip = 1;
        h.X = 400;
        h.Y = 600;
        h.Z = 16;
        // These numbers describe what follows the head, so they change together with the writes
        // below; the 4 equals the number of nested records after the name.
        h.dlina = {1, 0, 4, 0, 1, 0, 0, 0, 0, 1, 0};
        h.SaveTo(w);
        w.WriteShortString(QStringLiteral("Боковина"));
        FuzzLegacyNested(w, 4);
        TKrepegFile k;
        k.nom = 3;
        k.txt = QStringLiteral("Шкант");
        // dlOB is 1 and exactly one nested record follows the saved fitting; the band below keeps
        // the same pairing.
        k.dlOB = 1;
        k.SaveTo(w);
        FuzzLegacyNested(w, 1);
        TmaspntOtw holes;
        holes.AddOK(Pnt{5, 5}, false, 8, 30, 0, 0, false, true, k.txt, 0, 1);
        holes.SaveToFile(w);
        // A count of 2, then its two doubles.
        w.WriteInteger(2);
        w.WriteDouble(1);
        w.WriteDouble(2);
        TKrepegFile band;
        band.txt = QStringLiteral("ПВХ|2");
        band.dlOB = 1;
        band.SaveTo(w);
        FuzzLegacyNested(w, 1);
        TParamM m;
        m.imj = QStringLiteral("ЛДСП");
        m.tl = 16;
        m.SaveTo(w);
        w.WriteInteger(2);
        w.WriteInteger(1);
        TParamPazPanel g;
        g.ImjP = QStringLiteral("Паз=Контур");
        g.SaveTo(w);
        w.WriteInteger(0);   // Filenka
        for (int i = 0; i < 3; ++i) {
            w.WriteInteger(1);
            FuzzLegacyNested(w, 1);
        }
        w.WriteAlf4(QStringLiteral("QVPL"));
        w.WriteInteger(1);
        w.WriteBoolean(true);
        Pnt3{}.SaveTo(w);
        m.SaveTo(w);
        w.WriteInteger(2);
        w.WriteShortString(QStringLiteral("W"));
        w.WriteInteger(0);
        // Built only so that its extra parameters can be written with their initial values.
        TBlockM defaults(1, {});
        defaults.DopParamPanel.SaveFile(w);
    });
    put("panel-76", 0, 8, panel76);
    // The same bytes read as other versions go their own ways through them.
    put("panel-76-as-65", 0, 4, panel76);
    put("panel-76-as-70", 0, 5, panel76);
    // Only the body is halved; put still adds both selector bytes, so the reader gets a valid kind
    // and version and runs out of data inside the record.
    put("panel-cut", 0, 8, panel76.left(panel76.size() / 2));
    const QByteArray panel50 = FuzzLegacyBytes([](TVtStreamWrapper &w) {
        TblockMFile h;
        h.Nomer = -1;
        h.Tip = 5;
        h.dlina = {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0};
        h.SaveTo(w);
        FuzzLegacyNested(w, 2);
        TKrepegFile k;
        k.Tipkr = 9;
        k.txt = QStringLiteral("Шканты 8*30 мм)");
        k.SaveTo(w);
        TParamM m;
        m.SaveTo(w);
    });
    put("panel-50-negative", 0, 0, panel50);
    const QByteArray old = FuzzLegacyBytes([](TVtStreamWrapper &w) {
        TblockMFileO h;
        h.Nomer = 2;
        h.Tip = 3;
        h.imj = QStringLiteral("ДВП");
        // The counts match the writes below: 4 for the four nested records, then 1 and 1 for the
        // two fittings of the loop, each of which has dlOB 1 and one nested record.
        h.dlina0 = 4;
        h.dlOblUgol = 1;
        h.dlOblRasklad = 1;
        h.SaveTo(w);
        FuzzLegacyNested(w, 4);
        for (int i = 0; i < 2; ++i) {
            TKrepegFileOld k;
            // The lowest Int32, so code that negates or subtracts from the number meets its
            // extreme.
            k.nom = INT32_MIN;
            k.dlOB = 1;
            k.SaveTo(w);
            FuzzLegacyNested(w, 1);
        }
    });
    put("panel-old", 1, 2, old);
    TVtFurniture f(1, 2, 3);
    f.imjf = QStringLiteral("Ручка");
    f.MasParam.push_back(128);
    // SaveToFile writes six bytes ahead of the part this input needs; mid(6) drops them, and the
    // seed's record begins at the seventh.
    const QByteArray item = FuzzLegacyBytes([&](TVtStreamWrapper &w) { f.SaveToFile(w, 100); }).mid(6);
    put("item-100", 2, 9, item);
    // Written field by field instead of through SaveToFile; the order of these calls is the
    // layout, with the integer 2 standing before two doubles.
    put("item-60-int", 2, 2, FuzzLegacyBytes([&](TVtStreamWrapper &w) {
            w.WriteWord(3);
            w.WriteShortString(QStringLiteral("Петля"));
            w.WriteShortString({});
            w.WriteInteger(3);
            w.WriteInteger(2);
            w.WriteDouble(1);
            w.WriteDouble(2);
        }));
    // Replaces the last 28 bytes of the item with four that, read as a little-endian Int32, make
    // 2147483647, the largest value, with no data behind it. Changing f or what follows the count
    // in its layout means checking the 28 again.
    put("item-huge-count", 2, 9, item.left(item.size() - 28) + QByteArray("\xff\xff\xff\x7f", 4));
    const QByteArray assembly = FuzzLegacyBytes([](TVtStreamWrapper &w) {
        TSborkaMFile r;
        r.vers = 1;
        r.imj = QStringLiteral("Шкаф");
        r.SaveTo(w);
        FuzzLegacyNested(w, 2);
        // Exists only to supply extra parameters in their initial state to the writer.
        TSborkaM a({});
        a.DopParamSborka.SaveFile(w);
    });
    put("assembly-100", 3, 9, assembly);
    // The same body under index 4, so it is read as version 65 instead of 100.
    put("assembly-65", 3, 4, assembly);
    return seeds;
}
