// Sections of rails and end profiles drawn as drafting fragments: the fitting
// keeps the fragment file's bytes (in memory and in its stored node) and
// reads them into a 2D contour whenever it is built.
//
// Reading works in the calling thread's drafting state on a sheet made for
// the read, so builds on preview threads read sections while the main thread
// uses the drafting module.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class T2DElemList;
class TMemoryStream;
class TStream;
class TXBSNode;

// Receives the contour read from a fragment (it may take elements out).
using TReadContourCallback = std::function<void(T2DElemList &)>;

class TParamFurnFragments
{
public:
    TParamFurnFragments() = delete;

    // The node's raw data into the stream (sized to them); a null node
    // leaves the stream as it is.
    static void LoadFragmentFromNode(TMemoryStream &AFragmentStream, const TXBSNode *ANode);
    // The whole stream as the node's raw data (empty for an empty stream).
    static void SaveFragmentToNode(TMemoryStream &AFragmentStream, TXBSNode *ANode);
    // A file picked by the user: read with the check (a box "Контур не
    // замкнут" for an outline that does not close) and, when it passes, its
    // bytes into the stream. False for a file that can't be read or fails
    // the check: the stream is left as it was.
    static bool LoadFrgFromFile(TMemoryStream &AFragmentStream, const QString &AFileName,
                                const TReadContourCallback &ACallback);
    // The stream written to the file through the safe save; False on any
    // error, the old file then as it was.
    static bool SaveFrgToFile(TMemoryStream &AFragmentStream, const QString &AFileName);
    // The fragment in the stream (from its start) as plain 2D elements, moved
    // so that its base point is the origin, handed to ACallback.
    //   ACheck: every chain of the elements must close, else the box
    //     "Контур не замкнут" and False; builds read without it and show
    //     nothing.
    // False, without calling ACallback, for an empty stream, bytes that do
    // not read as a fragment and a fragment without lines, arcs or circles.
    static bool ReadContourFromFragment(TStream &AFragmentStream, const TReadContourCallback &ACallback, bool ACheck);
};

// The section fragment a rail or end profile keeps: the bytes of the file,
// stored as the raw data of "FragmentStream".
class TFurnSectionFragment
{
public:
    TFurnSectionFragment();
    ~TFurnSectionFragment();
    TFurnSectionFragment(const TFurnSectionFragment &) = delete;
    TFurnSectionFragment &operator=(const TFurnSectionFragment &) = delete;

    TMemoryStream &Stream() const noexcept { return *FStream; }
    // A new child "FragmentStream" of Node holding the bytes.
    void SaveTo(TXBSNode *Node) const;
    // The bytes of Node's "FragmentStream" when it has one.
    void LoadFrom(TXBSNode *Node);
    // LoadFrgFromFile and SaveFrgToFile of the bytes.
    bool LoadFromFile(const QString &AFileName, const TReadContourCallback &ACallback);
    bool SaveToFile(const QString &AFileName);
    // ReadContourFromFragment of the bytes, without the check.
    bool ReadContour(const TReadContourCallback &ACallback) const;

private:
    const std::unique_ptr<TMemoryStream> FStream;
};

// Registers the rails, rollers, positioner, stop and profiles as fitting
// kinds (at start-up, with the door classes).
void RegisterFragmentFurnKinds();
