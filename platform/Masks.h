// File-name masks of the earlier platform: "*" any run, "?" one character,
// "[a-c]" and "[!a-c]" sets; case-insensitive, the whole name must match.
#pragma once

#include <QString>

bool MatchesMask(const QString &FileName, const QString &Mask);
