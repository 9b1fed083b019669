// Small libraries made through the library API for the shell's tests.
#pragma once

#include <string>

namespace orbica::fixture {

// A library at path with the categories "Music" (holding the entry "Best
// of") and "Films", saved. With pictureBytes, entry 1 of "Music" gets them
// as its cover picture stream. Returns "" or the failure.
std::string MakeFixtureLibrary(const std::string& path, const std::string& pictureBytes = {});

// The stream name of that entry's cover picture.
std::string FixturePictureStream();

// The whole file, for byte comparisons.
std::string ReadWholeFile(const std::string& path);

} // namespace orbica::fixture
