/*
 * Carries the bytes of a drafting fragment between stored nodes, files and a memory stream, and
 * turns them into a 2D contour on request. The bytes are what is kept; the contour is read afresh
 * each time and passed to a callback. A file has to pass the contour check before its bytes
 * replace the stream. TFurnSectionFragment owns one such stream and forwards to the static
 * functions.
 */
#include "doors/ParamFurnFragments.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"
#include "platform/SaveJournal.h"

#include <QFile>

#include <limits>

void TParamFurnFragments::LoadFragmentFromNode(TMemoryStream &AFragmentStream, const TXBSNode *ANode)
{
    if (!ANode)
        return;
    const int size = ANode->DataSize();
    AFragmentStream.SetSize(size);
    if (size > 0)
        ANode->GetData(AFragmentStream.Memory(), size);
    // Rewound so that the next reader starts at the first byte.
    AFragmentStream.SetPosition(0);
}

void TParamFurnFragments::SaveFragmentToNode(TMemoryStream &AFragmentStream, TXBSNode *ANode)
{
    const int64_t size = AFragmentStream.Size();
    // Node data takes an int length; a larger stream raises an error here instead of being cut by
    // the cast below.
    if (size > std::numeric_limits<int>::max())
        throw EWriteError(QStringLiteral("Stream write error"));
    ANode->SetData(AFragmentStream.Memory(), int(size));
}

bool TParamFurnFragments::LoadFrgFromFile(TMemoryStream &AFragmentStream, const QString &AFileName,
                                          const TReadContourCallback &ACallback)
{
    // Must come before the open, so that what an interrupted save left behind is settled before
    // the file is read.
    RecoverInterruptedSave(AFileName);
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own, so a partial read shows up only here.
    if (file.error() != QFileDevice::NoError)
        return false;
    try {
        // The check reads the file's bytes directly, not AFragmentStream, which keeps its old
        // content on failure. ACallback therefore runs before the stream holds the new bytes.
        TPointerStream read(bytes.constData(), bytes.size());
        if (!ReadContourFromFragment(read, ACallback, true))
            return false;
        AFragmentStream.Clear();
        AFragmentStream.WriteBuffer(bytes.constData(), bytes.size());
        AFragmentStream.SetPosition(0);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool TParamFurnFragments::SaveFrgToFile(TMemoryStream &AFragmentStream, const QString &AFileName)
{
    try {
        TSafeFileStream file(AFileName);
        // Written from the start of the memory by size, so the stream's position neither matters
        // nor moves.
        file.WriteBuffer(AFragmentStream.Memory(), AFragmentStream.Size());
        file.Commit();
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool TParamFurnFragments::ReadContourFromFragment(TStream &AFragmentStream, const TReadContourCallback &ACallback,
                                                  bool ACheck)
{
    if (AFragmentStream.Size() <= 0)
        return false;
    T2DElemList contour;
    try {
        if (!FragmentStreamToElemList(AFragmentStream, contour, false))
            return false;
    } catch (const Exception &) {
        return false;
    }
    // Bytes of another kind of file read as an empty fragment: no section
    // (its bounds would be those of an empty list, a 2 by 2 box).
    if (contour.Count() == 0) {
        if (ACheck)
            TDialogs2D::ErrDlg(TranslateText("Контур не замкнут"));
        return false;
    }
    if (ACheck) {
        // The chains are taken out of rest, so contour stays whole for the callback. Two separate
        // closed outlines take two passes; one open chain fails the whole fragment.
        T2DElemList rest;
        rest.AddList(contour, true);
        while (rest.Count() > 0) {
            T2DElemList chain;
            if (!rest.FindContour(chain, true)) {
                TDialogs2D::ErrDlg(TranslateText("Контур не замкнут"));
                return false;
            }
        }
    }
    // Without a callback the call only tests whether the fragment reads.
    if (ACallback)
        ACallback(contour);
    return true;
}

// ---------------------------------------------------------------------------

TFurnSectionFragment::TFurnSectionFragment() : FStream(std::make_unique<TMemoryStream>())
{
}

// Defined here because the header only forward-declares TMemoryStream, and unique_ptr needs the
// full type to delete it.
TFurnSectionFragment::~TFurnSectionFragment() = default;

void TFurnSectionFragment::SaveTo(TXBSNode *Node) const
{
    TParamFurnFragments::SaveFragmentToNode(*FStream, Node->NodeNew("FragmentStream"));
}

void TFurnSectionFragment::LoadFrom(TXBSNode *Node)
{
    if (Node)
        TParamFurnFragments::LoadFragmentFromNode(*FStream, Node->FindNode("FragmentStream"));
}

bool TFurnSectionFragment::LoadFromFile(const QString &AFileName, const TReadContourCallback &ACallback)
{
    return TParamFurnFragments::LoadFrgFromFile(*FStream, AFileName, ACallback);
}

bool TFurnSectionFragment::SaveToFile(const QString &AFileName)
{
    return TParamFurnFragments::SaveFrgToFile(*FStream, AFileName);
}

bool TFurnSectionFragment::ReadContour(const TReadContourCallback &ACallback) const
{
    return TParamFurnFragments::ReadContourFromFragment(*FStream, ACallback, false);
}
