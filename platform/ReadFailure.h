// The failures of reading damaged data, as one family. The readers below an
// entry point raise many kinds: the stream errors, ERangeError and
// EListError for indices and counts out of range, EConvertError and the
// variant errors for values of the wrong kind, and the standard library's
// own for room a hostile length asked for. An entry point that promises its
// own error (or a result) for a damaged file catches them all here:
//     try { ... } catch (...) { throw EMyError(ReadFailureMessage()); }
#pragma once

#include "platform/SysUtils.h"

#include <QString>

#include <new>
#include <stdexcept>

// Called inside a catch block: the message of the failure being handled when
// it is one of reading, i.e. any exception of the hierarchy but EAbort (a
// cancelled operation passes on), std::bad_alloc, std::logic_error
// (std::out_of_range, std::length_error ...) or std::range_error. Anything
// else is thrown on unchanged.
inline QString ReadFailureMessage()
{
    try {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::logic_error &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::range_error &e) {
        return QString::fromUtf8(e.what());
    }
}
