// The key filter of the annotation windows' number boxes.
#pragma once

class QKeyEvent;
class QLineEdit;

// True when the key typed into Edit can be part of no number there: a
// letter other than an exponent's, or a second decimal mark. Digits, either
// mark, a minus and an exponent with its sign pass as typed; the box's
// reader refuses what then does not read or lies out of range.
bool NumberKeyRefused(const QLineEdit &Edit, const QKeyEvent &Key);
