// The library as the Git settings subsystem sees it when it writes the generated configuration:
// the program level and, per repository, the layers that apply to it.
#pragma once

#include "gitconfig/library_settings.hpp"
#include "library/library.hpp"

namespace morvik::library {

gitconfig::LibrarySettings library_settings_of(const Library& library);

}  // namespace morvik::library
