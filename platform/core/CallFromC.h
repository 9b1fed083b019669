// The body of a callback that a C library calls (libxml2, minizip,
// libvorbisfile, ...). No C++ exception may unwind through the library's C
// frames: CallFromC runs the body and turns any exception into the value the
// library takes for a failure.
#pragma once

namespace orbica {

template <typename Result, typename Body>
Result CallFromC(Result onFailure, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

} // namespace orbica
