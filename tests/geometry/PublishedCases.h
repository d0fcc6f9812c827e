// Published polygon-clipping test cases (corpus/published, see its README):
// the subjects and clips as closed polygons of lines, oriented so that the
// region the case's fill rule reads lies to their left (outer contours
// counter-clockwise, holes clockwise).
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct TPublishedCase
{
    std::string ClipType, FillRule;
    double SolArea = -1;
    int SolCount = -1;
    std::vector<std::unique_ptr<T2DElemList>> Subjects, Clips;   // one contour each
};

// Reads Path; false on a file that cannot be read or holds no subject.
inline bool ReadPublishedCase(const std::string &Path, TPublishedCase &C)
{
    std::ifstream in(Path);
    if (!in)
        return false;
    std::string line;
    std::vector<std::unique_ptr<T2DElemList>> *into = nullptr;
    while (std::getline(in, line)) {
        const auto value = [&](const char *Key) {
            return line.rfind(Key, 0) == 0 ? line.substr(std::string(Key).size()) : std::string();
        };
        if (line.rfind("SUBJECTS", 0) == 0)
            into = &C.Subjects;
        else if (line.rfind("CLIPS", 0) == 0)
            into = &C.Clips;
        else if (!into) {
            if (const std::string s = value("CLIPTYPE:"); !s.empty())
                std::istringstream(s) >> C.ClipType;
            else if (const std::string f = value("FILLRULE:"); !f.empty())
                std::istringstream(f) >> C.FillRule;
            else if (const std::string a = value("SOL_AREA:"); !a.empty())
                std::istringstream(a) >> C.SolArea;
            else if (const std::string n = value("SOL_COUNT:"); !n.empty())
                std::istringstream(n) >> C.SolCount;
        } else {
            // Integers separated by commas and blanks, x and y in turn.
            for (char &ch : line)
                if (ch == ',')
                    ch = ' ';
            std::istringstream s(line);
            std::vector<T2DPoint> pts;
            double x = 0, y = 0;
            while (s >> x >> y)
                pts.push_back(T2DPoint{x, y});
            if (pts.size() < 3)
                continue;
            // A negative fill rule reads the clockwise paths' inside.
            if (C.FillRule == "NEGATIVE")
                std::reverse(pts.begin(), pts.end());
            auto l = std::make_unique<T2DElemList>();
            for (size_t i = 0; i < pts.size(); ++i)
                l->AddLine(pts[i], pts[(i + 1) % pts.size()]);
            into->push_back(std::move(l));
        }
    }
    return !C.Subjects.empty();
}
