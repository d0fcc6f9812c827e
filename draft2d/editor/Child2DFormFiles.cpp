// The drafting window's files: the changed mark, opening, saving in the
// current and the previous sheet format, autosave and inserting files.
#include "draft2d/editor/Child2DForm.h"

bool TChild2D::ContentChanged() const { return false; }
bool TChild2D::LoadFromFile(const QString &) { return false; }
bool TChild2D::LoadFrom(const QString &) { return false; }
bool TChild2D::LoadFromObl(const TOblOkn &) { return false; }
bool TChild2D::SaveToFile(bool, const QString &) { return false; }
void TChild2D::SaveTo(const QString &, bool) {}
void TChild2D::SaveToV9(const QString &, bool) {}
void TChild2D::MakeAutosave() {}
bool TChild2D::InsertFile(const QString &) { return false; }
void TChild2D::InsertFragment() {}
void TChild2D::InsertSheet() {}
