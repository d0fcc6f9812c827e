// The reference clipper's answers for the irregular outlines, kept in the
// source tree: at the tests' precision the clipper takes minutes for the
// corpus under the sanitizers. Each answer (four numbers) is filed under a
// hash of everything it was asked with (the operands' exact coordinates and
// the operation's parameters); an answer the file lacks is asked of the
// clipper there and then, so the file only ever saves time, and
// TV_REFERENCE_WRITE=1 adds the answers a run asked for to the file (the keys
// of one pair differ between builds where the pair is generated through
// optimised library code, so each build's run adds its own).
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// FNV-1a over the bytes of the values given.
struct TClipperAnswerKey
{
    uint64_t H = 1469598103934665603ull;
    void Add(const void *P, size_t N)
    {
        const unsigned char *b = static_cast<const unsigned char *>(P);
        for (size_t i = 0; i < N; ++i)
            H = (H ^ b[i]) * 1099511628211ull;
    }
    void Add(double V) { Add(&V, sizeof V); }
    void Add(const T2DPoint &P)
    {
        Add(P.x);
        Add(P.y);
    }
    void Add(const std::vector<std::vector<T2DPoint>> &Polys)
    {
        Add(double(Polys.size()));
        for (const auto &p : Polys) {
            Add(double(p.size()));
            for (const T2DPoint &v : p)
                Add(v);
        }
    }
    void Add(const T2DElemList &L)
    {
        Add(double(L.Count()));
        for (const T2DElement *e : L) {
            if (e->IsLine()) {
                Add(1.0);
                Add(e->AsLine().Pos1);
                Add(e->AsLine().Pos2);
            } else if (e->IsArc()) {
                const T2DArc &a = e->AsArc();
                Add(2.0);
                Add(a.Pos1);
                Add(a.Pos2);
                Add(a.Center);
                Add(a.ArcDir ? 1.0 : 0.0);
            } else if (e->IsCircle()) {
                const T2DCircle &c = e->AsCircle();
                Add(3.0);
                Add(c.Center);
                Add(c.CirRadius);
                Add(c.Dir ? 1.0 : 0.0);
            } else {
                Add(4.0);
            }
        }
    }
};

class TClipperAnswers
{
public:
    using TAnswer = std::array<double, 4>;

    // The answers of corpus/irregular/<Name> (ContourCorpusDir is the corpus).
    TClipperAnswers(const char *CorpusDir, const char *Name, const char *Header)
        : FPath(std::string(CorpusDir) + "/irregular/" + Name), FHeader(Header)
    {
        std::ifstream in(FPath);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream s(line);
            std::string key;
            TAnswer a{};
            if (s >> key >> a[0] >> a[1] >> a[2] >> a[3])
                FAnswers[std::stoull(key, nullptr, 16)] = a;
        }
    }

    bool Has(uint64_t Key) const { return FAnswers.count(Key) != 0; }

    // The file's answer, or Live's when the file has none.
    TAnswer Get(uint64_t Key, const std::function<TAnswer()> &Live)
    {
        const auto it = FAnswers.find(Key);
        const TAnswer a = it != FAnswers.end() ? it->second : Live();
        FUsed[Key] = a;
        return a;
    }

    // With TV_REFERENCE_WRITE set, the file with the answers this run used.
    void WriteIfAsked() const
    {
        const char *w = std::getenv("TV_REFERENCE_WRITE");
        if (!w || !*w || FUsed.empty())
            return;
        std::map<uint64_t, TAnswer> all = FAnswers;
        for (const auto &[key, a] : FUsed)
            all[key] = a;
        std::FILE *f = std::fopen(FPath.c_str(), "w");
        ASSERT_NE(f, nullptr) << FPath;
        std::fprintf(f, "%s", FHeader.c_str());
        for (const auto &[key, a] : all)
            std::fprintf(f, "%016" PRIx64 " %.17g %.17g %.17g %.17g\n", key, a[0], a[1], a[2], a[3]);
        std::fclose(f);
    }

private:
    std::string FPath, FHeader;
    std::map<uint64_t, TAnswer> FAnswers, FUsed;
};
